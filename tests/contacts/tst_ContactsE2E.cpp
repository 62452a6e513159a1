// Contacts saved in the contact editor of the running desktop program reach the real line service on
// the simulated line at the next call: a contact's own answering (its rings and greeting) and "Do
// Nothing"; the desktop program's grid names the contact of the call.
#include <csignal>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "CallsGridModel.h"
#include "CallsGridView.h"
#include "FakeDialogs.h"
#include "FakeSysTray.h"
#include "Forms.h"
#include "LineCaller.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "WaveFixtures.h"
#include "frmContact.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

constexpr int Deadline = 20000;

} // namespace

class tst_ContactsE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contactsRulesReachTheLineService();

private:
    // Saves a new contact through the editor as the user does: the boxes, then the options given as
    // "object=value" ("1" checks a check box or option, a list takes the item of that text).
    void saveContact(const QString& name, const QString& number, const QStringList& options);

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    FakeDialogs m_dialogs;
    QStringList m_trayLog;
};

void tst_ContactsE2E::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    const e2e::ProgramFolder& f = *m_folder;
    // Every other caller is answered after four rings with the general greeting.
    QVERIFY(f.prepareMessageTaking());
    QVERIFY(f.setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"4"_s));
    QVERIFY(e2e::writeTone(f.path(u"Greets/Contact.wav"_s), 1.0, 0.3));
    QCOMPARE(mdlTrans::LoadTrans(f.root() + u"\\Trans\\English.txt"_s), 0);
    mdlFunctions::bAppExiting = false;
    mdlFunctions::bInCallActionsDone = false;
    mdlFunctions::bEndActionsDone = false;
    mdlFunctions::bIdleHandled = false;
    NTServiceControl::bRunAsProc = false;
}

void tst_ContactsE2E::cleanup() {
    m_forms.reset();
    if (const qint64 pid = m_folder->runningProgram(u"Dunlivo"_s))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_folder.reset();
}

void tst_ContactsE2E::saveContact(const QString& name, const QString& number, const QStringList& options) {
    frmContact* editor = m_forms->Contact();
    QVERIFY(editor);
    editor->PrepareNew(QString(), number, name);
    editor->show();
    for (const QString& option : options) {
        QWidget* control = editor->findChild<QWidget*>(option.section(u'=', 0, 0));
        QVERIFY2(control, qPrintable(option));
        if (auto* list = qobject_cast<QComboBox*>(control))
            list->setCurrentIndex(list->findText(option.section(u'=', 1)));
        else
            qobject_cast<QAbstractButton*>(control)->setChecked(option.section(u'=', 1) == u"1");
    }
    QTest::mouseClick(editor->findChild<QAbstractButton*>(u"cmdOK"_s), Qt::LeftButton);
    QVERIFY2(m_dialogs.messages.isEmpty(), qPrintable(m_dialogs.messages.value(0).prompt));
    QVERIFY(!editor->isVisible());
}

void tst_ContactsE2E::contactsRulesReachTheLineService() {
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    auto* calls = static_cast<CallsGridModel*>(main.findChild<CallsGridView*>(u"vbalGrid1"_s)->model());
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);

    saveContact(u"Ann Example"_s, u"5551234"_s,
                {u"ptnSpecAnswer=1"_s, u"chkAnsweringMachine=1"_s, u"txtNumOfRing=2"_s,
                 u"CmbGreetsMessages=Contact"_s, u"cmdRecordMessage=0"_s});
    saveContact(u"Bob Builder"_s, u"5559876"_s, {u"ptnNothing=1"_s});

    e2e::LineCaller caller;
    QVERIFY(caller.waitConnected());
    // Ann: after her first ring and her number the line still rings; her second ring is answered
    // with her own greeting.
    QVERIFY(caller.send("OFFER"));
    QVERIFY(caller.send("RING"));
    QVERIFY(caller.send("CID 5551234\tAnn"));
    // The line controller answers inside its ring's handler: once it has journalled the ring, an
    // answer would be on the line already.
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->journalText().contains(u"Tapi_Ring(0):1"_s), Deadline);
    const std::optional<QStringList> beforeSecondRing = caller.sync();
    QVERIFY(beforeSecondRing);
    QVERIFY2(beforeSecondRing->filter(u"ANSWERED"_s).isEmpty(), qPrintable(beforeSecondRing->join(u'|')));
    QVERIFY(caller.send("RING"));
    QVERIFY(!caller.waitFor(u"ANSWERED"_s, Deadline).isEmpty());
    const QString played = caller.waitFor(u"PLAY"_s, Deadline);
    QVERIFY2(played.endsWith(u"/Greets/Contact.wav"_s), qPrintable(played));
    QVERIFY(caller.send("HANGUP"));
    QVERIFY(!caller.waitFor(u"IDLE"_s, Deadline).isEmpty());

    // The grid names the contact of the call.
    QTRY_VERIFY_WITH_TIMEOUT(calls->rowCount() >= 1, Deadline);
    QCOMPARE(calls->cellText(0, CallsGridModel::CallerColumn), u"Ann - 5551234"_s);
    QCOMPARE(calls->cellText(0, CallsGridModel::ResponseColumn), u"Ann Example"_s);

    // Bob is never answered, well past the general four rings.
    const qsizetype seen = caller.events().size();
    QVERIFY(caller.send("OFFER"));
    QVERIFY(caller.send("RING"));
    QVERIFY(caller.send("CID 5559876\tBob"));
    for (int ring = 2; ring <= 6; ++ring)
        QVERIFY(caller.send("RING"));
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->journalText().contains(u"Tapi_Ring(0):6"_s), Deadline);
    const std::optional<QStringList> lineEvents = caller.sync();
    QVERIFY(lineEvents);
    const QStringList bob = lineEvents->mid(seen);
    QVERIFY2(!bob.contains(u"ANSWERED"_s) && bob.filter(QRegularExpression(u"^PLAY "_s)).isEmpty(),
             qPrintable(bob.join(u'|')));
    QVERIFY(caller.send("HANGUP"));
    QVERIFY(!caller.waitFor(u"IDLE"_s, Deadline).isEmpty());

    main.ExitApp();
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

QTEST_MAIN(tst_ContactsE2E)
#include "tst_ContactsE2E.moc"
