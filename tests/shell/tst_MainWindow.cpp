/*
 * Runs the real main window in the test's own process and checks what it takes from the stored
 * settings on load, how it behaves while open and what it writes back on exit. For every test
 * function and data row, init makes a new program folder and resets the globals, and cleanup
 * destroys the windows before that folder. A test first stores its settings, then calls load,
 * which builds Forms with a tray that only logs and a clock that reads m_now. What the window
 * reads while loading must therefore be in place beforehand. Changes after that go through the
 * window, its actions or m_now, and are checked in the widgets, the globals and the stored
 * settings.
 */
#include <QAbstractButton>
#include <QAction>
#include <QStackedWidget>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "AppPaths.h"
#include "CallsGridModel.h"
#include "FakeSysTray.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "FolderTreeModel.h"
#include "Forms.h"
#include "ModalWindow.h"
#include "cSlider.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "frmMain.h"
#include "frmProc.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlModemState.h"
#include "mdlTrans.h"
#include "mdlTree.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The section passed for settings that belong to no Properties or Events page, such as bRun,
// TreeWidth and lState.
const QString Root;

// Local time, as QDateTime::currentDateTime gives in init, so both kinds of value can stand in
// m_now.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return {QDate(year, month, day), QTime(hour, minute, second)};
}

} // namespace

// The main window's load, layout, status bar, clock and shut-down, with a fake tray and clock.
class tst_MainWindow final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadReadsTheCachedSettings();
    void treeWidth_data();
    void treeWidth();
    void sortColumnAndOrder_data();
    void sortColumnAndOrder();
    void placement_data();
    void placement();
    void exitSavesTheLayout_data();
    void exitSavesTheLayout();
    void closeBoxAndHideKeepTheProgram_data();
    void closeBoxAndHideKeepTheProgram();
    void exitTellsOnlyALineServiceProcess_data();
    void exitTellsOnlyALineServiceProcess();
    void recycleFolderOnExit_data();
    void recycleFolderOnExit();
    void exitWaitsForCallsBeingMoved();
    void opensOnTheRecentCalls();
    void clockAndDayChange();
    void linePanelOpensTheCallController_data();
    void linePanelOpensTheCallController();
    void propertiesSwitchTheDiaryFolders();

private:
    // The reference belongs to m_forms: it ends with cleanup or with another call to load, which
    // replaces the windows.
    frmMain& load(FakeSysTray::Desktop desktop = {});
    // Reads the stored value and not the window's state, so after ExitApp it shows what was really
    // written.
    QString root(const QString& name) const { return m_folder->settingValue(Root, name); }
    bool setRoot(const QString& name, const QString& value) const {
        return m_folder->setting(Root, name, value);
    }

    // cleanup resets m_forms by hand. Left to the destructor, m_now and m_trayLog would go first,
    // as they are declared later, while the windows still use the clock and the tray log.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    QStringList m_trayLog;
    QDateTime m_now;
};

// Runs before each data row as well. The globals below live as long as the process, so what an
// earlier row left, such as bAppExiting set by an exit, would otherwise reach the next one.
void tst_MainWindow::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // LoadTrans returns 0 on success. The captions and panel texts compared in these tests are the
    // English ones.
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    mdlFunctions::bAppExiting = false;
    NTServiceControl::bRunAsProc = false;
    m_trayLog.clear();
    // The window's time stands still at this value until a test assigns another.
    m_now = QDateTime::currentDateTime();
}

// Windows first: they may still use files and settings of the program folder while they are being
// destroyed.
void tst_MainWindow::cleanup() {
    m_forms.reset();
    m_folder.reset();
}

// The clock is a lambda over this that reads m_now at every call, so a test moves the time of a
// loaded window by assigning m_now. The window is not shown here; tests that need it on screen
// call show themselves.
frmMain& tst_MainWindow::load(FakeSysTray::Desktop desktop) {
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog, desktop);
    parts.now = [this] { return m_now; };
    m_forms = std::make_unique<Forms>(std::move(parts));
    return m_forms->Main();
}

