#include <map>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "BrowserFixture.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "cPopupMenu.h"
#include "frmInfo.h"
#include "frmProc.h"
#include "mdlModemState.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The windows a command opens, as fakes that write what they were asked into one log.
void fakeWindows(CommandWindows& windows, QStringList& log) {
    // Each function keeps a reference to the log, and copies of it do too, so the log must outlive
    // every CommandWindows object filled here.
    windows.answeringMode = [&log] { log << u"answering mode"_s; };
    windows.events = [&log] { log << u"events"_s; };
    windows.forward = [&log] { log << u"forward"_s; };
    windows.access = [&log] { log << u"access"_s; };
    windows.contactList = [&log] { log << u"contacts"_s; };
    // The page is part of the entry, so a command that opens the right window on the wrong page
    // fails as well: page 1 gives "properties 1", page 3 gives "properties 3".
    windows.properties = [&log](const QString& page) { log << u"properties "_s + page; };
    // Entry and text are joined by a bar that stays when both are empty, so a plain search reads
    // "search |" and one with just a text reads "search |text".
    windows.search = [&log](const QString& entry, const QString& text) {
        log << u"search "_s + entry + u'|' + text;
    };
    // The grid argument is ignored; an empty node leaves "details " with its trailing space, which
    // the expected lists must repeat.
    windows.callDetails = [&log](CallsGrid&, const QString& node) { log << u"details "_s + node; };
    windows.callerContact = [&log](const QString& name, const QString& number) {
        log << u"contact "_s + name + u'|' + number;
    };
    windows.journal = [&log] { log << u"journal"_s; };
    windows.about = [&log] { log << u"about"_s; };
    windows.translator = [&log] { log << u"translator"_s; };
}

// Finds a button by the number stored in its action's data, not by its position or caption. An
// action without data also reads as 0, so for button 0 the first such action in toolbar order is
// returned.
QAction* mainButton(frmMain& main, int button) {
    for (QAction* action : main.findChild<QToolBar*>(u"cToolbar1"_s)->actions()) {
        if (action->data().toInt() == button)
            return action;
    }
    // Callers use the result without a check, so an unknown number ends in a null dereference, not
    // a failed comparison.
    return nullptr;
}

// The top-level window of that name, when it shows.
bool windowShown(const QString& name) {
    // A window that is loaded but hidden does not count, because both the object name and the
    // visibility must match.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [&name](const QWidget* w) { return w->objectName() == name && w->isVisible(); });
}

} // namespace

// The main window's menus: the tree of items, the one dispatcher that runs each key's command, the
// commands that wait for their windows, the line commands and the line button, the exit's notice.
class tst_Menus final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after every data row, not once per test function,
    // so a key that deletes calls or closes the program cannot affect the next key.
    void init();
    void cleanup();
    void menuTree();
    void keyRunsItsCommand_data();
    void keyRunsItsCommand();
    void disabledUntilItsWindowExists_data();
    void disabledUntilItsWindowExists();
    void searchInFolder_data();
    void searchInFolder();
    void emptyRecycleFolder_data();
    void emptyRecycleFolder();
    void lineCommands_data();
    void lineCommands();
    void lineButton_data();
    void lineButton();
    void exitNotice_data();
    void exitNotice();
    void viewChecksTheShownFolder();
    void editItemsFollowTheGrid();

private:
    frmMain& load(bool withFakes = true);
    // Turns the key into the menu's current index and clicks it, so tests need not know positions.
    // The wait gives up after 10 seconds; it then records a failure and leaves this helper, but
    // the calling test goes on.
    void run(const QString& key) {
        cPopupMenu& menu = m_f.main().Menu();
        m_f.main().m_cMenu_Click(menu.IndexForKey(key));
        // A delete or move of calls ends in the background: what follows looks at its end.
        QTRY_VERIFY_WITH_TIMEOUT(!m_f.main().HandlingCalls(), 10000);
    }
    // Runs the key's command, answering a modal window it opens ("modal <name>" in the log).
    void runClosingModals(const QString& key);
    QStringList sentOn108(e2e::ChannelPeer& line);

    BrowserFixture m_f;
    // Filled by the fake windows through a reference, so the functions held by the loaded program
    // depend on it; cleanup() drops the program before this member can go.
    QStringList m_log;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

// Starts with the data folder, since load() needs it. The fake browser and dialogs have to exist
// before a test loads the program and runs a command that would otherwise reach the real ones.
void tst_Menus::init() {
    QVERIFY(m_f.make());
    // The address expected for ChkForNewVer ends in this version, so this value and that data row
    // must change together.
    mdlMain::sVersion = u"1.1.0.2"_s;
    m_log.clear();
    m_browser = std::make_unique<FakeBrowser>();
    m_dialogs = std::make_unique<FakeDialogs>();
}

// The fixture is replaced first, which takes the program down while the fake browser and dialogs
// are still there for anything it asks on its way out.
void tst_Menus::cleanup() {
    m_f = BrowserFixture();
    m_browser.reset();
    m_dialogs.reset();
}

