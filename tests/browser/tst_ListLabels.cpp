#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "BrowserFixture.h"
#include "CallWindows.h"
#include "frmDialer.h"
#include "FakeDialogs.h"
#include "frmAnsweringMode.h"
#include "frmCallerID.h"
#include "frmContact.h"
#include "frmEvents.h"
#include "frmProc.h"
#include "frmProperties.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The lists of a window that a screen reader cannot name, as "window.list". On Linux a combo box is
// announced by its chosen item; what it is for comes only from the label it is labelled by.
QStringList unnamedLists(const QWidget& window) {
    QStringList unnamed;
    for (const QComboBox* list : window.findChildren<QComboBox*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QComboBox*>(list));
        const auto labels = face->relations(QAccessible::Label);
        const bool named =
            !labels.isEmpty() && std::all_of(labels.begin(), labels.end(), [list](const auto& label) {
                const QString name = label.first->text(QAccessible::Name);
                return !name.trimmed().isEmpty() && name != list->currentText();
            });
        if (!named)
            unnamed << window.objectName() + u'.' + list->objectName();
    }
    return unnamed;
}

} // namespace

// Every drop-down list of the desktop program, in every window the program opens, is labelled by the
// visible text that says what it is for.
class tst_ListLabels final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyListIsLabelled();

private:
    // Opens a modal window with `open`, notes its unnamed lists and closes it.
    void walkModal(const std::function<void()>& open) {
        QTimer::singleShot(0, this, [this] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window)
                qFatal("no modal window opened");
            m_unnamed << unnamedLists(*window);
            window->reject();
        });
        open();
    }

    BrowserFixture m_f;
    std::unique_ptr<FakeDialogs> m_dialogs;
    QStringList m_unnamed;
};

void tst_ListLabels::init() {
    QVERIFY(m_f.make());
    m_dialogs = std::make_unique<FakeDialogs>();
    m_unnamed.clear();
}

void tst_ListLabels::cleanup() {
    m_f = BrowserFixture();
    m_dialogs.reset();
}

void tst_ListLabels::everyListIsLabelled() {
    m_f.load();
    m_f.forms->Proc()->tmrHello.stop();
    Forms& forms = *m_f.forms;

    // The windows kept loaded, each with all its pages.
    for (const QWidget* kept : std::initializer_list<const QWidget*>{
             forms.Properties(), forms.AnsweringMode(), forms.Contact(), forms.Events()})
        m_unnamed << unnamedLists(*kept);
    m_unnamed << unnamedLists(forms.Calls()->Dialer());
    m_unnamed << unnamedLists(frmCallerID(frmCallerID::Links{}));

    // The windows made for one opening.
    CommandWindows& windows = forms.Windows();
    walkModal(windows.forward);
    walkModal(windows.access);
    walkModal(windows.journal);
    walkModal(windows.translator);
    walkModal([&windows] { windows.search({}, {}); });
    // The copy or move dialog is left out: its one list chooses the command itself, "Move" or "Copy",
    // and the window's caption repeats the choice.

    QVERIFY2(m_unnamed.isEmpty(), qPrintable(u"not labelled: "_s + m_unnamed.join(u", "_s)));
}

QTEST_MAIN(tst_ListLabels)
#include "tst_ListLabels.moc"