void tst_MainWindow::loadReadsTheCachedSettings() {
    const QString general = u"Properties\\TabGeneral"_s;
    const QString incoming = u"Events\\TabInCommingCall"_s;
    QVERIFY(m_folder->setting(general, u"chkMarkAsReadInPlay"_s, u"1"_s));
    QVERIFY(m_folder->setting(general, u"chkMoveNextMessageInPlay"_s, u"0"_s));
    // Any value but 0 is meant to count here: bRunAsProc is false after init and must be true
    // after the load.
    QVERIFY(m_folder->setting(general, u"ChkRunAsProc"_s, u"2"_s));
    // Not a number: the global keeps what it held; the double-click setting is on for any text but "0".
    QVERIFY(m_folder->setting(general, u"chkDelFromDiaryWhenDelLast"_s, u"yes"_s));
    QVERIFY(m_folder->setting(general, u"bDblClickOnCallOpenCallDetails"_s, u"yes"_s));
    QVERIFY(m_folder->setting(incoming, u"cmbCallDisplayStyleIncomming"_s, u"1"_s));
    QVERIFY(m_folder->setting(u"Events\\Advanced"_s, u"txtCLosePersonalAfter"_s, u"12"_s));
    QVERIFY(m_folder->setting(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s, u"6:30:00 PM"_s));
    // Each global starts at a value that tells a read from a miss. Mark as read starts false and
    // is stored as 1, move next starts true and is stored as 0. The diary option starts true,
    // because its unreadable text must leave it alone.
    mdlFunctions::bMarkAsReadInPlay = false;
    mdlFunctions::bMoveNextMessageInPlay = true;
    mdlFunctions::bDelFromDiaryWhenDelLast = true;
    mdlFunctions::bDblClickOnCallOpenCallDetails = false;
    mdlFunctions::lSoundDev = 7;

    load();
    // bRun is 1 while the program is loaded and goes back to 0 on exit; the exit tests check the
    // other half.
    QCOMPARE(root(u"bRun"_s), u"1"_s);
    QVERIFY(mdlFunctions::bMarkAsReadInPlay);
    QVERIFY(!mdlFunctions::bMoveNextMessageInPlay);
    QVERIFY(NTServiceControl::bRunAsProc);
    QVERIFY(mdlFunctions::bDelFromDiaryWhenDelLast);
    QVERIFY(mdlFunctions::bDblClickOnCallOpenCallDetails);
    QCOMPARE(mdlFunctions::lCallDisplayStyleIncomming, 1);
    QCOMPARE(mdlFunctions::lClosePersonalAfter, 12);
    // The time is kept as the stored text, not converted.
    QCOMPARE(mdlModemState::sTimeOn, u"6:30:00 PM"_s);
    // No stored device name: the first device.
    QCOMPARE(mdlFunctions::lSoundDev, 0);
    QVERIFY(!mdlFunctions::bLoading);
    // The whole log is compared in order, so an extra tip or a missing balloon close fails as
    // well. The plain product tip comes twice at the end.
    QCOMPARE(m_trayLog,
             (QStringList{u"tray added"_s, u"tip Vellumor 1.1"_s, u"tip Starting the line service..."_s,
                          u"balloon closed"_s, u"tip Vellumor 1.1"_s, u"tip Vellumor 1.1"_s}));
    // Today's day folder is made and the worker windows are loaded.
    QVERIFY(QFileInfo(m_folder->dayFolder(m_now.date())).isDir());
    for (const QString& name : {u"frmProperties"_s, u"frmAnsweringMode"_s, u"frmContact"_s, u"frmEvents"_s})
        QVERIFY2(mdlFunctions::IsFormLoaded(name), qPrintable(name));
    QVERIFY(m_forms->Proc());
    QCOMPARE(m_forms->Proc()->sCallStatus, u"NOTHING"_s);
    // The player's position bar starts at its start.
    QCOMPARE(m_forms->Main().findChild<cSlider*>(u"cSlider1"_s)->Value(), 0);
}

// Widths are stored at fifteen units to the pixel: 2700 / 15 = 180. A missing value and an
// unreadable one differ: the first gives the 180 pixel default, the second a closed tree. A
// negative width opens at 20 pixels and is written back as 20 * 15 = 300.
void tst_MainWindow::treeWidth_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("written");
    QTest::newRow("missing: wide enough for the captions") << QString() << 180 << u"2700"_s;
    QTest::newRow("not a number: closed") << u"wide"_s << 0 << u"0"_s;
    QTest::newRow("closed by the user") << u"0"_s << 0 << u"0"_s;
    QTest::newRow("negative") << u"-5"_s << 20 << u"300"_s;
    QTest::newRow("stored") << u"2700"_s << 180 << u"2700"_s;
}