// The hook is set before m_f.load() so that the fakes are in place when the program connects its
// windows. Anything a test wants read at start, such as a setting, must also be written before
// this call.
frmMain& tst_Menus::load(bool withFakes) {
    if (withFakes)
        m_f.connectWindows = [this](CommandWindows& windows) { fakeWindows(windows, m_log); };
    frmMain& main = m_f.load();
    // The service manager's own "HELLO" round is not what these tests look at.
    m_f.forms->Proc()->tmrHello.stop();
    return main;
}

// A modal window blocks inside run() in its own event loop, so the answer is queued before the
// command starts and fires within that loop. Queued afterwards, it would not run until someone
// closed the window by hand.
void tst_Menus::runClosingModals(const QString& key) {
    QTimer::singleShot(0, this, [this] {
        // A command that opens no dialog leaves nothing to reject, and the log stays as it was.
        // For Save the entry is "modal frmSaveTo", and rejecting the window means no call is
        // moved.
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            m_log << u"modal "_s + modal->objectName();
            modal->reject();
        }
    });
    run(key);
    // When no modal loop ran, the timer is still pending; handling it here keeps it from rejecting
    // a window that is opened later.
    QCoreApplication::processEvents();
}

// Returns the texts the peer has received so far, without the marker and "HELLO". The list is
// cumulative: a second call gives the earlier texts again plus whatever was added.
QStringList tst_Menus::sentOn108(e2e::ChannelPeer& line) {
    // A marker sent last: once it has arrived, everything sent before it has.
    frmProc& proc = *m_f.forms->Proc();
    // The two early returns hand back a readable text in place of the sent list, so the caller's
    // comparison fails and prints the reason.
    if (!proc.udiOut.Connect(ChannelProtocol::CommandChannel))
        return {u"108 not joined"_s};
    proc.udiOut.Send(u"MARK"_s);
    if (!line.waitFor(u"MARK"_s))
        return {u"no marker"_s};
    // Both names are dropped wherever they occur, so repeated calls, each with its own marker, do
    // not change the result.
    QStringList texts;
    for (const e2e::ChannelPeer::Text& text : line.received()) {
        if (text.text != u"MARK" && text.text != u"HELLO")
            texts << text.text;
    }
    return texts;
}

