#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include "CallsGrid.h"
#include "CallsInBackground.h"
#include "CallsGridModel.h"
#include "FolderTreeModel.h"
#include "MainWindowLink.h"
#include "RegistryRoutines.h"
#include "SysTray.h"
#include "Tapi.h"
#include "Twips.h"
#include "WavePlayer.h"
#include "mdlTree.h"

class QLabel;
class QMouseEvent;
class QProgressBar;
class QStandardItem;

namespace Ui {
class frmMain;
}

namespace gui {

class CallControls;
class Forms;
class cPopupMenu;
class frmDater;
class frmDirProperties;

// The main window: the desktop program's one visible frame and the owner of its life. Its load builds
// the frame, reads the cached settings, loads the worker windows and puts itself where it was; closing
// it only hides it, and ExitApp shuts the program down in order with the layout saved. It owns the
// tray icon, which blinks after calls until the user looks.
class frmMain final : public QMainWindow, private CallsGrid, private MainWindowLink {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    // The status bar's panels, numbered from 1 as every writer addresses them.
    static constexpr int PanelCount = 5;
    static constexpr int ClockPanel = 3;
    static constexpr int CountPanel = 4;
    static constexpr int LinePanel = 5;
    explicit frmMain(Forms& forms);
    ~frmMain() override;

    // The window's load; it leaves the window unshown. The two steps it takes, for a start that draws
    // the window before the worker windows are made and the helper programs started: the window's own
    // controls filled from the settings, then the worker windows.
    void Load();
    void LoadWindow();
    void LoadWorkerWindows();
    bool IsLoaded() const { return m_loaded; }

    // Sets the exit flag and unloads the window: the program shuts down.
    void ExitApp() override;
    // Takes the window off the screen into the tray, as its close box does; on a desktop without a
    // notification area to bring it back from, it is minimised instead.
    void HideToTray();
    // The shut-down has run.
    bool IsUnloaded() const { return m_unloaded; }
    // Calls are being deleted or moved in the background; the grid follows when they are done.
    bool HandlingCalls() const { return m_background.running(); }
    // The runner of those deletes and moves, for the windows that start them on calls of a grid.
    CallsInBackground& BackgroundCalls() { return m_background; }

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);

