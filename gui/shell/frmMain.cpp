#include "frmMain.h"

#include <optional>

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QWindow>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "Forms.h"
#include "ImageLists.h"
#include "NTServiceControl.h"
#include "ProgramIcon.h"
#include "RegionalFormat.h"
#include "WaveFormats.h"
#include "cPopupMenu.h"
#include "frmDater.h"
#include "frmProc.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlModemState.h"
#include "mdlTrans.h"
#include "mdlTree.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// The placement of a first start, centred on the screen.
constexpr int DefaultWidthTwips = 12870;
constexpr int DefaultHeightTwips = 7290;
constexpr int TreeWidthForNegative = 300;
// A first start's tree: wide enough for its captions and their unread counts.
constexpr int TreeWidthFirstStart = 2700;

// A stored whole number; nothing when the value is missing, empty or not a number.
std::optional<int> storedNumber(const RegistryRoutines& settings, const QString& name) {
    bool ok = false;
    const int value = settings.GetRegistryValue(name).toString().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

frmMain::frmMain(Forms& forms)
    : m_forms(forms), m_ui(std::make_unique<Ui::frmMain>()), Wave1(forms.parts().makeWave()) {
    m_ui->setupUi(this);
    m_ui->vbalTreeView1->setModel(&m_tree);
    m_ui->vbalGrid1->setModel(&m_grid);
    m_tree.setImageList(ImageLists::imgTree());
    m_grid.setImageList(ImageLists::imgCallType());
    // A caption wider than the pane scrolls rather than losing its unread count.
    m_ui->vbalTreeView1->header()->setStretchLastSection(false);
    m_ui->vbalTreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setWindowIcon(programIcon());
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
    // A white notice over the empty grid.
    m_ui->picNoItems->setBackgroundRole(QPalette::Base);
    m_ui->picNoItems->hide();
    m_ui->PicCallsList->installEventFilter(this);
    tmrStatus.setInterval(1000);
    connect(&tmrStatus, &QTimer::timeout, this, &frmMain::tmrStatus_Timer);
    tmrBlink.setParent(this);
    tmrBlink.setObjectName(u"tmrBlink"_s);
    tmrBlink.setInterval(700);
    connect(&tmrBlink, &QTimer::timeout, this, &frmMain::tmrBlink_Timer);
    ConnectCommands();
}

frmMain::~frmMain() {
    mdlTree::ClearNodes();
}

void frmMain::Load() {
    LoadWindow();
    LoadWorkerWindows();
}

void frmMain::LoadWindow() {
    m_loaded = true;
    const QDateTime now = m_forms.parts().now();
    mdlFunctions::sLastDate = common::shortDate(now.date());
    mdlFunctions::lCol = 1;
    m_settings.SetRegistryValue(u"bRun"_s, u"1"_s);
    setWindowTitle(mdlFunctions::sAppName);
    mdlFunctions::bLoading = true;
    mdlWaveFormats::InitWaveFormats();
    ApplyTexts();
    m_frmSysTray = m_forms.parts().makeSysTray();
    m_frmSysTray->setToolTip(mdlFunctions::sAppName);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayMouseDown, this, &frmMain::m_frmSysTray_SysTrayMouseDown);
    connect(m_frmSysTray.get(), &frmSysTray::SysTrayMouseUp, this, &frmMain::StopBlink);
    connect(m_frmSysTray.get(), &frmSysTray::BalloonClicked, this, &frmMain::m_frmSysTray_BalloonClicked);
    Wave1->Initialize();

    RegistryRoutines settings(u"Properties\\TabDevices"_s);
    mdlFunctions::lSoundDev =
        mdlFunctions::FindSoundDevice(EzWave::Wave(), settings.GetRegistryValue(u"cmbSoundDev"_s).toString());
    settings.Subkey = u"Properties\\TabLineStat"_s;
    mdlModemState::sTimeOn = settings.GetRegistryValue(u"txtTimeOn"_s).toString();
    mdlModemState::sTimeOff = settings.GetRegistryValue(u"txtTimeOff"_s).toString();
    settings.Subkey = u"Properties\\TabGeneral"_s;
    if (const std::optional<int> runAsService = storedNumber(settings, u"ChkRunAsProc"_s))
        NTServiceControl::bRunAsProc = *runAsService != 0;

    mdlFunctions::EnsureDateFolders(common::appPath() + common::LogFolderKey, now.date());
    BuildMenus();
    BuildToolbars();
    m_cMenu->FillMenuBar(*m_ui->tbrMenu);
    BuildLineButton();
    BuildFolderTree();
    SetCallsHeaders();
    BuildStatusBar();
    tmrStatus.start();
    // The clock shows from the first paint, not a second later.
    tmrStatus_Timer();
    mdlFunctions::ReadCachedSettings();
    mdlFunctions::ReadEventsSettings(mdlFunctions::EventsSettings::All);
    RestoreTreeWidth();

    m_settings.Subkey.clear();
    const QString storedColumn = m_settings.GetRegistryValue(u"lCol"_s).toString();
    if (storedColumn.isEmpty() || storedColumn == u"0")
        mdlFunctions::lCol = 5;
    else
        mdlFunctions::lCol = storedNumber(m_settings, u"lCol"_s).value_or(1);
    // The first sort turns the order over, so what is stored comes back: "DESC", or "" for any other
    // text.
    mdlFunctions::g_sColOrder =
        m_settings.GetRegistryValue(u"g_sColOrder"_s).toString() == u"DESC" ? QString() : u"DESC"_s;
    SortCallsGrid(mdlFunctions::lCol);

    // The program starts on the recent calls.
    vbalTreeView1_NodeClick(mdlTree::nodLast);
    RestoreWindowPlacement();
}