// Flattens the menu to one text per item, "key caption", indented when the item has a parent and
// marked when hidden. Order, nesting, keys, captions and visibility are therefore checked in one
// comparison, and adding or moving an item means editing this list.
void tst_Menus::menuTree() {
    frmMain& main = load();
    const cPopupMenu& menu = main.Menu();
    QStringList tree;
    // Item indexes start at 1, and a parent of 0 means a top-level menu, which gets no indent.
    for (int item = 1; item <= menu.Count(); ++item) {
        tree << (menu.ItemParent(item) ? u"  "_s : QString()) + menu.ItemKey(item) + u' ' +
                    menu.Caption(item) + (menu.Visible(item) ? QString() : u" (hidden)"_s);
    }
    // The tray menu's Exit caption ends in 22 spaces; they are built here because a run of blanks
    // in the list would be hard to count.
    const QString exitPadding(22, u' ');
    QCOMPARE(tree, (QStringList{
                       u"mnuFileTop &File"_s,
                       u"  NewFolder &New Folder"_s,
                       u"  EditFolderName &Edit Folder"_s,
                       u"  DelFolder &Delete Folder"_s,
                       u"  mnuFile(11) -"_s,
                       u"  Dialer &Dialer"_s,
                       u"  mnuFile(7) -"_s,
                       u"  Search &Search"_s,
                       u"  mnuFile(4) -"_s,
                       u"  Hide &Hide"_s,
                       u"  Exit &Exit"_s,
                       u"mnuEditTop &Edit"_s,
                       u"  BackMsg &Previous Call"_s,
                       u"  NextMsg &Next Call"_s,
                       u"  mnuEdit(2) -"_s,
                       u"  Edit &Call Details"_s,
                       u"  Save &Save or Move to Folder..."_s,
                       u"  Delete &Delete"_s,
                       u"  mnuEdit(7) -"_s,
                       u"  SaveToPC &Save to Computer..."_s,
                       u"mnuViewTop &View"_s,
                       u"  Last &Recent Calls"_s,
                       u"  \\Data\\Log\\ &Call Log"_s,
                       u"  \\Data\\Saved\\ &Saved Calls"_s,
                       u"  \\Data\\Recycle\\ &Recycle Bin"_s,
                       u"mnuViewTop &Tools"_s,
                       u"  AnsweringMode &Answering Mode..."_s,
                       u"  mnuTool(1) -"_s,
                       u"  Events &Events..."_s,
                       u"  Notice &Forward Call..."_s,
                       u"  Access &Remote Access..."_s,
                       u"  mnuTool(2) -"_s,
                       u"  Contacts &Contacts..."_s,
                       u"  mnuTool(3) -"_s,
                       u"  Properties &Properties..."_s,
                       u"  Journal &Journal..."_s,
                       u"  Translation &Translator"_s,
                       u"  LineCOntrol &Call Controller"_s,
                       u"mnuHelpTop &Help"_s,
                       u"  mnuHelp(0) &Help Topics"_s,
                       u"  ChkForNewVer &Check for a New Version"_s,
                       u"  support &Support"_s,
                       u"  mnuHelp(support) -"_s,
                       u"  mnuHelp(1) &Vellumor on the Web"_s,
                       u"  mnuHelp(2) -"_s,
                       u"  mnuHelp(3) &About Vellumor"_s,
                       u"mnuModemStatus &Help (hidden)"_s,
                       u"  ON Line On"_s,
                       u"  OFF Line Off"_s,
                       u"  AUTO Automatic"_s,
                       u"mnuSysTry &Help (hidden)"_s,
                       u"  stExit Exit"_s + exitPadding,
                       u"  st4 -"_s,
                       u"  srContacts Contacts..."_s,
                       u"  st3 -"_s,
                       u"  stProporties Properties"_s,
                       u"  srAnsweringMode Answering Mode"_s,
                       u"  st2 -"_s,
                       u"  stCloseLine Line Off"_s,
                       u"  stOpenLine Line On"_s,
                       u"  st1 -"_s,
                       u"  stShow Show Vellumor"_s,
                       u"FOLDER FOLDER (hidden)"_s,
                       u"  SEARCH Search"_s,
                       u"  RC_PASS1 -"_s,
                       u"  NEW New Folder"_s,
                       u"  EDIT Edit Folder"_s,
                       u"  DELETE Delete Folder"_s,
                       u"  RC_PASS2 -"_s,
                       u"  EMPTYREC Empty Recycle Bin"_s,
                       u"  RC_PASS3 -"_s,
                       u"  PROPERTIES Properties"_s,
                       u"mnuCallslistRC &Help (hidden)"_s,
                       u"  RCC_Play Play"_s,
                       u"  RC_CLLS0 -"_s,
                       u"  RCC_CallProp Call Details"_s,
                       u"  RC_CLLS1 -"_s,
                       u"  RCC_SaveMoveTo Save or Move to Folder..."_s,
                       u"  RCC_DelCall Delete"_s,
                       u"  RC_CLLS2 -"_s,
                       u"  RCC_CreateEditContact Caller's Contact"_s,
                       u"  RC_CLLS3 -"_s,
                       u"  RCC_MarkAsUnread Mark as Unread"_s,
                       u"  RCC_MarkAsRead Mark as Read"_s,
                       u"  RC_CLLS4 -"_s,
                       u"  RCC_SaveToPC Save to Computer..."_s,
                   }));
    // Only the five menus that hold no pop-up make the menu bar.
    QStringList bar;
    // The four hidden top menus, for the line state, the tray, the folders and the calls list, are
    // in the tree above but must not appear here.
    for (const QAction* action : main.findChild<QMenuBar*>(u"tbrMenu"_s)->actions())
        bar << action->text();
    QCOMPARE(bar, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Tools"_s, u"&Help"_s}));
}

// Each row names a key, the grid row made current before it, and everything that must be noticed
// afterwards, in the order the test notices it. An empty list means the command must leave no
// trace at all.
void tst_Menus::keyRunsItsCommand_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row"); // the current row of the 16th's five calls
    QTest::addColumn<QStringList>("happened");
    const auto row = [](const char* key, int current, const QStringList& happened) {
        QTest::newRow(key) << QString::fromUtf8(key) << current << happened;
    };
    // Calls: the row is the current one when the command comes.
    row("BackMsg", 3, {u"row 2"_s});
    // Row 3 has a neighbour on both sides among the rows 0 to 4, so a step back to 2 and a step
    // forward to 4 can both be seen.
    row("NextMsg", 3, {u"row 4"_s});
    row("Edit", 3, {u"details "_s});
    row("RCC_CallProp", 3, {u"details "_s});
    row("Save", 3, {u"modal frmSaveTo"_s});
    row("RCC_SaveMoveTo", 3, {u"modal frmSaveTo"_s});
    // The day falls from five calls to four. The test reports the count and then looks no further,
    // so a change of the current row is not part of the expectation.
    row("Delete", 3, {u"rows 4"_s});
    row("RCC_DelCall", 3, {u"rows 4"_s});
    // A mark is noticed as a change of the bold type, so the starting state matters: row 2 begins
    // as read and can turn bold, while row 3 begins as unread and can lose it.
    row("RCC_MarkAsUnread", 2, {u"unread"_s});
    row("RCC_MarkAsRead", 3, {u"read"_s});
    row("SaveToPC", 3, {u"save dialog"_s});
    row("RCC_SaveToPC", 3, {u"save dialog"_s});
    row("RCC_Play", 3, {u"play"_s});
    row("RCC_CreateEditContact", 3, {u"contact Carol Smithers|5550000"_s});
    // Windows.
    row("Dialer", 0, {u"modal frmDialer"_s});
    row("Search", 0, {u"search |"_s});
    row("LineCOntrol", 0, {u"controller"_s});
    row("AnsweringMode", 0, {u"answering mode"_s});
    row("srAnsweringMode", 0, {u"answering mode"_s});
    row("Events", 0, {u"events"_s});
    row("Notice", 0, {u"forward"_s});
    row("Access", 0, {u"access"_s});
    row("Contacts", 0, {u"contacts"_s});
    row("srContacts", 0, {u"contacts"_s});
    row("Properties", 0, {u"properties 1"_s});
    row("stProporties", 0, {u"properties 1"_s});
    row("Journal", 0, {u"journal"_s});
    row("Translation", 0, {u"translator"_s});
    row("mnuHelp(3)", 0, {u"about"_s});
    // Help pages and web pages.
    row("mnuHelp(0)", 0, {u"help "_s});
    row("support", 0, {u"help support"_s});
    // Entries from the fake browser are appended after all the others, whenever the request was
    // made.
    row("mnuHelp(1)", 0, {u"open https://www.brivane.com/vellumor/"_s});
    row("ChkForNewVer", 0, {u"open https://www.brivane.com/vellumor/update?CurVer=1.1.0.2"_s});
    // Folders; the diary root opens the calendar, and the grid stays.
    row("Last", 0, {u"folder Last"_s});
    row("\\Data\\Saved\\", 0, {u"folder \\Data\\Saved\\"_s});
    row("\\Data\\Recycle\\", 0, {u"folder \\Data\\Recycle\\"_s});
    row("\\Data\\Log\\", 0, {u"calendar"_s});
    // The folder commands on today's folder: its properties; no new folder, rename or deletion.
    row("EDIT", 0, {u"folder properties"_s});
    row("PROPERTIES", 0, {u"folder properties"_s});
    // The window.
    row("Hide", 0, {u"hidden"_s});
    // Leaving hides the window and unloads it. "hidden" comes first because the test looks at
    // visibility before it looks at the unloading, not because of the order in the program.
    row("Exit", 0, {u"hidden"_s, u"exit"_s});
    row("stExit", 0, {u"hidden"_s, u"exit"_s});
    // Nothing: the menus themselves, separators, and the folder commands today's folder does not take.
    for (const char* key : {"mnuFileTop", "mnuViewTop", "mnuSysTry", "FOLDER", "mnuFile(11)", "st1",
                            "RC_CLLS0", "NewFolder", "EditFolderName", "DelFolder", "NEW", "DELETE"})
        row(key, 0, {});
}

