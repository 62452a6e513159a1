/*
 * Replaces the accessibility interface Qt gives a tool button, for marked buttons only. Marking
 * sets a property on the button; the factory, registered with Qt once, looks for that property and
 * builds the interface that names the button, reports its state and runs its two actions.
 */
#include "SplitButton.h"

#include <QAccessibleWidget>
#include <QToolButton>

namespace gui {

namespace {

// Set on the buttons this accessibility applies to.
constexpr char SplitButtonProperty[] = "vellumorSplitButton";

class SplitButtonAccessible final : public QAccessibleWidget {
public:
    explicit SplitButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonDropDown) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(kind);
        // The face's text without the access key's mark ("&&" stands for itself).
        QString name;
        const QString text = button()->text();
        // A mark is skipped and the character after it is taken as it stands: "&Save && close"
        // gives "Save & close". A single "&" at the very end has nothing to mark and is kept.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'&' && i + 1 < text.size())
                ++i;
            name += text.at(i);
        }
        return name;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override {
        if (!widget()->isEnabled())
            return {};
        return {pressAction(), showMenuAction()};
    }

    void doAction(const QString& action) override {
        // Checked here as well as in actionNames, since the button may have been disabled after a
        // client read the list.
        if (!widget()->isEnabled())
            return;
        if (action == pressAction())
            button()->click();
        else if (action == showMenuAction())
            button()->showMenu();
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* splitButtonFactory(const QString& className, QObject* object) {
    // Qt also asks with the names of base classes, so a subclass of QToolButton is matched too.
    // Null leaves the object to Qt's other factories.
    if (className == u"QToolButton" && object && object->property(SplitButtonProperty).toBool())
        return new SplitButtonAccessible(static_cast<QToolButton*>(object));
    return nullptr;
}

} // namespace

void makeSplitButtonAccessible(QToolButton& button) {
    // The static's initialiser runs once, so further buttons do not install the factory again.
    static const bool installed = (QAccessible::installFactory(splitButtonFactory), true);
    Q_UNUSED(installed)
    button.setProperty(SplitButtonProperty, true);
    // An interface Qt made for the button before it was marked would stay cached: it goes.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&button);
    // The next query then builds the interface through the factory. One that is already of the
    // right kind stays, so a repeated call does no harm.
    if (made && !dynamic_cast<SplitButtonAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace gui
