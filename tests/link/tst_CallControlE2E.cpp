// The call controller and the dialer in the test's own process, with the line service the desktop
// program starts itself and a caller on the simulated line: calls dialled, answered, recorded and ended
// from the desktop, as the user does it.
#include <csignal>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "CallWindows.h"
#include "FakeDialogs.h"
#include "FolderKey.h"
#include "Forms.h"
#include "LineCaller.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "StoredCalls.h"
#include "frmDialer.h"
#include "frmLineDisplay.h"
#include "frmMain.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace mf = mdlFunctions;

namespace {

constexpr int Deadline = 20000;

} // namespace

class tst_CallControlE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialledCall_data();
    void dialledCall();
    void incomingCall_data();
    void incomingCall();

private:
    // The main window loaded, with the line service it started reporting the line on.
    frmMain& load();
    CallWindows& windows() const { return *static_cast<CallWindows*>(m_forms->Proc()->GetCallControls()); }
    // The calls of the one day the line service filed calls in.
    QList<common::CallRecord> storedCalls() const {
        const QList<QDate> days = m_folder->callDays();
        return days.size() == 1 ? e2e::readRecords(common::dayFolderKey(days.first())).records
                                : QList<common::CallRecord>();
    }
    QList<int> usableButtons() const {
        QList<int> numbers;
        for (const QAction* button : windows().LineDisplay()->findChild<QToolBar*>(u"cToolbar1"_s)->actions())
            if (!button->isSeparator() && button->isEnabled())
                numbers << button->data().toInt();
        return numbers;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<Forms> m_forms;
    QStringList m_trayLog;
};

void tst_CallControlE2E::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    QVERIFY(m_folder->prepareMessageTaking());
    // The answering machine would take the call only long after the test is done with it.
    QVERIFY(m_folder->setting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"30"_s));
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    mf::bAppExiting = false;
    resetCallState();
    NTServiceControl::bRunAsProc = false;
    m_dialogs = std::make_unique<FakeDialogs>();
}

void tst_CallControlE2E::cleanup() {
    m_forms.reset();
    // A line service that outlived a failed test is not left running.
    if (const qint64 pid = m_folder->runningProgram(u"Dunlivo"_s))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_dialogs.reset();
    m_folder.reset();
}

frmMain& tst_CallControlE2E::load() {
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    [&] { QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline); }();
    return main;
}

void tst_CallControlE2E::dialledCall_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("callType");
    QTest::newRow("standard call") << u"cndSend"_s << u"1"_s;
    QTest::newRow("recorded call") << u"cmdRecCall"_s << u"4"_s;
}

void tst_CallControlE2E::dialledCall() {
    QFETCH(QString, control);
    QFETCH(QString, callType);
    const bool recorded = callType == u"4";
    frmMain& main = load();
    if (QTest::currentTestFailed())
        return;
    e2e::LineCaller called;
    QVERIFY(called.waitConnected());

    frmDialer& dialer = windows().Dialer();
    dialer.show();
    dialer.cmbCallNumber->setEditText(u"5551234"_s);
    dialer.findChild<QPushButton*>(control)->click();
    QCOMPARE(called.waitFor(u"DIALED"_s, Deadline), u"DIALED 5551234"_s);
    QTRY_COMPARE_WITH_TIMEOUT(dialer.StatusText(), u"Dialling 5551234"_s, Deadline);
    QVERIFY(!dialer.findChild<QPushButton*>(u"cndSend"_s)->isEnabled());

    // The called party answers: the user is told, and a recorded call's seconds run.
    QVERIFY(called.send(u"ANSWER"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messages.size(), 1, Deadline);
    QCOMPARE(m_dialogs->messages[0].prompt, mdlTrans::sTrans(370));
    if (recorded) {
        const QString recording = called.waitFor(u"RECORD"_s, Deadline).section(u' ', 1);
        QVERIFY2(!recording.isEmpty(), qPrintable(called.events().join(u'|')));
        // A second and a half of 16-bit samples at 8 kHz.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(recording).size() >= 44 + 24000; }, Deadline));
        QTRY_VERIFY_WITH_TIMEOUT(dialer.StatusText().startsWith(u"Recording 0:00:0"_s) &&
                                     dialer.StatusText() != u"Recording 0:00:00"_s,
                                 Deadline);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(dialer.StatusText(), u"Connected"_s, Deadline);
    }

    // Hung up from the dialer: the end of the call resets it and shows the call.
    dialer.findChild<QPushButton*>(u"cmdEnd"_s)->click();
    QVERIFY2(!called.waitFor(u"DROPPED"_s, Deadline).isEmpty(), qPrintable(called.events().join(u'|')));
    QTRY_COMPARE_WITH_TIMEOUT(dialer.StatusText(), u"Ready"_s, Deadline);
    QVERIFY(dialer.findChild<QPushButton*>(u"cndSend"_s)->isEnabled());
    QVERIFY(!dialer.Timer1.isActive());
    QVERIFY(!mf::bCallOutStandard && !mf::bCallOutRecord);
    QCOMPARE(mf::lNewCallsCount, 1);
    const QList<common::CallRecord> calls = storedCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].CallType, callType);
    QCOMPARE(calls[0].CallerNumber, u"5551234"_s);
    // The recent calls the main window shows are read again.
    const QAbstractItemModel* grid = main.findChild<QTableView*>(u"vbalGrid1"_s)->model();
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, Deadline);
}