// Records the state before the key, runs it, and turns each visible difference into one entry. The
// order of the checks below fixes the order of the expected texts, so a new check has to be placed
// with the data rows in mind.
void tst_Menus::keyRunsItsCommand() {
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(QStringList, happened);
    frmMain& main = load();
    main.show();
    m_f.open(store::Day16);
    m_f.gridView().setCurrentIndex(m_f.grid().index(row, CallsGridModel::DateColumn));
    // Taken before the command, since the mark commands show up just as a difference from this
    // value.
    const bool bold = m_f.bold(row);
    m_dialogs->saveAnswer.clear();

    runClosingModals(key);

    // An unloaded main window is not asked about folder or grid. Otherwise the first difference
    // wins: after "Last" the folder has changed, so the new folder's row count and current row say
    // nothing about the command and are not reported.
    if (!main.IsUnloaded()) {
        if (mdlMain::sCurFolderKey != store::Day16)
            m_log << u"folder "_s + mdlMain::sCurFolderKey;
        else if (m_f.grid().rowCount() != 5)
            m_log << u"rows "_s + QString::number(m_f.grid().rowCount());
        else if (m_f.gridView().currentIndex().row() != row)
            m_log << u"row "_s + QString::number(m_f.gridView().currentIndex().row());
        else if (m_f.bold(row) != bold)
            m_log << (m_f.bold(row) ? u"unread"_s : u"read"_s);
    }
    if (!m_f.wave->plays().isEmpty())
        m_log << u"play"_s;
    if (!m_dialogs->saved.isEmpty())
        m_log << u"save dialog"_s;
    if (windowShown(u"frmLineDisplay"_s))
        m_log << u"controller"_s;
    if (windowShown(u"frmDater"_s))
        m_log << u"calendar"_s;
    if (windowShown(u"frmDirProperties"_s))
        m_log << u"folder properties"_s;
    // The window was shown at the start, so being invisible now is the command's doing.
    if (!main.isVisible())
        m_log << u"hidden"_s;
    if (main.IsUnloaded())
        m_log << u"exit"_s;
    QCOMPARE(m_log + m_browser->asked, happened);
}

