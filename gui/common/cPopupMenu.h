#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace gui {

// The program's popup-menu object: one tree of items that holds a window's menu bar and its pop-up
// menus. Items are numbered from 1 in the order they are added and carry a text key; callers find an
// item by its key whenever they enable, check, hide or show it. A top-level item holds a menu; the
// items added under it are that menu's entries, a caption "-" making a separator. Choosing an entry
// raises Click with its number.
class cPopupMenu final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cPopupMenu)

public:
    // owner: the window whose menus these are; the menus go with it.
    explicit cPopupMenu(QWidget* owner);
    ~cPopupMenu() override;

    // Adds an item under parent (0: top level), enabled, unchecked and visible; its number, or 0
    // when the parent is no item.
    int AddItem(const QString& caption, int parent, const QIcon& icon, const QString& key);

    int Count() const { return int(m_items.size()); }
    // The first item with exactly that key (case counts); 0 when none has it.
    int IndexForKey(QStringView key) const;
    // The key of item n; empty for a number that names no item.
    QString ItemKey(int n) const;
    QString Caption(int n) const;
    // The parent's number, 0 for a top-level item or a number that names no item.
    int ItemParent(int n) const;
    bool IsSeparator(int n) const;

    bool Checked(int n) const;
    void SetChecked(int n, bool bChecked);
    bool Enabled(int n) const;
    void SetEnabled(int n, bool bEnabled);
    bool Visible(int n) const;
    void SetVisible(int n, bool bVisible);

    // The menu that shows item n among its entries; null for a top-level item or no item.
    QMenu* MenuHolding(int n) const;
    // The menu a top-level item holds; null otherwise.
    QMenu* SubMenu(int n) const;
    // The entry of item n in its menu; null for a number that names no item.
    QAction* Action(int n) const;

    // Shows the menu that holds item n as a pop-up at a point of the screen; it returns at once, and
    // the entry chosen raises Click.
    void ShowPopupMenu(int n, const QPoint& screenPoint);
    // The visible top-level items become the menu bar's menus, in order.
    void FillMenuBar(QMenuBar& bar) const;

signals:
    void Click(int nItem);

private:
    struct Item {
        QString key;
        int parent = 0;
        QPointer<QAction> action;
        QPointer<QMenu> menu; // what a top-level item holds
    };
    const Item* item(int n) const;

    QWidget* m_owner;
    QList<Item> m_items;
};

} // namespace gui