void tst_MainWindow::treeWidth() {
    QFETCH(QString, stored);
    QFETCH(int, pixels);
    QFETCH(QString, written);
    // An empty row value leaves the setting out altogether, which is the first-start case and not
    // the same as storing an empty text.
    if (!stored.isEmpty())
        QVERIFY(setRoot(u"TreeWidth"_s, stored));
    frmMain& main = load();
    // The splitter's sizes are settled when the window is laid out, so it is shown before they are
    // read.
    main.show();
    auto* splitter = main.findChild<QSplitter*>(u"splitter"_s);
    QCOMPARE(splitter->sizes().value(0), pixels);
    main.ExitApp();
    QCOMPARE(root(u"TreeWidth"_s), written);
}

// A missing or zero column becomes 5, but text that is no number becomes 1. Of the orders, only
// DESC in capitals is written back; ASC and desc both end as an empty text.
void tst_MainWindow::sortColumnAndOrder_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("columnWritten");
    QTest::addColumn<QString>("orderWritten");
    QTest::newRow("first start") << QString() << QString() << u"5"_s << QString();
    QTest::newRow("zero") << u"0"_s << u"DESC"_s << u"5"_s << u"DESC"_s;
    QTest::newRow("not a number") << u"abc"_s << u"desc"_s << u"1"_s << QString();
    QTest::newRow("stored") << u"4"_s << u"ASC"_s << u"4"_s << QString();
}

void tst_MainWindow::sortColumnAndOrder() {
    QFETCH(QString, column);
    QFETCH(QString, order);
    QFETCH(QString, columnWritten);
    QFETCH(QString, orderWritten);
    if (!column.isEmpty())
        QVERIFY(setRoot(u"lCol"_s, column));
    if (!order.isEmpty())
        QVERIFY(setRoot(u"g_sColOrder"_s, order));
    // Nothing touches the grid between load and exit, so the values written are those the load
    // settled on.
    load().ExitApp();
    QCOMPARE(root(u"lCol"_s), columnWritten);
    // QString compares null and empty as equal, so this does not tell a setting left out from one
    // written empty.
    QCOMPARE(root(u"g_sColOrder"_s), orderWritten);
}

void tst_MainWindow::placement_data() {
    QTest::addColumn<QStringList>("stored"); // lLeft, lTop, lWidth, lHeight, lState; "-" leaves it out
    QTest::addColumn<QRect>("expected");     // empty: the default, centred
    QTest::addColumn<bool>("maximized");
    const QStringList none = {u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s};
    QTest::newRow("first start") << none << QRect() << false;
    // Fifteen stored units to the pixel again: 1500, 750, 9000 and 6000 give 100, 50, 600 and 400.
    QTest::newRow("stored") << QStringList{u"1500"_s, u"750"_s, u"9000"_s, u"6000"_s, u"0"_s}
                            << QRect(100, 50, 600, 400) << false;
    QTest::newRow("minimised opens normal") << QStringList{u"1500"_s, u"750"_s, u"9000"_s, u"6000"_s, u"1"_s}
                                            << QRect(100, 50, 600, 400) << false;
    // Only the maximised state is checked for this row; the test returns before it compares the
    // rectangle.
    QTest::newRow("maximised") << QStringList{u"1500"_s, u"750"_s, u"9000"_s, u"6000"_s, u"2"_s}
                               << QRect(100, 50, 600, 400) << true;
    // One missing or unreadable number drops the whole stored rectangle, not just that side.
    QTest::newRow("height missing") << QStringList{u"1500"_s, u"750"_s, u"9000"_s, u"-"_s, u"0"_s} << QRect()
                                    << false;
    QTest::newRow("not numbers") << QStringList{u"left"_s, u"750"_s, u"9000"_s, u"6000"_s, u"0"_s} << QRect()
                                 << false;
    // 300000 / 15 puts the left edge at 20000 pixels, where no screen shows the window, so the
    // default placement is used.
    QTest::newRow("off every screen")
        << QStringList{u"300000"_s, u"750"_s, u"9000"_s, u"6000"_s, u"0"_s} << QRect() << false;
}

