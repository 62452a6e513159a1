// A call answered by the real line service on the simulated line, seen in the calls browser of the
// desktop program that started it: in today's folder and the recent calls, unread, and played.
#include <csignal>

#include <QProcess>
#include <QTest>

#include "CallsGridView.h"
#include "FakeSysTray.h"
#include "FolderKey.h"
#include "FolderTreeModel.h"
#include "Forms.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTrans.h"
#include "mdlTree.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// Milliseconds allowed for each wait on the service, the window or the player; the simulated call
// itself has a longer limit of its own.
constexpr int Deadline = 20000;

} // namespace

class tst_BrowserE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answeredCallIsShownAndPlays();

private:
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    QStringList m_trayLog;
};

void tst_BrowserE2E::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    const e2e::ProgramFolder& f = *m_folder;
    QVERIFY(f.prepareMessageTaking());
    QCOMPARE(mdlTrans::LoadTrans(f.root() + u"\\Trans\\English.txt"_s), 0);
    // These flags are shared by the whole process and outlive the window, so each test sets them
    // back before the forms are made.
    mdlFunctions::bAppExiting = false;
    mdlFunctions::bInCallActionsDone = false;
    mdlFunctions::bEndActionsDone = false;
    mdlFunctions::bIdleHandled = false;
    NTServiceControl::bRunAsProc = false;
}

void tst_BrowserE2E::cleanup() {
    // The window goes first and the folder last, because the folder is still needed to find the
    // service's process.
    m_forms.reset();
    // A test that stopped at a failed check never reached ExitApp(), so the service may still run.
    // The result is 0 when none does, and kill() with 0 would signal this test's own process
    // group.
    if (const qint64 pid = m_folder->runningProgram(u"Dunlivo"_s))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_folder.reset();
}

void tst_BrowserE2E::answeredCallIsShownAndPlays() {
    Forms::Parts parts;
    // Only the tray is replaced; no fake wave player is put in, since the sound log is what proves
    // the playback below.
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    auto* grid = main.findChild<CallsGridView*>(u"vbalGrid1"_s);
    auto* calls = static_cast<CallsGridModel*>(grid->model());
    QCOMPARE(mdlMain::sCurFolderKey, u"Last"_s);
    QCOMPARE(calls->rowCount(), 0);
    // The call must not start before the service reports the line as on.
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);

    QProcess linesim;
    linesim.start(e2e::ProgramFolder::programDir() + u"/linesim"_s,
                  {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann"_s, u"--rings"_s, u"2"_s,
                   u"--say"_s, m_folder->path(u"message.wav"_s), u"--timeout"_s, u"60"_s});
    QVERIFY(linesim.waitForStarted());
    // This wait keeps the event loop turning, so the window goes on handling events during the
    // call, which a blocking wait on the process would prevent.
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 90000);
    QVERIFY2(linesim.exitStatus() == QProcess::NormalExit && linesim.exitCode() == 0,
             QByteArray(linesim.readAllStandardOutput() + linesim.readAllStandardError()).constData());

    // The end of the call reads the recent calls again: the message is there, unread.
    QTRY_COMPARE_WITH_TIMEOUT(calls->rowCount(), 1, Deadline);
    // A failed comparison in here leaves only the lambda: the failure is recorded, but the test
    // function runs on.
    const auto check = [&] {
        QCOMPARE(calls->cellText(0, CallsGridModel::CallerColumn), u"Ann - 5551234"_s);
        QVERIFY(calls->index(0, CallsGridModel::DateColumn).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(calls->cellImage(0, CallsGridModel::TypeColumn), int(CallsGridModel::UnheardMessageImage));
    };
    check();
    // The day comes from the folder the call was filed in, not from the clock.
    const QDate day = m_folder->callDays().constLast();
    QCOMPARE(calls->row(0).folderKey, common::dayFolderKey(day));
    QTRY_COMPARE_WITH_TIMEOUT(mdlTree::nodLast->text(), u"Recent Calls  (1)"_s, Deadline);
    QCOMPARE(mdlTree::nodToday->text(), u"Today  (1)"_s);

    // Today's folder holds it too, and it plays there.
    main.vbalTreeView1_NodeClick(mdlTree::nodToday);
    QCOMPARE(calls->rowCount(), 1);
    check();
    main.PlayerCommand(0);
    const QString played =
        m_folder->dayFolder(day) + u'/' + calls->cellText(0, CallsGridModel::MsgFileColumn);
    // The end of playback is waited for first; the start must be in the log by then, so it is
    // checked without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->soundLog().contains(u"PLAYEND "_s + played + u" done"_s), Deadline);
    QVERIFY(m_folder->soundLog().contains(u"PLAY "_s + played));

    // Leaving the program must also end the service it started: 0 means no such process is left.
    main.ExitApp();
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

QTEST_MAIN(tst_BrowserE2E)
#include "tst_BrowserE2E.moc"