void frmMain::LoadWorkerWindows() {
    // Only the device list is wanted here, by the worker windows; the line service opens the line. Its
    // modems are looked for in the background from here, after the window is drawn.
    Tapi1.LineInitialize();
    m_forms.LoadWorkerWindows(*this);
    mdlFunctions::bLoading = false;
    m_frmSysTray->setToolTip(mdlFunctions::sAppName);
}

void frmMain::ApplyTexts() {
    m_ui->picNoItems->setText(sTrans(140));
    m_ui->vbalTreeView1->setAccessibleName(sTrans(141));
    m_ui->vbalGrid1->setAccessibleName(sTrans(120));
}

void frmMain::BuildToolbars() {
    using ImageLists::imgPlayer;
    using ImageLists::vbalImageList1;
    using ImageLists::vbalImageList2;
    // Each button carries its number; a button whose window is not built yet stays disabled.
    const auto addButton = [](QToolBar* toolbar, int number, const QIcon& icon, const QString& text,
                              bool enabled = false, const QKeySequence& shortcut = {}) {
        QAction* action = toolbar->addAction(icon, text);
        action->setData(number);
        action->setToolTip(
            shortcut.isEmpty() ? text : text + u" ("_s + shortcut.toString(QKeySequence::NativeText) + u')');
        action->setEnabled(enabled);
        action->setShortcut(shortcut);
    };

    QToolBar* main = m_ui->cToolbar1;
    const std::array<std::pair<int, QString>, 10> mainButtons = {{{1, sTrans(101)},
                                                                  {10, u"Dialer"_s},
                                                                  {2, sTrans(103)},
                                                                  {3, sTrans(104)},
                                                                  {4, sTrans(105)},
                                                                  {5, sTrans(106)},
                                                                  {6, sTrans(107)},
                                                                  {7, sTrans(110)},
                                                                  {8, sTrans(108)},
                                                                  {9, sTrans(109)}}};
    for (int button = 0; button < int(mainButtons.size()); ++button) {
        const auto& [image, caption] = mainButtons[static_cast<size_t>(button)];
        addButton(main, button, vbalImageList1(image), caption, MainButtonReady(button));
    }

    QToolBar* calls = m_ui->tlbrCallsList;
    addButton(calls, 0, vbalImageList2(8), sTrans(36), true, QKeySequence(Qt::ALT | Qt::Key_Up));
    addButton(calls, 1, vbalImageList2(7), sTrans(37), true, QKeySequence(Qt::ALT | Qt::Key_Down));
    calls->addSeparator();
    addButton(calls, 3, vbalImageList2(2), sTrans(650), bool(m_forms.Windows().callDetails));
    addButton(calls, 4, vbalImageList2(6), sTrans(23), true, QKeySequence(Qt::CTRL | Qt::Key_M));
    addButton(calls, 5, vbalImageList2(4), sTrans(24), true, QKeySequence(QKeySequence::Delete));
    calls->addSeparator();
    addButton(calls, 7, vbalImageList2(0), sTrans(41), true, QKeySequence(Qt::CTRL | Qt::Key_U));
    addButton(calls, 8, vbalImageList2(1), sTrans(40), true, QKeySequence(Qt::CTRL | Qt::Key_R));
    calls->addSeparator();
    addButton(calls, 10, vbalImageList2(5), sTrans(42), true, QKeySequence(QKeySequence::Save));
    calls->addSeparator();
    addButton(calls, 12, vbalImageList2(17), sTrans(363), true);

    addButton(m_ui->tlbrPlayButtons, 0, imgPlayer(0), sTrans(184), true, QKeySequence(Qt::CTRL | Qt::Key_P));
    addButton(m_ui->tlbrPlayButtons, 1, imgPlayer(1), sTrans(185), true,
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));

    // Each folder selected enables the buttons its kind takes.
    addButton(m_ui->cToolbarTreeView, 0, vbalImageList2(20), sTrans(25));
    addButton(m_ui->cToolbarTreeView, 1, vbalImageList2(21), sTrans(26));
    addButton(m_ui->cToolbarTreeView, 2, vbalImageList2(22), sTrans(27));
    // The calls' and the player's keys work wherever the focus is in the calls pane.
    for (QToolBar* toolbar : {calls, m_ui->tlbrPlayButtons}) {
        for (QAction* action : toolbar->actions())
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_ui->PicCallsList->addActions(toolbar->actions());
    }
    m_ui->cSlider1->setAccessibleName(sTrans(142));
}