void tst_MainWindow::placement() {
    QFETCH(QStringList, stored);
    QFETCH(QRect, expected);
    QFETCH(bool, maximized);
    const QStringList names = {u"lLeft"_s, u"lTop"_s, u"lWidth"_s, u"lHeight"_s, u"lState"_s};
    for (int i = 0; i < names.size(); ++i) {
        if (stored[i] != u"-")
            QVERIFY(setRoot(names[i], stored[i]));
    }
    // The window is never shown in this test: the load alone must have set its state and
    // rectangle.
    frmMain& main = load();
    QCOMPARE(main.isMaximized(), maximized);
    if (maximized)
        return;
    // A null rectangle marks the rows that expect the default, which depends on the screen and so
    // can only be worked out once the window exists.
    if (expected.isNull()) {
        expected = QRect(0, 0, 858, 486);
        expected.moveCenter(main.screen()->geometry().center());
    }
    QCOMPARE(QRect(main.pos(), main.size()), expected);
}

void tst_MainWindow::exitSavesTheLayout_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void tst_MainWindow::exitSavesTheLayout() {
    QFETCH(bool, maximized);
    // Known values beforehand, so that the maximised row can show they were left alone.
    for (const QString& name : {u"lLeft"_s, u"lTop"_s, u"lWidth"_s, u"lHeight"_s})
        QVERIFY(setRoot(name, u"1500"_s));
    frmMain& main = load();
    main.show();
    main.move(30, 45);
    main.resize(700, 420);
    if (maximized)
        main.showMaximized();
    main.ExitApp();

    QVERIFY(main.IsUnloaded());
    QVERIFY(!main.isVisible());
    QCOMPARE(root(u"lState"_s), maximized ? u"2"_s : u"0"_s);
    // A maximised exit writes only the state and keeps the old rectangle, so the next normal size
    // is not the full screen. A normal one stores pixels times fifteen: 30, 45, 700 and 420 become
    // 450, 675, 10500 and 6300.
    const QStringList expected = maximized ? QStringList{u"1500"_s, u"1500"_s, u"1500"_s, u"1500"_s}
                                           : QStringList{u"450"_s, u"675"_s, u"10500"_s, u"6300"_s};
    QCOMPARE((QStringList{root(u"lLeft"_s), root(u"lTop"_s), root(u"lWidth"_s), root(u"lHeight"_s)}),
             expected);
    QCOMPARE(root(u"bRun"_s), u"0"_s);
    QVERIFY(mdlFunctions::bAppExiting);
    // The last entry, so nothing is sent to the icon after it has been removed.
    QCOMPARE(m_trayLog.constLast(), u"tray removed"_s);
    QVERIFY(!mdlFunctions::IsFormLoaded(u"frmProperties"_s));
    // The service manager has left its channels.
    QVERIFY(!m_forms->Proc()->udiIn.isListening());
}

void tst_MainWindow::closeBoxAndHideKeepTheProgram_data() {
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("notificationArea");
    QTest::newRow("close box hides") << false << true;
    QTest::newRow("Hide hides") << true << true;
    // Nothing would bring a hidden window back.
    QTest::newRow("close box minimises without a notification area") << false << false;
    QTest::newRow("Hide minimises without a notification area") << true << false;
}

void tst_MainWindow::closeBoxAndHideKeepTheProgram() {
    QFETCH(bool, menu);
    QFETCH(bool, notificationArea);
    frmMain& main = load({notificationArea, true});
    main.show();
    // Not zero, so that the check below shows that putting the window away resets the count of new
    // calls.
    mdlFunctions::lNewCallsCount = 3;
    if (menu)
        main.findChild<QAction*>(u"Hide"_s)->trigger();
    else
        QVERIFY(!main.close());
    // Qt counts a minimised window as visible, so it takes both checks to tell hidden from
    // minimised.
    QCOMPARE(main.isVisible(), !notificationArea);
    QCOMPARE(main.isMinimized(), !notificationArea);
    QVERIFY(!main.IsUnloaded());
    QCOMPARE(mdlFunctions::lNewCallsCount, 0);
    QCOMPARE(root(u"bRun"_s), u"1"_s);
    QVERIFY(mdlFunctions::IsFormLoaded(u"frmEvents"_s));
    QVERIFY(!m_trayLog.contains(u"tray removed"_s));
    // Exit from the menu shuts down.
    main.findChild<QAction*>(u"Exit"_s)->trigger();
    QVERIFY(main.IsUnloaded());
    QCOMPARE(root(u"bRun"_s), u"0"_s);
}