// One row per function of CommandWindows, with each menu key and the toolbar button that depend on
// it, and the log entry expected once it is set.
void tst_Menus::disabledUntilItsWindowExists_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("button"); // of the main toolbar, -1 none
    QTest::addColumn<QString>("opened");
    QTest::newRow("Answering Mode") << u"answeringMode"_s
                                    << QStringList{u"AnsweringMode"_s, u"srAnsweringMode"_s} << 2
                                    << u"answering mode"_s;
    QTest::newRow("Events") << u"events"_s << QStringList{u"Events"_s} << 3 << u"events"_s;
    QTest::newRow("Forward Call") << u"forward"_s << QStringList{u"Notice"_s} << 4 << u"forward"_s;
    QTest::newRow("Remote Access") << u"access"_s << QStringList{u"Access"_s} << 5 << u"access"_s;
    QTest::newRow("contacts") << u"contactList"_s << QStringList{u"Contacts"_s, u"srContacts"_s} << 6
                              << u"contacts"_s;
    QTest::newRow("search") << u"search"_s << QStringList{u"Search"_s, u"SEARCH"_s} << 7 << u"search |"_s;
    QTest::newRow("Properties") << u"properties"_s << QStringList{u"Properties"_s, u"stProporties"_s} << 8
                                << u"properties 1"_s;
    QTest::newRow("journal") << u"journal"_s << QStringList{u"Journal"_s} << 9 << u"journal"_s;
    QTest::newRow("Call Details") << u"callDetails"_s << QStringList{u"Edit"_s, u"RCC_CallProp"_s} << -1
                                  << u"details "_s;
    // The test makes no row current, unlike keyRunsItsCommand(), so the caller expected here is
    // that of the call the command takes right after the folder opens.
    QTest::newRow("caller's contact") << u"callerContact"_s << QStringList{u"RCC_CreateEditContact"_s} << -1
                                      << u"contact Ann Smith|5551234"_s;
    QTest::newRow("Translator") << u"translator"_s << QStringList{u"Translation"_s} << -1 << u"translator"_s;
    QTest::newRow("About box") << u"about"_s << QStringList{u"mnuHelp(3)"_s} << -1 << u"about"_s;
}

// Loads the program twice per row, first with no window function set and then with just the one
// under test. Since all the others stay empty in the second pass, a key tied to the wrong function
// remains disabled and fails.
void tst_Menus::disabledUntilItsWindowExists() {
    QFETCH(QString, window);
    QFETCH(QStringList, keys);
    QFETCH(int, button);
    QFETCH(QString, opened);
    for (const bool built : {false, true}) {
        m_f.connectWindows = [this, built, window](CommandWindows& windows) {
            CommandWindows fakes;
            fakeWindows(fakes, m_log);
            // Clears whatever was connected before the hook ran, so that an empty function stands
            // for a window that does not exist.
            windows = CommandWindows();
            if (!built)
                return;
            // These setters borrow the local fakes by reference and are called before the hook
            // returns. What they assign is a copy that refers to m_log, so it stays usable after
            // the fakes are gone.
            const std::map<QString, std::function<void()>> set = {
                {u"answeringMode"_s, [&] { windows.answeringMode = fakes.answeringMode; }},
                {u"events"_s, [&] { windows.events = fakes.events; }},
                {u"forward"_s, [&] { windows.forward = fakes.forward; }},
                {u"access"_s, [&] { windows.access = fakes.access; }},
                {u"contactList"_s, [&] { windows.contactList = fakes.contactList; }},
                {u"search"_s, [&] { windows.search = fakes.search; }},
                {u"properties"_s, [&] { windows.properties = fakes.properties; }},
                {u"journal"_s, [&] { windows.journal = fakes.journal; }},
                {u"callDetails"_s, [&] { windows.callDetails = fakes.callDetails; }},
                {u"callerContact"_s, [&] { windows.callerContact = fakes.callerContact; }},
                {u"translator"_s, [&] { windows.translator = fakes.translator; }},
                {u"about"_s, [&] { windows.about = fakes.about; }},
            };
            // at() throws on a name that is not in the map, so a misspelt data row cannot pass as
            // a window that was left out.
            set.at(window)();
        };
        frmMain& main = m_f.load();
        m_f.open(store::Day16);
        // Loading and opening a folder may log entries of their own; from here on each entry
        // belongs to the command just run.
        m_log.clear();
        for (const QString& key : keys) {
            const cPopupMenu& menu = main.Menu();
            // The index is looked up for each key, and the item's state must agree with the pass:
            // disabled in the first, enabled in the second.
            QVERIFY2(menu.Enabled(menu.IndexForKey(key)) == built, qPrintable(key));
            // The key is sent even while its item is disabled, which checks that the dispatcher
            // itself does nothing, not merely that the menu is grey.
            run(key);
            // The folder menu's search is scoped to the folder selected, here today's by its name.
            const QString asked = key == u"SEARCH" ? u"search |"_s + m_f.node(store::Day16)->text() : opened;
            QCOMPARE(m_log, built ? QStringList{asked} : QStringList());
            m_log.clear();
        }
        // The toolbar button has to follow the same function as the menu keys, both in its enabled
        // state and in what it runs.
        if (button >= 0) {
            QCOMPARE(mainButton(main, button)->isEnabled(), built);
            mainButton(main, button)->trigger();
            QCOMPARE(m_log, built ? QStringList{opened} : QStringList());
            m_log.clear();
        }
        // Ends this pass's program so that the next pass loads anew with its own hook. The
        // references to the main window and its menu are invalid after this, so it must stay last
        // in the loop.
        m_f.forms.reset();
    }
}

