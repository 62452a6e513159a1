/*
 * Builds the menu bar and the pop-up menus from constant tables and turns a click on an item into
 * an action. BuildMenus feeds the tables to one cPopupMenu, whose click signal reaches
 * m_cMenu_Click; that looks the item's key up in FindCommand's table and runs the entry if
 * CommandReady agrees. Many entries forward to MainToolbarCommand or to the calls toolbar, so a
 * menu item and its button share one path. The windows to open come as callables from m_forms and
 * may be absent, which greys the items that need them. BuildMenus has to run before
 * BuildLineButton, which takes its drop-down from the finished menus.
 */
#include "frmMain.h"

#include <array>
#include <span>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include "Browser.h"
#include "CallControls.h"
#include "FolderKey.h"
#include "Forms.h"
#include "ImageLists.h"
#include "NTServiceControl.h"
#include "ProductAddresses.h"
#include "SplitButton.h"
#include "WaitCursor.h"
#include "cPopupMenu.h"
#include "frmInfo.h"
#include "frmProc.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlModemState.h"
#include "mdlTrans.h"
#include "mdlTree.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The main window's menus and the one dispatcher that runs the command of every menu key, and the main
// toolbar's commands, which the menus reuse.
namespace gui {

using mdlTrans::sTrans;

namespace {

// The Tools menu's item that opens the Translator.
constexpr int TranslatorText = 916;
// The help file's pages.
constexpr QStringView HelpContents = u"";
constexpr QStringView HelpSupport = u"support";

// One entry of a menu: its key, its language text (0: a separator) and its image (-1: none).
struct MenuEntry {
    // The key is the only link between an item and its command: FindCommand compares it exactly,
    // so a renamed key has to change in both tables.
    QStringView key;
    int text;
    int icon = -1;
};

// A top-level item and the menu it holds. A menu of the menu bar captions its entries with a mnemonic;
// a pop-up menu's holder never shows (its caption FOLDER when text is 0).
struct MenuBlock {
    QStringView key;
    int text;
    bool onBar;
    // The span doesn't own its entries; it refers to the constant arrays below, which last as long
    // as the program.
    std::span<const MenuEntry> entries;
};

constexpr std::array<MenuEntry, 10> FileMenu = {{
    {u"NewFolder", 25, 20},
    {u"EditFolderName", 26, 21},
    {u"DelFolder", 27, 22},
    {u"mnuFile(11)", 0},
    {u"Dialer", 363, 17},
    {u"mnuFile(7)", 0},
    {u"Search", 110, 13},
    {u"mnuFile(4)", 0},
    {u"Hide", 28},
    {u"Exit", 29},
}};

// MakeEditMenuEna lists the keys of this menu's six real items, so an item added here needs adding
// there to be greyed with the others.
constexpr std::array<MenuEntry, 8> EditMenu = {{
    {u"BackMsg", 36, 8},
    {u"NextMsg", 37, 7},
    {u"mnuEdit(2)", 0},
    {u"Edit", 22, 2},
    {u"Save", 23, 6},
    {u"Delete", 24, 4},
    {u"mnuEdit(7)", 0},
    {u"SaveToPC", 42, 5},
}};

// The folder keys are plain identifiers in this table: FindCommand maps each one to a fixed tree
// node and doesn't open the path itself.
constexpr std::array<MenuEntry, 4> ViewMenu = {{
    {u"Last", 123},
    {u"\\Data\\Log\\", 125},
    {u"\\Data\\Saved\\", 126},
    {u"\\Data\\Recycle\\", 128},
}};

constexpr std::array<MenuEntry, 12> ToolsMenu = {{
    {u"AnsweringMode", 61, 14},
    {u"mnuTool(1)", 0},
    {u"Events", 62, 10},
    {u"Notice", 63, 18},
    {u"Access", 64, 11},
    {u"mnuTool(2)", 0},
    {u"Contacts", 65, 9},
    {u"mnuTool(3)", 0},
    {u"Properties", 66, 12},
    {u"Journal", 67},
    {u"Translation", TranslatorText},
    {u"LineCOntrol", 68},
}};

constexpr std::array<MenuEntry, 7> HelpMenu = {{
    {u"mnuHelp(0)", 76, 23},
    {u"ChkForNewVer", 80, 3},
    {u"support", 79},
    {u"mnuHelp(support)", 0},
    {u"mnuHelp(1)", 77, 24},
    {u"mnuHelp(2)", 0},
    {u"mnuHelp(3)", 78},
}};

// BuildLineButton finds this menu through its ON item, so that key must stay in here.
constexpr std::array<MenuEntry, 3> LineStateMenu = {{
    {u"ON", 100},
    {u"OFF", 101},
    {u"AUTO", 102},
}};

// The tray repeats commands of other menus under keys of its own, such as stOpenLine beside ON, so
// that a lookup by key reaches one particular item.
constexpr std::array<MenuEntry, 11> TrayMenu = {{
    {u"stExit", 347},
    {u"st4", 0},
    {u"srContacts", 65, 9},
    {u"st3", 0},
    {u"stProporties", 108, 12},
    {u"srAnsweringMode", 103, 14},
    {u"st2", 0},
    {u"stCloseLine", 576, 16},
    {u"stOpenLine", 575, 15},
    {u"st1", 0},
    {u"stShow", 88},
}};

constexpr std::array<MenuEntry, 9> FolderMenu = {{
    {u"SEARCH", 151, 13},
    {u"RC_PASS1", 0},
    {u"NEW", 25, 20},
    {u"EDIT", 26, 21},
    {u"DELETE", 27, 22},
    {u"RC_PASS2", 0},
    {u"EMPTYREC", 43},
    {u"RC_PASS3", 0},
    {u"PROPERTIES", 32},
}};

// The grid's code relies on three of these keys: RCC_CallProp locates the menu to pop up, and
// RCC_Play with its separator RC_CLLS0 is hidden for a call that has no message file.
constexpr std::array<MenuEntry, 13> CallsListMenu = {{
    {u"RCC_Play", 184, 27},
    {u"RC_CLLS0", 0},
    {u"RCC_CallProp", 650, 2},
    {u"RC_CLLS1", 0},
    {u"RCC_SaveMoveTo", 23, 6},
    {u"RCC_DelCall", 24},
    {u"RC_CLLS2", 0},
    {u"RCC_CreateEditContact", 461, 9},
    {u"RC_CLLS3", 0},
    {u"RCC_MarkAsUnread", 41, 0},
    {u"RCC_MarkAsRead", 40, 1},
    {u"RC_CLLS4", 0},
    {u"RCC_SaveToPC", 42, 5},
}};

// The View and Tools menus share their key; no command belongs to a top-level key.
constexpr std::array<MenuBlock, 9> Menus = {{
    {u"mnuFileTop", 21, true, FileMenu},
    {u"mnuEditTop", 35, true, EditMenu},
    {u"mnuViewTop", 50, true, ViewMenu},
    {u"mnuViewTop", 60, true, ToolsMenu},
    {u"mnuHelpTop", 75, true, HelpMenu},
    {u"mnuModemStatus", 75, false, LineStateMenu},
    {u"mnuSysTry", 75, false, TrayMenu},
    {u"FOLDER", 0, false, FolderMenu},
    {u"mnuCallslistRC", 75, false, CallsListMenu},
}};

// The tray menu's exit item is widened by blanks.
constexpr int TrayExitPadding = 22;

} // namespace

// Adds each top-level item under parent 0 and then its entries under the index that AddItem
// returned. The signal is connected and the readiness applied last, because ApplyCommandReadiness
// walks the items that exist by then.
void frmMain::BuildMenus() {
    m_cMenu = new cPopupMenu(this);
    for (const MenuBlock& block : Menus) {
        // A block with text 21 gets "&" plus the translated text 21; the block with text 0 shows
        // its bare key.
        const QString caption = block.text == 0 ? block.key.toString() : u'&' + sTrans(block.text);
        const int top = m_cMenu->AddItem(caption, 0, {}, block.key.toString());
        m_cMenu->SubMenu(top)->setObjectName(block.key.toString());
        for (const MenuEntry& entry : block.entries) {
            QString text = u"-"_s;
            // Text 0 keeps the "-" that makes a separator. Only entries of the menu bar get the
            // "&", so pop-up entries have no mnemonic.
            if (entry.text != 0)
                text = (block.onBar ? u"&"_s : QString()) + sTrans(entry.text);
            if (entry.key == u"stExit")
                text += QString(TrayExitPadding, u' ');
            const int item =
                m_cMenu->AddItem(text, top, ImageLists::vbalImageList2(entry.icon), entry.key.toString());
            m_cMenu->Action(item)->setObjectName(entry.key.toString());
        }
        // Hiding the holder keeps it off the menu bar, while its submenu can still be popped up or
        // hung on a button.
        if (!block.onBar)
            m_cMenu->SetVisible(top, false);
    }
    connect(m_cMenu, &cPopupMenu::Click, this, &frmMain::m_cMenu_Click);
    ApplyCommandReadiness();
}

namespace {

// The windows the main window's commands open; a command runs only while its window is there.
enum class Window {
    None,
    AnsweringMode,
    Events,
    Forward,
    Access,
    ContactList,
    Search,
    Properties,
    Journal,
    CallDetails,
    CallerContact,
    Translator,
    About,
};

// The switch has no default, so a compiler can warn about an enumerator that was added without a
// case. The final return treats a value outside the enum as a window that isn't there.
bool windowThere(const CommandWindows& windows, Window window) {
    switch (window) {
    case Window::None:
        return true;
    case Window::AnsweringMode:
        return bool(windows.answeringMode);
    case Window::Events:
        return bool(windows.events);
    case Window::Forward:
        return bool(windows.forward);
    case Window::Access:
        return bool(windows.access);
    case Window::ContactList:
        return bool(windows.contactList);
    case Window::Search:
        return bool(windows.search);
    case Window::Properties:
        return bool(windows.properties);
    case Window::Journal:
        return bool(windows.journal);
    case Window::CallDetails:
        return bool(windows.callDetails);
    case Window::CallerContact:
        return bool(windows.callerContact);
    case Window::Translator:
        return bool(windows.translator);
    case Window::About:
        return bool(windows.about);
    }
    return false;
}

// The window each button of the main toolbar opens: the line button and the dialer need none.
constexpr std::array<Window, 10> MainButtonWindows = {
    Window::None,   Window::None,        Window::AnsweringMode, Window::Events,     Window::Forward,
    Window::Access, Window::ContactList, Window::Search,        Window::Properties, Window::Journal,
};

} // namespace

struct frmMain::Command {
    QStringView key;
    // Null: the command comes with a window not built yet.
    void (*run)(frmMain&);
    // An entry that names no window is ready as soon as it has a function to run.
    Window window = Window::None;
};

namespace {

// The commands that reuse a button of the main toolbar (with the window it needs) or of the calls
// toolbar.
template <int Button> void mainButton(frmMain& main) {
    // Each button number yields its own plain function, which fits the run pointer just as the
    // captureless lambdas do: mainButton<7> calls MainToolbarCommand(7).
    main.MainToolbarCommand(Button);
}
template <int Button> void callsButton(frmMain& main) {
    // This way skips MainToolbarCommand and its readiness check, so an entry whose button opens a
    // window must name it in the table, as the two callsButton<3> entries do with CallDetails.
    main.tlbrCallsList_ButtonClick(Button);
}

} // namespace

// Searches the table from the start and returns a pointer into it, which stays valid because the
// table is static. Separators and top-level items have no entry and give null. The comparison
// respects case: "SEARCH" searches in the selected folder, while "Search" presses toolbar button
// 7.
const frmMain::Command* frmMain::FindCommand(QStringView key) {
    using Main = frmMain;
    // The size must follow the number of entries: too small doesn't compile, too large leaves
    // trailing entries with an empty key and a null run.
    static const std::array<Command, 55> Commands = {{
        {u"ON", [](Main& m) { m.SetLineState(0); }},
        {u"stOpenLine", [](Main& m) { m.SetLineState(0); }},
        {u"OFF",
         [](Main& m) {
             m.SetLineState(1);
             // The subkey has to be set before the value is written, and it stays set afterwards,
             // so other users of m_settings must choose their own first.
             m.m_settings.Subkey = u"Properties\\TabLineStat"_s;
             m.m_settings.SetRegistryValue(u"cmbLineStat"_s, u"1"_s);
         }},
        {u"stCloseLine", [](Main& m) { m.SetLineState(1); }},
        {u"AUTO", [](Main& m) { m.SetLineState(2); }},
        // The folder commands act on the tree's selected node.
        {u"NewFolder", [](Main& m) { m.NewFolder(m.SelectedNode()); }},
        {u"NEW", [](Main& m) { m.NewFolder(m.SelectedNode()); }},
        {u"EditFolderName", [](Main& m) { m.EditFolderName(m.SelectedNode()); }},
        {u"EDIT", [](Main& m) { m.ShowFolderProperties(m.SelectedNode()); }},
        {u"PROPERTIES", [](Main& m) { m.ShowFolderProperties(m.SelectedNode()); }},
        {u"DelFolder", [](Main& m) { m.DeleteFolder(m.SelectedNode()); }},
        {u"DELETE", [](Main& m) { m.DeleteFolder(m.SelectedNode()); }},
        {u"SEARCH", [](Main& m) { m.SearchInFolder(); }, Window::Search},
        {u"EMPTYREC", [](Main& m) { m.EmptyRecycleFolder(); }},
        {u"Search", mainButton<7>, MainButtonWindows[7]},
        {u"Dialer", mainButton<1>, MainButtonWindows[1]},
        {u"LineCOntrol", [](Main& m) { m.DisplayCallControl(false); }},
        {u"Hide", [](Main& m) { m.close(); }},
        {u"Exit", [](Main& m) { m.ExitCommand(); }},
        {u"stExit", [](Main& m) { m.ExitCommand(); }},
        {u"stShow", [](Main& m) { m.ShowMainWindow(); }},
        {u"Last", [](Main& m) { m.vbalTreeView1_NodeClick(mdlTree::nodLast); }},
        {u"\\Data\\Log\\", [](Main& m) { m.vbalTreeView1_NodeClick(mdlTree::nodDiary); }},
        {u"\\Data\\Saved\\", [](Main& m) { m.vbalTreeView1_NodeClick(mdlTree::nodSaved); }},
        {u"\\Data\\Recycle\\", [](Main& m) { m.vbalTreeView1_NodeClick(mdlTree::nodRecycle); }},
        {u"BackMsg", callsButton<0>},
        {u"NextMsg", callsButton<1>},
        {u"Edit", callsButton<3>, Window::CallDetails},
        {u"RCC_CallProp", callsButton<3>, Window::CallDetails},
        {u"Save", callsButton<4>},
        {u"RCC_SaveMoveTo", callsButton<4>},
        {u"Delete", callsButton<5>},
        {u"RCC_DelCall", callsButton<5>},
        {u"RCC_MarkAsUnread", callsButton<7>},
        {u"RCC_MarkAsRead", callsButton<8>},
        {u"SaveToPC", callsButton<10>},
        {u"RCC_SaveToPC", callsButton<10>},
        {u"RCC_Play", [](Main& m) { m.PlayerCommand(0); }},
        {u"RCC_CreateEditContact", [](Main& m) { m.CallerContact(); }, Window::CallerContact},
        {u"AnsweringMode", mainButton<2>, MainButtonWindows[2]},
        {u"srAnsweringMode", mainButton<2>, MainButtonWindows[2]},
        {u"Events", mainButton<3>, MainButtonWindows[3]},
        {u"Notice", mainButton<4>, MainButtonWindows[4]},
        {u"Access", mainButton<5>, MainButtonWindows[5]},
        {u"Contacts", mainButton<6>, MainButtonWindows[6]},
        {u"srContacts", mainButton<6>, MainButtonWindows[6]},
        {u"Properties", mainButton<8>, MainButtonWindows[8]},
        {u"stProporties", mainButton<8>, MainButtonWindows[8]},
        {u"Journal", mainButton<9>, MainButtonWindows[9]},
        {u"Translation", [](Main& m) { m.m_forms.Windows().translator(); }, Window::Translator},
        {u"mnuHelp(0)", [](Main&) { browser().openHelp(HelpContents.toString()); }},
        {u"support", [](Main&) { browser().openHelp(HelpSupport.toString()); }},
        {u"mnuHelp(1)", [](Main&) { browser().openAddress(ProductAddresses::ProductHomePage()); }},
        {u"ChkForNewVer",
         [](Main&) { browser().openAddress(ProductAddresses::NewVersionPage(mdlMain::sVersion)); }},
        {u"mnuHelp(3)", [](Main& m) { m.m_forms.Windows().about(); }, Window::About},
    }};
    const auto found = std::find_if(Commands.begin(), Commands.end(),
                                    [key](const Command& command) { return command.key == key; });
    return found == Commands.end() ? nullptr : &*found;
}

bool frmMain::CommandReady(const Command& command) const {
    return command.run && windowThere(m_forms.Windows(), command.window);
}

// The range is tested before the index is cast to unsigned: -1 and 10 are refused, and 0 to 9 go
// on to the window check.
bool frmMain::MainButtonReady(int nButton) const {
    return nButton >= 0 && nButton < int(MainButtonWindows.size()) &&
           windowThere(m_forms.Windows(), MainButtonWindows[std::size_t(nButton)]);
}

// Items count from 1, since 0 means "not found" in IndexForKey. This pass only disables; items
// without a command, such as separators, keep their state.
void frmMain::ApplyCommandReadiness() {
    for (int item = 1; item <= m_cMenu->Count(); ++item) {
        const Command* command = FindCommand(m_cMenu->ItemKey(item));
        if (command && !CommandReady(*command))
            m_cMenu->SetEnabled(item, false);
    }
}

// A request to enable can't override readiness: "Edit" with true stays grey while the call details
// window is absent. An unknown key, or a call before the menus are built, does nothing.
void frmMain::EnableItem(QStringView key, bool bEnabled) {
    const int item = m_cMenu ? m_cMenu->IndexForKey(key) : 0;
    if (item == 0)
        return;
    const Command* command = FindCommand(key);
    m_cMenu->SetEnabled(item, bEnabled && (!command || CommandReady(*command)));
}

void frmMain::CheckItem(QStringView key, bool bChecked) {
    if (const int item = m_cMenu ? m_cMenu->IndexForKey(key) : 0)
        m_cMenu->SetChecked(item, bChecked);
}

// Readiness is asked again at the click, because the item's look was settled earlier and the
// windows are looked up afresh each time.
void frmMain::m_cMenu_Click(int ItemNumber) {
    if (!m_cMenu)
        return;
    const Command* command = FindCommand(m_cMenu->ItemKey(ItemNumber));
    if (command && CommandReady(*command))
        command->run(*this);
}

void frmMain::MakeEditMenuEna(bool bEna) {
    for (const QStringView key : {u"BackMsg", u"NextMsg", u"Edit", u"Save", u"Delete", u"SaveToPC"})
        EnableItem(key, bEna);
}

// State 0 opens the line, 1 closes it and 2 hands it to the timetable. Only state 2 passes the on
// and off times; the others send empty strings. Without a frmProc the request is dropped.
void frmMain::SetLineState(int nLineState) {
    frmProc* proc = m_forms.Proc();
    if (!proc)
        return;
    if (nLineState == 2)
        mdlModemState::SetLineState(*proc, 2, mdlModemState::sTimeOn, mdlModemState::sTimeOff);
    else
        mdlModemState::SetLineState(*proc, nLineState, QString(), QString());
}

void frmMain::ExitCommand() {
    // The notice's value is read with an empty subkey, so whatever an earlier command left there
    // has to be cleared first.
    m_settings.Subkey.clear();
    // A value never written reads as empty and counts like "0": the notice is shown. Any other
    // text suppresses it.
    const QString shown = m_settings.GetRegistryValue(u"ServiceMSG"_s).toString();
    // A line service that runs as a system service goes on answering after the exit: the user is told
    // so until he asks not to be.
    if (NTServiceControl::bRunAsProc && (shown.isEmpty() || shown == u"0")) {
        frmInfo notice(this);
        notice.chkDontShowAgain->setVisible(true);
        notice.lblTitle->setText(sTrans(14));
        notice.txtDetails->setPlainText(mdlFunctions::FillPlaceholder(sTrans(430), mdlFunctions::sAppName));
        notice.sReg = u"ServiceMSG"_s;
        // The notice is modal, so ExitApp below waits until the user has closed it.
        notice.exec();
    }
    ExitApp();
}

// User and date folders are searched by their key, passed as both arguments; other nodes pass an
// empty key and their displayed text. Without a current node nothing opens.
void frmMain::SearchInFolder() {
    const QStandardItem* node = m_tree.itemFromIndex(m_ui->vbalTreeView1->currentIndex());
    if (!node || !m_forms.Windows().search)
        return;
    const int kind = FolderTreeModel::kindOf(node);
    if (kind == mdlTree::UserFolderKind || kind == mdlTree::DateFolderKind) {
        const QString key = node->data(FolderTreeModel::KeyRole).toString();
        m_forms.Windows().search(key, key);
    } else {
        m_forms.Windows().search(QString(), node->text());
    }
}

void frmMain::EmptyRecycleFolder() {
    // Files are removed only when the message returns 6; any other answer leaves the folder as it
    // was.
    if (mdlFunctions::ShowMessage(sTrans(31), true) == 6)
        mdlCallsList::EmptyFolderFiles(common::RecycleFolderKey.toString(), *this);
}

// Passes on the name and number of the grid's current row, and does nothing when the grid is empty
// or has no current row.
void frmMain::CallerContact() {
    const int row = currentRow();
    if (m_grid.rowCount() == 0 || row < 0 || !m_forms.Windows().callerContact)
        return;
    m_forms.Windows().callerContact(m_grid.cellText(row, CallsGridModel::CallerNameColumn),
                                    m_grid.cellText(row, CallsGridModel::CallerNumberColumn));
}

// The check is needed here because LineButton also comes this way, and button 0 counts as ready
// without any window.
void frmMain::ShowPropertiesPage(const QString& sPage) {
    if (m_forms.Windows().properties)
        m_forms.Windows().properties(sPage);
}

// The grid's double click calls this directly, without going through CommandReady, so the window
// is checked here as well.
void frmMain::OpenCallDetails(const QString& sNodeText) {
    if (m_forms.Windows().callDetails)
        m_forms.Windows().callDetails(*this, sNodeText);
}

// In manual mode a reported line mode of 0 asks for state 1, and any other mode asks for 0. In
// automatic mode the line isn't touched and page "3" of the properties opens instead.
void frmMain::LineButton() {
    // Manual mode toggles the line as last reported; the button changes only when the report comes.
    if (!mdlModemState::bAutoMode)
        SetLineState(mdlModemState::nLineMode == 0 ? 1 : 0);
    else
        ShowPropertiesPage(u"3"_s);
}

// Runs a toolbar button by its number, for the toolbar and the menus alike. The check at the top
// covers the window calls below, which test nothing themselves; a new button needs both a case
// here and an entry in MainButtonWindows.
void frmMain::MainToolbarCommand(int nButton) {
    if (!MainButtonReady(nButton))
        return;
    const CommandWindows& windows = m_forms.Windows();
    switch (nButton) {
    case 0:
        LineButton();
        break;
    case 1:
        // The dialer has no entry in the window table, so its absence is caught here.
        if (CallControls* dialer = Calls())
            dialer->ShowDialer(std::nullopt);
        break;
    case 2:
        windows.answeringMode();
        break;
    case 3:
        windows.events();
        break;
    case 4:
        windows.forward();
        break;
    case 5:
        windows.access();
        break;
    case 6:
        windows.contactList();
        break;
    case 7:
        windows.search(QString(), QString());
        break;
    case 8:
        ShowPropertiesPage(u"1"_s);
        break;
    // The braces end the hourglass's life with this case, and they let the switch jump past its
    // initialisation to default.
    case 9: {
        const WaitCursor hourglass;
        windows.journal();
        break;
    }
    default:
        break;
    }
}

void frmMain::BuildLineButton() {
    // The line button drops the line-state menu from its arrow.
    QToolBar* main = m_ui->cToolbar1;
    const QList<QAction*> buttons = main->actions();
    // The line button is the action whose data is 0. An action without data also converts to 0, so
    // the line button must come before any such action, since the first match wins.
    const auto line = std::find_if(buttons.begin(), buttons.end(),
                                   [](const QAction* button) { return button->data().toInt() == 0; });
    auto* button = line == buttons.end() ? nullptr : qobject_cast<QToolButton*>(main->widgetForAction(*line));
    if (!button)
        return;
    // The menu that holds the "ON" item is the line-state menu. m_cMenu is used unchecked, so
    // BuildMenus must have run.
    button->setMenu(m_cMenu->MenuHolding(m_cMenu->IndexForKey(u"ON")));
    // In this mode only the arrow opens the menu; a click on the button itself still triggers its
    // action.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    makeSplitButtonAccessible(*button);
}

} // namespace gui