// In service mode the line service outlives the desktop program, so nothing at all may be sent to
// it.
void tst_MainWindow::exitTellsOnlyALineServiceProcess_data() {
    QTest::addColumn<QString>("runAsService");
    QTest::addColumn<QString>("received");
    QTest::newRow("process mode") << u"0"_s << u"UNLOAD\n"_s;
    QTest::newRow("service mode") << u"1"_s << QString();
}

void tst_MainWindow::exitTellsOnlyALineServiceProcess() {
    QFETCH(QString, runAsService);
    QFETCH(QString, received);
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, runAsService));
    // The line service's main form, listening on the process channel in a process of its own.
    QProcess lineService;
    lineService.start(e2e::ProgramFolder::programDir() + u"/channel"_s,
                      {u"--as"_s, u"Dunlivo"_s, u"listen"_s, u"105"_s, u"--timeout"_s, u"60"_s});
    QVERIFY(lineService.waitForStarted());
    // Each read empties the process's error output, and a word can arrive in pieces, so the text
    // is gathered here across both waits. The listener must be ready before the service manager
    // connects to it.
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += lineService.readAllStandardError()).contains("listening"), 10000);

    frmMain& main = load();
    // The service manager joins its channels when it starts the line service.
    QVERIFY(m_forms->Proc()->udiProc.Connect(105));
    main.ExitApp();
    // The line service sees the desktop's connection close after whatever it carried.
    QTRY_VERIFY_WITH_TIMEOUT((errors += lineService.readAllStandardError()).contains("closed"), 10000);
    // Read only after the connection has closed. Any earlier, the service mode row could pass with
    // a message still on its way.
    QCOMPARE(QString::fromUtf8(lineService.readAllStandardOutput()), received);
    lineService.kill();
    lineService.waitForFinished();
}

// The folder is emptied only when the option is set and its record file is there; without that
// file the recordings stay.
void tst_MainWindow::recycleFolderOnExit_data() {
    QTest::addColumn<QString>("clear");
    QTest::addColumn<bool>("recordFile");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("set, with its record file") << u"1"_s << true << true;
    QTest::newRow("set, no record file") << u"1"_s << false << false;
    QTest::newRow("not set") << u"0"_s << true << false;
}