void frmMain::RestoreTreeWidth() {
    m_settings.Subkey.clear();
    const QString stored = m_settings.GetRegistryValue(u"TreeWidth"_s).toString();
    int width = stored.isEmpty() ? TreeWidthFirstStart : storedNumber(m_settings, u"TreeWidth"_s).value_or(0);
    if (width < 0)
        width = TreeWidthForNegative;
    m_treeWidth = width / TwipsPerPixel;
}

void frmMain::RestoreWindowPlacement() {
    m_settings.Subkey.clear();
    const QSize defaultSize(DefaultWidthTwips / TwipsPerPixel, DefaultHeightTwips / TwipsPerPixel);
    QRect placement;
    Qt::WindowState state = Qt::WindowNoState;
    if (!m_settings.GetRegistryValue(u"lWidth"_s).toString().isEmpty()) {
        const std::optional<int> left = storedNumber(m_settings, u"lLeft"_s);
        const std::optional<int> top = storedNumber(m_settings, u"lTop"_s);
        const std::optional<int> width = storedNumber(m_settings, u"lWidth"_s);
        const std::optional<int> height = storedNumber(m_settings, u"lHeight"_s);
        if (left && top && width && height) {
            placement = QRect(*left / TwipsPerPixel, *top / TwipsPerPixel, *width / TwipsPerPixel,
                              *height / TwipsPerPixel);
        }
        if (storedNumber(m_settings, u"lState"_s).value_or(0) == 2)
            state = Qt::WindowMaximized;
    }
    // A placement with a missing part, no size, or a title bar on no screen (a screen that was
    // unplugged) would leave the window out of reach: the window opens centred instead.
    const QPoint titleBar = placement.topLeft() + QPoint(placement.width() / 2, 10);
    if (!placement.isValid() || !QGuiApplication::screenAt(titleBar)) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        placement = QRect(QPoint(), defaultSize);
        placement.moveCenter(screen.center());
    }
    move(placement.topLeft());
    resize(placement.size());
    setWindowState(state);
}

