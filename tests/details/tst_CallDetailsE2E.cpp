// A call answered by the real line service on the simulated line ends while the Call Details window
// of the desktop program that started it is open on another call of the same day, a note half typed:
// the end of the call reads the day again under the window, and the note still reaches the shown
// call's record only.
#include <csignal>

#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>

#include "CallsGrid.h"
#include "FakeSysTray.h"
#include "FakeWavePlayer.h"
#include "FolderKey.h"
#include "Forms.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "RecordFile.h"
#include "StoreFixture.h"
#include "frmCallDetails.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "mdlTree.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// Milliseconds for the waits on the line, on the sixth row and on the exit of the Dunlivo program;
// the simulated call gets a longer limit of its own.
constexpr int Deadline = 20000;

// Rows move when the day is read again, so a caller is looked up anew each time instead of keeping
// a row number. The first match counts; -1 means no such row.
int rowOf(const CallsGridModel& grid, const QString& callerName) {
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.cellText(r, CallsGridModel::CallerNameColumn) == callerName)
            return r;
    }
    return -1;
}

} // namespace

class tst_CallDetailsE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noteTypedWhileACallEnds();

private:
    // Declared before the forms and so destroyed after them: the windows work on files in this
    // folder.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    QStringList m_trayLog;
};

void tst_CallDetailsE2E::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    QVERIFY(m_folder->prepareMessageTaking());
    // The texts must be loaded before the forms are built, since the test compares a panel with
    // its English wording.
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    // These flags do not belong to the Forms object, so a new one would not clear what an earlier
    // run left set.
    mdlFunctions::bAppExiting = false;
    mdlFunctions::bInCallActionsDone = false;
    mdlFunctions::bEndActionsDone = false;
    mdlFunctions::bIdleHandled = false;
    NTServiceControl::bRunAsProc = false;
}

void tst_CallDetailsE2E::cleanup() {
    m_forms.reset();
    // A test that fails before ExitApp can leave the program running. It is killed after the forms
    // are gone and before its folder is removed; a pid of 0 means there is nothing to kill.
    if (const qint64 pid = m_folder->runningProgram(u"Dunlivo"_s))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_folder.reset();
}

void tst_CallDetailsE2E::noteTypedWhileACallEnds() {
    // Today's folder already holds the five calls of the fixture's 16th.
    const QString today = m_folder->dayFolder();
    // The real call is filed under the current date, so the fixture's day is copied into today's
    // folder to make both share one record file.
    QVERIFY(QDir().mkpath(today));
    const QDir fixture(QStringLiteral(VELLUMOR_TEST_DATA "/store/Data/Log/2026/12/16"));
    for (const QString& file : fixture.entryList(QDir::Files))
        QVERIFY(QFile::copy(fixture.filePath(file), today + u'/' + file));
    const QString key = common::dayFolderKey(QDate::currentDate());

    CallsGrid* handed = nullptr;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    // The opener only keeps the grid it is given, so the test can build the window itself with a
    // fake wave player.
    m_forms->Windows().callDetails = [&handed](CallsGrid& grid, const QString&) { handed = &grid; };
    frmMain& main = m_forms->Main();
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);
    main.vbalTreeView1_NodeClick(mdlTree::nodToday);
    auto* view = main.findChild<QTableView*>(u"vbalGrid1"_s);
    auto& grid = *static_cast<CallsGridModel*>(view->model());
    QCOMPARE(grid.rowCount(), 5);
    view->selectRow(rowOf(grid, u"Bob Lee"_s));
    main.tlbrCallsList_ButtonClick(3);
    QVERIFY(handed);
    frmCallDetails::Parts windowParts;
    windowParts.makeWave = [] { return std::make_unique<FakeWavePlayer>(); };
    frmCallDetails window(std::move(windowParts), &main);
    window.SetGrid(*handed);
    window.show();
    auto* note = window.findChild<QPlainTextEdit*>(u"txtNote"_s);
    // The text is left unsaved in the box, so reading the day again happens in the middle of an
    // edit.
    note->clear();
    QTest::keyClicks(note, u"About the "_s);

    QProcess linesim;
    linesim.start(e2e::ProgramFolder::programDir() + u"/linesim"_s,
                  {u"call"_s, u"--number"_s, u"5552468"_s, u"--name"_s, u"Zoe"_s, u"--rings"_s, u"2"_s,
                   u"--say"_s, m_folder->path(u"message.wav"_s), u"--timeout"_s, u"60"_s});
    QVERIFY(linesim.waitForStarted());
    // This wait keeps the event loop running, so the desktop program can follow the call; a
    // blocking waitForFinished would hold it still.
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 90000);
    QVERIFY2(linesim.exitStatus() == QProcess::NormalExit && linesim.exitCode() == 0,
             QByteArray(linesim.readAllStandardOutput() + linesim.readAllStandardError()).constData());

    // The end of the call read the day again under the window; the shown call's row is selected again.
    QTRY_COMPARE_WITH_TIMEOUT(grid.rowCount(), 6, Deadline);
    QTRY_COMPARE(view->currentIndex().row(), rowOf(grid, u"Bob Lee"_s));
    QVERIFY(rowOf(grid, u"Zoe"_s) >= 0);
    // Had the reload refilled the box, the two halves would not join into one note.
    QTest::keyClicks(note, u"invoice"_s);
    // Taken after the new call is filed and before the window closes, so nothing but the note's
    // saving lies between the two snapshots.
    const QByteArray before = store::bytes(*m_folder, key, u"Data"_s);
    QCOMPARE(before.size(), 6 * common::CallRecord::RecordSize);
    // The file is read straight afterwards without a wait, so the note has to be on disk when
    // close returns.
    window.close();

    const QByteArray after = store::bytes(*m_folder, key, u"Data"_s);
    // Record 3 is Bob Lee's, the call shown; its note field starts here and takes 256 bytes.
    const qint64 note3 =
        common::recordOffset(3) + common::CallRecord::fieldOffset(common::CallRecord::NoteField);
    QCOMPARE(after.mid(note3, 256).trimmed(), QByteArray("About the invoice"));
    // Together with the next check this compares each byte outside the note field, Zoe's new
    // record included.
    QCOMPARE(after.left(note3), before.left(note3));
    QCOMPARE(after.mid(note3 + 256), before.mid(note3 + 256));

    main.ExitApp();
    // The test ends once the program is really gone, so the kill in cleanup is left for failed
    // runs.
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

QTEST_MAIN(tst_CallDetailsE2E)
#include "tst_CallDetailsE2E.moc"