    // A tray balloon with the information icon for 30 seconds.
    void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) override;
    // Shows the call controller; with bClose unloads it.
    void DisplayCallControl(bool bClose) override;

    // The folder tree: built once by the load; a folder opened by its node, as a click on it does.
    void BuildFolderTree();
    void vbalTreeView1_NodeClick(QStandardItem* node);
    // The first character of the key as a number when it is "1" to "4", else 0.
    static qint16 LegalKey(const QString& sKey);
    // The first character of the key of the folder last opened.
    QString SelectedTreeIndex;

    // The calendar the diary opens; null while it is closed.
    frmDater* Dater() const;

    // The folder commands, each on a node of the folder tree (the menus and the folder toolbar give it
    // the selected node): a new folder below it, named in place; the in-place rename of a user folder;
    // the properties dialog; the deletion of a user folder or of a year, month or day folder.
    void NewFolder(QStandardItem* parent);
    void EditFolderName(QStandardItem* node);
    void ShowFolderProperties(QStandardItem* node);
    void DeleteFolder(QStandardItem* node);
    // The folder toolbar's buttons: 0 new folder, 1 properties, 2 delete.
    void cToolbarTreeView_ButtonClick(int lButton);
    // The in-place edit of a node's name ended with NewString: the folder is renamed, or the message
    // tells why not and the edit opens again (Cancel) for a name that cannot be taken.
    void vbalTreeView1_AfterLabelEdit(QStandardItem* node, const QString& NewString, bool& Cancel);
    // Renames a user folder everywhere: on disk, in the tree, in the grid's rows, as the shown folder
    // and in the recent calls. The name is taken as mdlTree::TypedName makes it.
    mdlTree::RenameResult RenameFolder(QStandardItem* node, const QString& sTyped);
    // A right click on a node: opens its folder and shows the folder menu at the point of the screen.
    void vbalTreeView1_NodeRightClick(QStandardItem* node, const QPoint& screenPoint);

    // Dragging the grid's selected calls onto a folder of the tree. The press point, in twips from the
    // grid's edge beside the tree (CurMoveX 0: none), and the kind of the folder the grid showed when
    // the drag began (9: the recent calls).
    qint32 CurMoveX = 0;
    qint32 CurMoveY = 0;
    qint32 lDragSourceKind = -1;
    // The pointer moved over the grid (pixels of its viewport) with those buttons held: far enough
    // from the press point toward the tree, the selected calls are dragged.
    void vbalGrid1_MouseMove(Qt::MouseButtons buttons, const QPoint& position);
    bool IsDragging() const { return m_dragging; }
    // The dragged calls over the tree, and dropped there, at a height in pixels of its viewport: the
    // folder 160 twips higher, under the tip of the drag picture, takes them when it is a user folder,
    // the saved folders or the recycle folder.
    void vbalTreeView1_DragOver(int y);
    void vbalTreeView1_DragDrop(int y);
    // Over the grid itself they have nowhere to go; dropped there, they stay.
    void vbalGrid1_DragOver();
    void vbalGrid1_DragDrop();
    // The drag ends without a drop.
    void CancelDrag();

    // The calls grid with what the calls operations drive here, for the windows that work on calls
    // beside it (the search results act on the folder tree and the progress bar).
    CallsGrid& CallsList() { return *this; }

    // Fills the calls grid from the folder at sPath: the program folder followed by its FolderKey.
    void CreateCallsList(const QString& sPath);
    // Reads the shown folder again, as opening it does; after a call, also the unread counts of the
    // shown folder, the recent calls and today.
    void ReloadShownFolder() override;
    void RefreshAfterCall() override;

    // The commands on the calls of the grid, by the calls toolbar's button number: 0 previous, 1 next,
    // 3 details, 4 copy or move, 5 delete, 7 unread, 8 read, 10 save to the computer, 12 call back.
    void tlbrCallsList_ButtonClick(int lButton);

    // The menu bar's menus and the pop-up menus (line state, tray, folder, calls list) in one object,
    // built once by the load; items are found by their keys.
    void BuildMenus();
    cPopupMenu& Menu() const { return *m_cMenu; }
    // Runs the command of the item with that number, as choosing it does; an item without a command
    // (a menu, a separator) and a number of no item do nothing.
    void m_cMenu_Click(int ItemNumber);
    // The enabled flag or the check mark of the item with that key, as the other parts set them. An
    // item whose command waits for its window stays disabled whatever it is given.
    void EnableItem(QStringView key, bool bEnabled);
    void CheckItem(QStringView key, bool bChecked);
    // The line control the desktop program lists the line devices with.
    EzTapi::Tapi& LineControl() { return Tapi1; }

    // The main toolbar's commands by button number: 0 the line, 1 the dialer, then Answering Mode,
    // Events, Forward Call, Remote Access, contacts, search, Properties and the journal. A button runs
    // only while the window it opens is there (CommandWindows).
    void MainToolbarCommand(int nButton);
    bool MainButtonReady(int nButton) const;

    // Sorts the calls grid by a column numbered from 1 (5, the date, by its date and time), the order
    // turned over at each call; the sorted column's header shows its arrow.
    void SortCallsGrid(int lColumn);

    // The player: 0 plays the current row's message, 1 stops.
    void PlayerCommand(int button);
    // Plays a wave file; 0 when it started (or starts once the message playing has stopped), else the
    // wave component's error code.
    qint32 PlayMessageFile(const QString& sPath);