void tst_Menus::searchInFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("added");
    // A folder of the user's or of the diary is added to the search's scope; another goes by its name.
    QTest::newRow("user folder") << store::Work << true;
    QTest::newRow("day folder") << store::Day15 << true;
    QTest::newRow("saved calls") << store::Saved << false;
    QTest::newRow("today") << store::Day16 << false;
    QTest::newRow("recent calls") << u"Last"_s << false;
}

void tst_Menus::searchInFolder() {
    QFETCH(QString, folder);
    QFETCH(bool, added);
    // The diary's days are in the tree.
    QVERIFY(m_f.folder->setting(u"Properties\\TabGeneral"_s, u"chkViewDiaryDir"_s, u"1"_s));
    load();
    m_f.open(folder);
    run(u"SEARCH"_s);
    // An added folder is passed as its key in both arguments, giving "search key|key". For the
    // others the first argument is empty and the second is the caption shown in the tree, giving
    // "search |caption".
    const QString caption = m_f.node(folder)->text();
    const QString asked =
        added ? QString(u"search "_s + folder + u'|' + folder) : QString(u"search |"_s + caption);
    QCOMPARE(m_log, QStringList{asked});
}

// The numbers are the answers given to the yes/no question: 6 for yes and 7 for no.
void tst_Menus::emptyRecycleFolder_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("yes") << 6 << true;
    QTest::newRow("no") << 7 << false;
}

void tst_Menus::emptyRecycleFolder() {
    QFETCH(int, answer);
    QFETCH(bool, emptied);
    load();
    m_f.open(store::Day16);
    // Two calls go to the recycle folder.
    m_f.gridView().selectAll();
    // The Rows flag widens the one cell to its whole row. Without it the first call's other cells
    // would stay selected. Of the day's five calls, 5 - 1 = 4 remain selected.
    m_f.gridView().selectionModel()->select(m_f.grid().index(0, 0),
                                            QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    run(u"Delete"_s);
    QCOMPARE(gui::folderRows(store::Recycle).size(), 4);
    // Set before the command, since the question is answered while run() is still under way.
    m_dialogs->answer = answer;
    run(u"EMPTYREC"_s);
    // The list has not been cleared since init(), so a count of one also shows that moving the
    // four calls asked nothing.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].prompt, mdlTrans::sTrans(31));
    QVERIFY(m_dialogs->messages[0].yesNo);
    // The listing and the files on disk are checked separately: after yes both must be empty, and
    // after no both must still hold the calls.
    QCOMPARE(gui::folderRows(store::Recycle).isEmpty(), emptied);
    QCOMPARE(QDir(m_f.folder->path(u"Data/Recycle"_s)).entryList(QDir::Files).isEmpty(), emptied);
}

void tst_Menus::lineCommands_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("stored"); // cmbLineStat afterwards
    QTest::newRow("ON") << u"ON"_s << QStringList{u"ON"_s} << u"0"_s;
    QTest::newRow("stOpenLine") << u"stOpenLine"_s << QStringList{u"ON"_s} << u"0"_s;
    QTest::newRow("OFF") << u"OFF"_s << QStringList{u"OFF"_s} << u"1"_s;
    // The tray's key sends the same text as OFF but leaves the stored line state at 0, whereas OFF
    // stores 1.
    QTest::newRow("stCloseLine") << u"stCloseLine"_s << QStringList{u"OFF"_s} << u"0"_s;
    // One text of three lines: the word, then txtTimeOn, then txtTimeOff, exactly as the test
    // stores them. Swapped times would still be sent, so the order is part of the check.
    QTest::newRow("AUTO") << u"AUTO"_s << QStringList{u"AUTO\r\n4:00:00 PM\r\n8:00:00 AM"_s} << u"0"_s;
}