void tst_MainWindow::recycleFolderOnExit() {
    QFETCH(QString, clear);
    QFETCH(bool, recordFile);
    QFETCH(bool, emptied);
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"ClearRecycleOnExit"_s, clear));
    const QDir recycle(m_folder->path(u"Data/Recycle"_s));
    QStringList files = {u"Ann_5551234_12-16-2026_9-05-07 AM.wav"_s};
    if (recordFile)
        files << u"data"_s; // matched without regard to case
    for (const QString& name : files) {
        QFile file(recycle.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // A subfolder has to survive in every row, the emptied one included.
    QVERIFY(recycle.mkdir(u"Kept"_s));
    load().ExitApp();
    // Lists files only, so Kept does not count. The comparison tells whether anything is left, not
    // which files.
    const QStringList left = recycle.entryList(QDir::Files);
    QCOMPARE(left.isEmpty(), emptied);
    QVERIFY(QFileInfo(recycle.filePath(u"Kept"_s)).isDir());
}

void tst_MainWindow::exitWaitsForCallsBeingMoved() {
    QVERIFY(m_folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA) + u"/store"_s));
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"chkDelFromDiaryWhenDelLast"_s, u"1"_s));
    const QString recycleData = common::dataFilePath(common::RecycleFolderKey.toString());
    QVERIFY(QDir().mkpath(QFileInfo(recycleData).absolutePath()));
    frmMain& main = load();
    auto* grid = main.findChild<QTableView*>(u"vbalGrid1"_s);
    QCOMPARE(grid->model()->rowCount(), 5);
    QAction* deleteCommand = nullptr;
    // The toolbar's actions carry their command number as data; delete is 5.
    for (QAction* action : main.findChild<QToolBar*>(u"tlbrCallsList"_s)->actions()) {
        if (action->data().toInt() == 5)
            deleteCommand = action;
    }
    QVERIFY(deleteCommand);

    // Another program holds the recycle folder's record file: the move to it waits, off the window's
    // thread.
    auto held = std::make_unique<common::LockedFile>();
    // The lock is taken before the delete is triggered; otherwise the move could finish before the
    // checks on the waiting state.
    QVERIFY(held->open(recycleData, common::LockedFile::Mode::Create));
    grid->selectRow(0);
    deleteCommand->trigger();
    // The status bar's progress bar follows the move.
    auto* bar = main.findChild<QStatusBar*>()->findChild<QProgressBar*>();
    // isHidden and not isVisible: the window itself was not shown, so isVisible would be false for
    // the bar in either state.
    QVERIFY(bar && !bar->isHidden());
    QCOMPARE(grid->cursor().shape(), Qt::BusyCursor);
    // Meanwhile the window answers, and its commands on calls wait for the move.
    grid->selectRow(1);
    deleteCommand->trigger();
    main.ExitApp();
    // ExitApp returns at once while a move is running, and the exit is carried out later. The row
    // stays in the grid until its record has been moved, hence still five rows.
    QVERIFY(!main.IsUnloaded());
    QCOMPARE(grid->model()->rowCount(), 5);

    // Releasing the lock lets the move go on. The wait below runs the event loop, which the window
    // needs to take in the result and then unload.
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(main.IsUnloaded(), 10000);
    // Only the first call went; the program exited once it was in the recycle folder.
    QCOMPARE(grid->model()->rowCount(), 4);
    QFile recycled(recycleData);
    QVERIFY(recycled.open(QIODevice::ReadOnly));
    // Exactly one record: had the second delete been queued rather than ignored, there would be
    // two here and three rows in the grid.
    QCOMPARE(recycled.size(), qint64(common::CallRecord::RecordSize));
    QVERIFY(bar->isHidden());
    QCOMPARE(grid->cursor().shape(), Qt::ArrowCursor);
}

void tst_MainWindow::opensOnTheRecentCalls() {
    QVERIFY(m_folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA) + u"/store"_s));
    frmMain& main = load();
    auto* grid = main.findChild<QTableView*>(u"vbalGrid1"_s);
    // The index names seven entries; two of them no longer resolve.
    QCOMPARE(grid->model()->rowCount(), 5);
    QCOMPARE(main.PanelText(frmMain::CountPanel), u"5 items"_s);
    QVERIFY(main.findChild<QLabel*>(u"picNoItems"_s)->isHidden());
    QCOMPARE(grid->model()->headerData(CallsGridModel::CallerColumn, Qt::Horizontal).toString(), u"From"_s);
    QVERIFY(grid->isColumnHidden(CallsGridModel::MsgPathColumn));
}

