/*
 * Keeps a window's menus as one flat list in which an item's number is its place plus one and its
 * parent is another item's number. Top-level items own a QMenu, and the others are actions inside
 * such a menu. Lookups go through item(), so a number out of range yields null, false, 0 or an
 * empty string, and the setters then do nothing.
 */
#include "cPopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace gui {

cPopupMenu::cPopupMenu(QWidget* owner) : QObject(owner), m_owner(owner) {}

cPopupMenu::~cPopupMenu() {
    // The owner may have destroyed the menus already as its children; the QPointer is then null
    // and the delete does nothing. Deleting a menu also destroys the entries it created.
    for (const Item& entry : m_items)
        delete entry.menu;
}

const cPopupMenu::Item* cPopupMenu::item(int n) const {
    // Number 1 is m_items[0], and 0 gives null. The pointer holds only until the list next grows,
    // so don't keep it across AddItem.
    return n >= 1 && n <= m_items.size() ? &m_items[n - 1] : nullptr;
}

int cPopupMenu::AddItem(const QString& caption, int parent, const QIcon& icon, const QString& key) {
    Item entry{key, parent, nullptr, nullptr};
    if (parent == 0) {
        entry.menu = new QMenu(caption, m_owner);
        entry.action = entry.menu->menuAction();
    } else {
        const Item* holder = item(parent);
        // The parent must be a top-level item: an entry holds no menu, so nothing can be added
        // under it.
        if (!holder || !holder->menu)
            return 0;
        entry.action =
            caption == u"-" ? holder->menu->addSeparator() : holder->menu->addAction(icon, caption);
    }
    // Taken before the append, so the first item gets 1. The number is captured by value and stays
    // right because items are never removed or reordered.
    const int number = int(m_items.size()) + 1;
    connect(entry.action, &QAction::triggered, this, [this, number] { emit Click(number); });
    m_items.append(entry);
    return number;
}

int cPopupMenu::IndexForKey(QStringView key) const {
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key == key)
            return i + 1;
    }
    return 0;
}

QString cPopupMenu::ItemKey(int n) const {
    const Item* entry = item(n);
    return entry ? entry->key : QString();
}

QString cPopupMenu::Caption(int n) const {
    const QAction* action = Action(n);
    return action ? (action->isSeparator() ? QStringLiteral("-") : action->text()) : QString();
}

int cPopupMenu::ItemParent(int n) const {
    const Item* entry = item(n);
    return entry ? entry->parent : 0;
}

bool cPopupMenu::IsSeparator(int n) const {
    const QAction* action = Action(n);
    return action && action->isSeparator();
}

bool cPopupMenu::Checked(int n) const {
    const QAction* action = Action(n);
    return action && action->isChecked();
}

void cPopupMenu::SetChecked(int n, bool bChecked) {
    if (QAction* action = Action(n)) {
        // An item shows a check box only once it has been checked.
        if (bChecked)
            action->setCheckable(true);
        // Clearing an item that was never checked has no effect, while one checked before stays
        // checkable.
        action->setChecked(bChecked);
    }
}

bool cPopupMenu::Enabled(int n) const {
    const QAction* action = Action(n);
    return action && action->isEnabled();
}

void cPopupMenu::SetEnabled(int n, bool bEnabled) {
    if (QAction* action = Action(n))
        action->setEnabled(bEnabled);
}

bool cPopupMenu::Visible(int n) const {
    const QAction* action = Action(n);
    return action && action->isVisible();
}

void cPopupMenu::SetVisible(int n, bool bVisible) {
    if (QAction* action = Action(n))
        action->setVisible(bVisible);
}

QMenu* cPopupMenu::MenuHolding(int n) const {
    const Item* entry = item(n);
    // A top-level item's parent is 0, for which item() returns null.
    const Item* holder = entry ? item(entry->parent) : nullptr;
    return holder ? holder->menu.data() : nullptr;
}

QMenu* cPopupMenu::SubMenu(int n) const {
    const Item* entry = item(n);
    return entry ? entry->menu.data() : nullptr;
}

QAction* cPopupMenu::Action(int n) const {
    const Item* entry = item(n);
    return entry ? entry->action.data() : nullptr;
}

void cPopupMenu::ShowPopupMenu(int n, const QPoint& screenPoint) {
    if (QMenu* menu = MenuHolding(n))
        menu->popup(screenPoint);
}

void cPopupMenu::FillMenuBar(QMenuBar& bar) const {
    for (const Item& entry : m_items) {
        // Visibility is read at the time of the call: an item hidden now is left out, and showing
        // it later does not add it. The bar does not take ownership of the menus.
        if (entry.parent == 0 && entry.menu && entry.action->isVisible())
            bar.addMenu(entry.menu);
    }
}

} // namespace gui