void tst_CallControlE2E::incomingCall_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("connectedStatus");
    QTest::addColumn<QString>("lineEvent");
    QTest::addColumn<QStringList>("ringing");
    QTest::newRow("answered with the machine")
        << int(frmLineDisplay::AnswerMachineButton) << u"Connected - playing the greeting"_s << u"PLAY "_s
        << QStringList{u"--rings"_s, u"30"_s};
    // The line service takes a call to record once the ringing has stopped for seven seconds, as when
    // somebody picked up a telephone on the line: one more ring after the choice, then none.
    QTest::newRow("recorded when asked")
        << int(frmLineDisplay::RecordButton) << u"Connected - recording the call"_s << u"RECORD "_s
        << QStringList{u"--rings"_s, u"2"_s, u"--ring-interval"_s, u"9"_s};
}

void tst_CallControlE2E::incomingCall() {
    QFETCH(int, choice);
    QFETCH(QString, connectedStatus);
    QFETCH(QString, lineEvent);
    QFETCH(QStringList, ringing);
    frmMain& main = load();
    if (QTest::currentTestFailed())
        return;
    main.show();
    frmProc& proc = *m_forms->Proc();
    QProcess linesim;
    linesim.start(e2e::ProgramFolder::programDir() + u"/linesim"_s,
                  QStringList{u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann"_s,
                              u"--hangup-after"_s, u"2"_s, u"--timeout"_s, u"60"_s} +
                      ringing);
    QVERIFY(linesim.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(proc.sCallStatus, u"INCOME"_s, Deadline);

    // The status bar's call notes open the controller, which the call made hidden.
    QVERIFY(windows().LineDisplay() && !windows().LineDisplay()->isVisible());
    const QList<QLabel*> panels =
        main.findChild<QStatusBar*>(u"vbalStatusBar1"_s)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QTest::mouseClick(panels[frmMain::LinePanel - 1], Qt::LeftButton);
    frmLineDisplay& controller = *windows().LineDisplay();
    QVERIFY(controller.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(controller.findChild<QLabel*>(u"lblCallerNameInf"_s)->text(), u"Ann"_s,
                              Deadline);
    QCOMPARE(usableButtons(), (QList<int>{0, 1, 2, 3}));

    for (QAction* button : controller.findChild<QToolBar*>(u"cToolbar1"_s)->actions())
        if (button->data().toInt() == choice && !button->isSeparator())
            button->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(proc.sCallStatus, u"ANSWERED"_s, 2 * Deadline);
    QCOMPARE(usableButtons(), QList<int>{5});
    QTRY_COMPARE_WITH_TIMEOUT(controller.StatusText(), connectedStatus, Deadline);

    // The caller hangs up: the end of the call is acted on.
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, Deadline);
    const QString heard = QString::fromUtf8(linesim.readAllStandardOutput());
    QVERIFY2(linesim.exitCode() == 0 && heard.contains(u" ANSWERED"_s), qPrintable(heard));
    QVERIFY2(heard.contains(u' ' + lineEvent), qPrintable(heard));
    QTRY_COMPARE_WITH_TIMEOUT(proc.sCallStatus, u"NOTHING"_s, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(controller.StatusText(), u"Ready"_s, Deadline);
    if (choice == frmLineDisplay::RecordButton) {
        const QList<common::CallRecord> calls = storedCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].CallType, u"3"_s);
        QCOMPARE(calls[0].CallerNumber, u"5551234"_s);
    }
}

QTEST_MAIN(tst_CallControlE2E)
#include "tst_CallControlE2E.moc"