signals:
    // The shut-down has run: the program ends.
    void Unloaded();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the calls operations drive in the window.
    void showProgress(int maximum) override;
    void setProgress(int value) override;
    void hideProgress() override;
    void setItemCount(int rows) override;
    void setNoItemsVisible(bool visible) override;
    void MakeEditMenuEna(bool bEna) override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void refreshFolderCaption(const QString& folderKey) override;
    QDate today() const override;
    void showSelectedFolderAgain() override;
    void reportNotMoved(int calls) override;
    // The grid as the Call Details window works on it.
    CallsGridModel& Rows() override { return m_grid; }
    QString ShownFolderKey() const override;
    FolderTreeModel& FolderTree() override { return m_tree; }

    // What the service manager drives here.
    void SetLinePanelText(const QString& text) override;
    void SetLineButton(const QString& caption, int image) override;
    void SetLineChecks(bool bLineOn) override;
    frmSysTray& SysTray() override;
    void StartBlink() override;
    void ShowMainWindow() override;
    void ShowDiaryFolders(bool bShow) override;

    // The tray icon's clicks and blinking.
    void m_frmSysTray_SysTrayMouseDown(int eButton);
    void m_frmSysTray_BalloonClicked();
    void tmrBlink_Timer();
    void StopBlink();

    // The folder tree's commands, its in-place edit and its menu; the drag of calls onto it.
    void ConnectFolders();
    void StartLabelEdit(QStandardItem* node);
    QStandardItem* SelectedNode() const;
    // The kind of the folder the grid shows: a day the calendar picked without a node is a day folder.
    int ShownFolderKind() const;
    QStandardItem* NodeAtDropPoint(int y) const;
    void StartDrag();
    void EndDrag();
    // The pointer at a point of the screen while the calls are dragged, and released there.
    void DragMove(const QPoint& screenPoint, Qt::MouseButtons buttons);
    void FinishDrag(const QPoint& screenPoint);

    void BuildToolbars();
    void BuildLineButton();
    void ConnectCommands();
    // The commands by menu key, and whether a key's command can run (its window is there).
    struct Command;
    static const Command* FindCommand(QStringView key);
    bool CommandReady(const Command& command) const;
    void ApplyCommandReadiness();
    // The menu commands that are more than one call.
    void SetLineState(int nLineState);
    void ExitCommand();
    void SearchInFolder();
    void EmptyRecycleFolder();
    void CallerContact();
    void LineButton();
    void ShowPropertiesPage(const QString& sPage);
    void OpenCallDetails(const QString& sNodeText);

    // The calls grid's answers to the mouse and the keyboard.
    void ConnectGrid();
    // The grid's mouse and key events; true when one is taken from the grid.
    bool GridEvent(QObject* watched, QEvent* event);
    void vbalGrid1_MouseDown();
    void vbalGrid1_MouseUp(Qt::MouseButton button, const QPoint& position);
    void vbalGrid1_DblClick();
    // "p" plays, "s" stops; true when the key was one of them.
    bool vbalGrid1_KeyPress(const QString& text);
    // The play item of the calls-list menu shows only for a call that has a message.
    void ShowPlayItem(int row);
    void ToggleFlag(int row);
    void SetCallsHeaders();
    // While a bulk operation shows the progress bar, no command, no folder and no play starts.
    bool Busy() const;
    QList<int> SelectedRows() const;
    // Deletes the selected calls as the shown folder's kind says.
    void DeleteSelectedCalls();
    void CallsHandled();
    void SetReadMarks(bool bRead);
    void SaveToComputer();
    void CallBack();
    // The call controller and the dialer, once the service manager has them.
    CallControls* Calls() const;

    // The player's parts.
    struct PendingPlay {
        QString path;
        std::optional<CallRow> call;
    };
    QString WaveFileOfRow(int row) const;
    // Plays the row's message; a failure goes to the journal.
    void PlayRow(int row);
    qint32 StartPlaying(const QString& sPath, const std::optional<CallRow>& call);
    void StopPlaying();
    void StartPendingPlay();
    void MarkPlayedRead(const CallRow& call);
    void Wave1_PlayDone();
    void tmSlider_Timer();
    void cSlider1_MouseDown();
    void cSlider1_Changed();
    void cSlider1_MouseUp();
    void cSlider1_LineMouseUp();
    void BuildStatusBar();
    void ApplyTexts();
    void RestoreTreeWidth();
    void RestoreWindowPlacement();
    void PlaceNoItemsNotice();
    void tmrStatus_Timer();
    void ShutDown();

    Forms& m_forms;
    std::unique_ptr<Ui::frmMain> m_ui;
    RegistryRoutines m_settings;
    FolderTreeModel m_tree;
    CallsGridModel m_grid{CallsGridModel::Layout::Main};
    // Deletes and moves of the grid's calls, carried out while the window goes on answering.
    CallsInBackground m_background{m_grid, *this};
    // The program was told to exit while calls were being deleted or moved: it does when they are.
    bool m_exitWhenDone = false;
    // The shown folder was to be read again meanwhile: it is when they are.
    bool m_reloadWhenDone = false;
    // Flags clicked meanwhile, by their cells: each is toggled when they are, unless its row went.
    QList<QPersistentModelIndex> m_flagsWhenDone;
    cPopupMenu* m_cMenu = nullptr;
    std::unique_ptr<frmSysTray> m_frmSysTray;
    std::unique_ptr<EzWave::WavePlayer> Wave1;
    QTimer tmSlider;
    // A play asked for while the last one was still stopping starts at its end, or after this wait.
    QTimer m_playWait;
    std::optional<PendingPlay> m_pendingPlay;
    // Lists the devices only: the line service it starts takes the simulated line at once.
    EzTapi::Tapi Tapi1{EzTapi::Tapi::Use::ListDevices};
    QTimer tmrStatus;
    QTimer tmrBlink;
    // The blink's phase: the icon is taken away on the next tick while false. It carries over from
    // one blinking to the next.
    bool m_blinkPhase = false;
    std::array<QLabel*, PanelCount> m_panels{};
    QProgressBar* vbalProgressBar1 = nullptr;
    bool bExit = false;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_shown = false;
    // The tree pane's width in pixels, as stored; the splitter takes it when the window first shows.
    int m_treeWidth = 0;
    QPointer<frmDater> m_dater;
    QPointer<frmDirProperties> m_properties;
    // The node whose name is being edited in place.
    QPersistentModelIndex m_editedNode;
    // The calls being dragged, taken when the drag began.
    bool m_dragging = false;
    QList<CallRow> m_dragCalls;
    // A press on a row of a selection of several: moving holds the selection for a drag.
    bool m_holdSelection = false;
};

} // namespace gui