void tst_Menus::lineCommands() {
    QFETCH(QString, key);
    QFETCH(QStringList, sent);
    QFETCH(QString, stored);
    // The state is put at 0 and the two times are fixed before the program loads, so the stored
    // value and the AUTO text have a known start.
    const QString lineStat = u"Properties\\TabLineStat"_s;
    QVERIFY(m_f.folder->setting(lineStat, u"cmbLineStat"_s, u"0"_s));
    QVERIFY(m_f.folder->setting(lineStat, u"txtTimeOn"_s, u"4:00:00 PM"_s));
    QVERIFY(m_f.folder->setting(lineStat, u"txtTimeOff"_s, u"8:00:00 AM"_s));
    load();
    e2e::ChannelPeer line(u"Dunlivo"_s, ChannelProtocol::CommandChannel);
    // A text sent before the peer listens would be missed, and the comparison would then blame the
    // command.
    QVERIFY(line.waitListening());
    run(key);
    QCOMPARE(sentOn108(line), sent);
    QCOMPARE(m_f.folder->settingValue(lineStat, u"cmbLineStat"_s), stored);
    QCOMPARE(m_f.main().PanelText(frmMain::LinePanel), mdlTrans::sTrans(813));

    // During a call the request shows, and nothing goes out.
    m_f.forms->Proc()->sCallStatus = u"INCOME"_s;
    run(key);
    // The peer's list still holds the text of the first run, so equality with the same list means
    // the second run added nothing. For ON both calls give one "ON", not two.
    QCOMPARE(sentOn108(line), sent);
}

// Mode 0 is a line that is on and 1 a line that is off, and a press asks for the opposite. In
// automatic mode the press sends nothing and opens the properties at page 3. The last two rows
// repeat both outcomes through the accessible press.
void tst_Menus::lineButton_data() {
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("lineMode");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("screenReader"); // pressed through its accessible action
    QTest::newRow("on: off") << false << 0 << QStringList{u"OFF"_s} << QStringList() << false;
    QTest::newRow("off: on") << false << 1 << QStringList{u"ON"_s} << QStringList() << false;
    QTest::newRow("automatic: the line-state page")
        << true << 0 << QStringList() << QStringList{u"properties 3"_s} << false;
    QTest::newRow("on: off, by a screen reader")
        << false << 0 << QStringList{u"OFF"_s} << QStringList() << true;
    QTest::newRow("automatic, by a screen reader")
        << true << 0 << QStringList() << QStringList{u"properties 3"_s} << true;
}

void tst_Menus::lineButton() {
    QFETCH(bool, automatic);
    QFETCH(int, lineMode);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, opened);
    QFETCH(bool, screenReader);
    frmMain& main = load();
    e2e::ChannelPeer line(u"Dunlivo"_s, ChannelProtocol::CommandChannel);
    QVERIFY(line.waitListening());
    // The mode is shared state outside the window, set here directly after loading so that the
    // press works from the row's values and not from what was loaded.
    mdlModemState::bAutoMode = automatic;
    mdlModemState::nLineMode = lineMode;
    QAction* button = mainButton(main, 0);
    QVERIFY(button->isEnabled());
    // The toolbar makes a widget for each action. The drop-down mode and the accessible actions
    // belong to that widget, so the action alone is not enough here.
    auto* dropDown =
        qobject_cast<QToolButton*>(main.findChild<QToolBar*>(u"cToolbar1"_s)->widgetForAction(button));
    QVERIFY(dropDown);
    // A screen reader is offered the face's press and the arrow's menu.
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(dropDown)->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                  QAccessibleActionInterface::showMenuAction()}));
    // Both ways must lead to the same texts and windows, so the checks after this branch are
    // shared.
    if (screenReader)
        actions->doAction(QAccessibleActionInterface::pressAction());
    else
        button->trigger();
    QCOMPARE(sentOn108(line), sent);
    QCOMPARE(m_log, opened);
    // Its look waits for the line service's report.
    QCOMPARE(button->text(), mdlTrans::sTrans(101));

    // The arrow drops the line-state menu, whatever the mode.
    QCOMPARE(dropDown->popupMode(), QToolButton::MenuButtonPopup);
    // The menu is compared by object names, which are the menu keys, so a changed caption does not
    // break this test.
    QStringList items;
    for (const QAction* action : dropDown->menu()->actions())
        items << action->objectName();
    QCOMPARE(items, (QStringList{u"ON"_s, u"OFF"_s, u"AUTO"_s}));
    if (screenReader) {
        QWidget* dropped = nullptr;
        // The dropped menu runs its own event loop until it closes, so its closing is queued
        // before it opens. The pointer is noted first, for the checks that follow.
        QTimer::singleShot(0, this, [&dropped] {
            dropped = QApplication::activePopupWidget();
            if (dropped)
                dropped->close();
        });
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(dropped);
        QCOMPARE(dropped, dropDown->menu());
        // Opening and closing the menu without a choice must send nothing beyond the press already
        // made.
        QCOMPARE(sentOn108(line), sent);
    }
}

// An empty serviceMsg means the setting is not written at all. The notice is due in service mode
// unless the stored value is "1"; a stored "0" still shows it.
void tst_Menus::exitNotice_data() {
    QTest::addColumn<QString>("runAsService");
    QTest::addColumn<QString>("serviceMsg");
    QTest::addColumn<bool>("notice");
    QTest::newRow("process mode") << u"0"_s << QString() << false;
    QTest::newRow("service mode") << u"1"_s << QString() << true;
    QTest::newRow("service mode, shown and kept") << u"1"_s << u"0"_s << true;
    QTest::newRow("service mode, not again") << u"1"_s << u"1"_s << false;
}