void frmMain::ExitApp() {
    bExit = true;
    close();
}

void frmMain::HideToTray() {
    if (!m_frmSysTray || m_frmSysTray->HasNotificationArea())
        hide();
    else
        showMinimized();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (!bExit) {
        HideToTray();
        mdlFunctions::lNewCallsCount = 0;
        event->ignore();
        return;
    }
    // Calls being deleted or moved are finished first; the program then exits.
    if (m_background.running()) {
        m_exitWhenDone = true;
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
}

void frmMain::showEvent(QShowEvent* event) {
    if (!m_shown) {
        // The splitter shares out whatever it is given by the sizes' weights, so the tree's width is
        // set once the splitter has its own.
        QSplitter* splitter = m_ui->splitter;
        splitter->setSizes({m_treeWidth, qMax(0, splitter->width() - m_treeWidth - splitter->handleWidth())});
        m_shown = true;
        // Each time the window is drawn anew (shown or uncovered) the user has looked.
        if (QWindow* window = windowHandle())
            window->installEventFilter(this);
    }
    QMainWindow::showEvent(event);
}

void frmMain::ShutDown() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    tmrStatus.stop();
    tmrBlink.stop();
    mdlFunctions::bAppExiting = true;
    EndDrag();
    // The calendar keeps its place for the next run.
    if (m_dater)
        m_dater->close();
    RegistryRoutines general(u"Properties\\TabGeneral"_s);
    // Only a recycle folder that has its record file is emptied.
    if (general.GetRegistryValue(u"ClearRecycleOnExit"_s).toString() == u"1" &&
        QFileInfo(common::dataFilePath(common::RecycleFolderKey)).isFile())
        mdlCallsList::EmptyFolderFiles(common::RecycleFolderKey.toString(), *this);
    if (!NTServiceControl::bRunAsProc) {
        // Sent without joining: a line service process the service manager started ends on it.
        if (frmProc* proc = m_forms.Proc(); proc && !proc->udiProc.Send(ChannelProtocol::UNLOAD.toString()))
            proc->EndStartedLineService();
    }
    m_settings.Subkey.clear();
    const int treeWidth = m_shown ? m_ui->splitter->sizes().value(0) : m_treeWidth;
    m_settings.SetRegistryValue(u"TreeWidth"_s, treeWidth * TwipsPerPixel);
    m_settings.SetRegistryValue(u"lCol"_s, mdlFunctions::lCol);
    m_settings.SetRegistryValue(u"g_sColOrder"_s, mdlFunctions::g_sColOrder);
    int state = 0;
    if (isMinimized()) {
        state = 1;
    } else if (isMaximized()) {
        state = 2;
    } else {
        m_settings.SetRegistryValue(u"lLeft"_s, x() * TwipsPerPixel);
        m_settings.SetRegistryValue(u"lTop"_s, y() * TwipsPerPixel);
        m_settings.SetRegistryValue(u"lWidth"_s, width() * TwipsPerPixel);
        m_settings.SetRegistryValue(u"lHeight"_s, height() * TwipsPerPixel);
    }
    m_settings.SetRegistryValue(u"lState"_s, state);
    Wave1->Terminate();
    m_frmSysTray.reset();
    m_forms.UnloadWorkerWindows();
    m_settings.SetRegistryValue(u"bRun"_s, u"0"_s);
    emit Unloaded();
}

} // namespace gui