void tst_MainWindow::clockAndDayChange() {
    QVERIFY(m_folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA) + u"/store"_s));
    // Set before load, because loading makes the day folder and the Today node for the date it
    // finds.
    m_now = at(2026, 12, 15, 23, 59, 58);
    frmMain& main = load();
    // The same node is kept over both day changes: its key is rewritten, so this pointer stays
    // good.
    QStandardItem* today = mdlTree::nodToday;
    QCOMPARE(today->data(FolderTreeModel::KeyRole).toString(), u"\\Data\\Log\\2026\\12\\15\\"_s);
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::ClockPanel), u"12/15/2026 - 11:59 PM"_s, 5000);
    // The day must not be in the fixture store already, or finding its folder after the change
    // would prove nothing.
    QVERIFY(!QFileInfo::exists(m_folder->path(u"Data/Log/2026/12/17"_s)));

    // Two days on, not one: the window must take the date from the clock and not just add a day.
    // The waits give its timer time to notice.
    m_now = at(2026, 12, 17, 0, 0, 5);
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::ClockPanel), u"12/17/2026 - 12:00 AM"_s, 5000);
    QVERIFY(QFileInfo(m_folder->path(u"Data/Log/2026/12/17"_s)).isDir());
    QCOMPARE(today->data(FolderTreeModel::KeyRole).toString(), u"\\Data\\Log\\2026\\12\\17\\"_s);
    QCOMPARE(mdlFunctions::sLastDate, u"12/17/2026"_s);

    // Back a day: the 16th of the fixture store has unread calls, and the caption says how many.
    m_now = at(2026, 12, 16, 9, 30);
    // Counted straight from the folder, apart from the caption. It must be above zero, since the
    // expected caption carries the number in brackets.
    const int unread = mdlCallsList::CountUnreadInFolder(u"\\Data\\Log\\2026\\12\\16\\"_s);
    QVERIFY(unread > 0);
    QTRY_COMPARE_WITH_TIMEOUT(today->data(FolderTreeModel::KeyRole).toString(),
                              u"\\Data\\Log\\2026\\12\\16\\"_s, 5000);
    QCOMPARE(today->text(), mdlTrans::sTrans(122) + u"  ("_s + QString::number(unread) + u')');
    QCOMPARE(main.PanelText(frmMain::ClockPanel), u"12/16/2026 - 09:30 AM"_s);
}

void tst_MainWindow::linePanelOpensTheCallController_data() {
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("opens");
    // Panels are numbered from 1, so the click below takes panels[panel - 1].
    for (int panel = 1; panel <= frmMain::PanelCount; ++panel)
        QTest::addRow("panel %d", panel) << panel << (panel == frmMain::LinePanel);
}

void tst_MainWindow::linePanelOpensTheCallController() {
    QFETCH(int, panel);
    QFETCH(bool, opens);
    frmMain& main = load();
    main.show();
    // Looks the window up anew at each call and counts it only while visible, so one that is
    // loaded but hidden gives null.
    const auto controller = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->objectName() == u"frmLineDisplay" && window->isVisible();
        });
        return found == windows.end() ? nullptr : *found;
    };
    // Direct children only, so labels nested in other widgets are left out. They come in the order
    // they were added, which has to match the panel numbers.
    const QList<QLabel*> panels =
        main.findChild<QStatusBar*>(u"vbalStatusBar1"_s)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), frmMain::PanelCount);
    // No call is in progress: the panel opens it all the same.
    QCOMPARE(m_forms->Proc()->sCallStatus, u"NOTHING"_s);
    QTest::mouseClick(panels[panel - 1], Qt::LeftButton);
    QCOMPARE(controller() != nullptr, opens);
    // Puts the controller away where the click opened it; on the other rows it must not bring one
    // up.
    main.DisplayCallControl(true);
    QVERIFY(!controller());
}

void tst_MainWindow::propertiesSwitchTheDiaryFolders() {
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"chkViewDiaryDir"_s, u"0"_s));
    frmMain& main = load();
    QVERIFY(mdlTree::nodDiary);
    // The Diary node exists with the option off too; it just has no year folders under it.
    QCOMPARE(mdlTree::nodDiary->rowCount(), 0);
    // The toolbar's Properties button opens the window on its general page; the option's box, then OK.
    for (const int years : {1, 0}) {
        QString page;
        // The command runs the window modally and does not return until it closes, so the second
        // function works on it in the meantime. The page name is carried out and compared
        // afterwards, since a failed check inside the lambda would leave only the lambda.
        const bool opened = withModal(
            u"frmProperties"_s, [&main] { main.MainToolbarCommand(8); },
            [&page](QWidget& window) {
                // Read before OK is clicked, while the window is still open on the page it started
                // with.
                page = window.findChild<QStackedWidget*>()->currentWidget()->objectName();
                window.findChild<QAbstractButton*>(u"chkViewDiaryDir"_s)->click();
                window.findChild<QAbstractButton*>(u"cmdOK"_s)->click();
            });
        QVERIFY(opened);
        QCOMPARE(page, u"TabGeneral"_s);
        QCOMPARE(mdlTree::nodDiary->rowCount(), years);
    }
    // The shown folder stays what it was.
    QCOMPARE(mdlMain::sCurFolderKey, common::LastFolderKey.toString());
}

// Supplies the QApplication the widgets need. The moc output is included after it because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