void tst_Menus::exitNotice() {
    QFETCH(QString, runAsService);
    QFETCH(QString, serviceMsg);
    QFETCH(bool, notice);
    QVERIFY(m_f.folder->setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, runAsService));
    // Skipped for an empty value, so those rows start with the setting absent and not with an
    // empty text stored.
    if (!serviceMsg.isEmpty())
        QVERIFY(m_f.folder->setting(QString(), u"ServiceMSG"_s, serviceMsg));
    frmMain& main = load();
    QString shown;
    // Queued ahead of the exit command because the notice blocks in its own loop. If no notice
    // comes, the text stays empty, which is what the rows without a notice expect.
    QTimer::singleShot(0, this, [&shown] {
        if (auto* info = qobject_cast<frmInfo*>(QApplication::activeModalWidget())) {
            shown = info->lblTitle->text() + u'|' + info->txtDetails->toPlainText();
            QVERIFY(info->chkDontShowAgain->isVisible());
            // Ticked before OK is clicked, as the click ends the window; the stored "1" checked at
            // the end depends on it.
            info->chkDontShowAgain->setChecked(true);
            info->findChild<QPushButton*>(u"cmdOK"_s)->click();
        }
    });
    run(u"Exit"_s);
    // Lets the timer run now if no notice opened, while the variable it refers to still exists.
    QCoreApplication::processEvents();
    QVERIFY(main.IsUnloaded());
    QCOMPARE(shown, notice ? mdlTrans::sTrans(14) + u'|' +
                                 mdlFunctions::FillPlaceholder(mdlTrans::sTrans(430), mdlFunctions::sAppName)
                           : QString());
    // A shown notice must leave "1" behind, whether it began absent or as "0". Without one the
    // value must be untouched: still empty in process mode, still "1" in the last row.
    QCOMPARE(m_f.folder->settingValue(QString(), u"ServiceMSG"_s), notice ? u"1"_s : serviceMsg);
}

void tst_Menus::viewChecksTheShownFolder() {
    frmMain& main = load();
    const cPopupMenu& menu = main.Menu();
    // Collects every marked item, not just the first, so a mark left on the previous folder makes
    // the list too long and fails the comparison.
    const auto checked = [&menu] {
        QStringList keys;
        for (const QString& key :
             {u"Last"_s, u"\\Data\\Log\\"_s, u"\\Data\\Saved\\"_s, u"\\Data\\Recycle\\"_s}) {
            if (menu.Checked(menu.IndexForKey(key)))
                keys << key;
        }
        return keys;
    };
    // The program starts on the recent calls.
    QCOMPARE(checked(), QStringList{u"Last"_s});
    m_f.open(store::Saved);
    QCOMPARE(checked(), QStringList{u"\\Data\\Saved\\"_s});
    // A folder the View menu does not name leaves the mark where it was.
    m_f.open(store::Work);
    QCOMPARE(checked(), QStringList{u"\\Data\\Saved\\"_s});
    // This change comes through the menu key, the earlier ones through opening the folder
    // directly; the mark must follow in both cases.
    run(u"\\Data\\Recycle\\"_s);
    QCOMPARE(checked(), QStringList{u"\\Data\\Recycle\\"_s});
}

void tst_Menus::editItemsFollowTheGrid() {
    frmMain& main = load();
    const cPopupMenu& menu = main.Menu();
    const QStringList keys = {u"BackMsg"_s, u"NextMsg"_s, u"Edit"_s, u"Save"_s, u"Delete"_s, u"SaveToPC"_s};
    // Reads the items afresh at each call, in the order of the keys, so the same helper serves
    // after every change of folder.
    const auto enabled = [&] {
        QList<bool> flags;
        for (const QString& key : keys)
            flags << menu.Enabled(menu.IndexForKey(key));
        return flags;
    };
    m_f.open(store::Day16);
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true, true, true}));
    m_f.open(store::Recycle);
    // The recycle folder starts empty, so there is no call for any of the six commands to act on.
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false, false, false}));
    m_f.open(store::Work);
    // This folder holds a single call, yet Previous and Next are enabled too: the items depend on
    // the grid having calls, not on a neighbour being there.
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true, true, true}));
    // Deleting the folder's one call empties the grid.
    run(u"Delete"_s);
    // The folder itself has not changed, so the items must react to the grid becoming empty and
    // not merely to a folder being opened.
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false, false, false}));
}

// Supplies main() with an application object and runs the slots of the class. Because the class
// with Q_OBJECT is defined in a source file, its generated code has to be included after it.
QTEST_MAIN(tst_Menus)
#include "tst_Menus.moc"
