/*
 * Wires the main window's controls to their handlers and runs the commands on the grid's selected
 * or current calls. A toolbar click arrives as the number stored in its action and is dispatched
 * from there. Deletes and moves are handed to m_background, which can go on working after the
 * command returns; CallsHandled then does what had to wait for it. Busy is the gate between the
 * two: while it holds, a calls command only stops the player. The shown folder is read from
 * mdlMain::sCurFolderKey, and the folder captions are refreshed both after a command and after
 * background work.
 */
#include "frmMain.h"

#include <utility>

#include <QAction>
#include <QProgressBar>

#include "CallControls.h"
#include "CallExport.h"
#include "cSlider.h"
#include "FolderKey.h"
#include "Forms.h"
#include "frmProc.h"
#include "frmSaveTo.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTree.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The commands on the calls of the grid: the calls toolbar's buttons and the keys and menus that
// run them.
namespace gui {

// Needs the form's widgets and Wave1 to exist already, since their signals are connected here.
void frmMain::ConnectCommands() {
    ConnectGrid();
    connect(&m_background, &CallsInBackground::finished, this, &frmMain::CallsHandled);
    ConnectFolders();
    connect(m_ui->vbalTreeView1, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { vbalTreeView1_NodeClick(m_tree.itemFromIndex(index)); });
    // Enter opens the folder too, for the keyboard.
    connect(m_ui->vbalTreeView1, &QTreeView::activated, this,
            [this](const QModelIndex& index) { vbalTreeView1_NodeClick(m_tree.itemFromIndex(index)); });
    connect(m_ui->tlbrCallsList, &QToolBar::actionTriggered, this,
            [this](QAction* button) { tlbrCallsList_ButtonClick(button->data().toInt()); });
    connect(m_ui->cToolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* button) { MainToolbarCommand(button->data().toInt()); });
    connect(m_ui->tlbrPlayButtons, &QToolBar::actionTriggered, this,
            [this](QAction* button) { PlayerCommand(button->data().toInt()); });
    connect(Wave1.get(), &EzWave::WavePlayer::PlayDone, this, &frmMain::Wave1_PlayDone);
    tmSlider.setInterval(100);
    connect(&tmSlider, &QTimer::timeout, this, &frmMain::tmSlider_Timer);
    m_playWait.setSingleShot(true);
    m_playWait.setInterval(2000);
    connect(&m_playWait, &QTimer::timeout, this, &frmMain::StartPendingPlay);
    cSlider* slider = m_ui->cSlider1;
    // Set before the connections below, so this first value does not reach cSlider1_Changed.
    slider->setValue(0);
    connect(slider, &cSlider::MouseDown, this, &frmMain::cSlider1_MouseDown);
    connect(slider, &cSlider::Changed, this, &frmMain::cSlider1_Changed);
    connect(slider, &cSlider::MouseUp, this, &frmMain::cSlider1_MouseUp);
    connect(slider, &cSlider::LineMouseUp, this, &frmMain::cSlider1_LineMouseUp);
}

// Tests isHidden rather than isVisible: a bar that was shown still counts while the window itself
// is off the screen. Before the bar is made, only the background work counts.
bool frmMain::Busy() const {
    return m_background.running() || (vbalProgressBar1 && !vbalProgressBar1->isHidden());
}

QList<int> frmMain::SelectedRows() const {
    return m_ui->vbalGrid1->selectedRowNumbers();
}

void frmMain::tlbrCallsList_ButtonClick(int lButton) {
    // Whether a message was playing when the command came: previous and next play on.
    const bool wasPlaying = Wave1->IsPlaying() || m_pendingPlay;
    // Stops the player ahead of the Busy and empty-grid checks, so even a command refused there
    // silences the message.
    PlayerCommand(1);
    if (Busy() || m_grid.rowCount() == 0)
        return;
    const int row = currentRow();
    switch (lButton) {
    case 0:
    case 1: {
        const int target = lButton == 0 ? row - 1 : row + 1;
        // The ends do not wrap: with 5 rows, next on row 4 does nothing, as does previous on row
        // 0. At row -1, next goes to row 0.
        if ((lButton == 0 && row > 0) || (lButton == 1 && row < m_grid.rowCount() - 1)) {
            setCurrentRow(target);
            if (wasPlaying)
                PlayerCommand(0);
        }
        break;
    }
    case 3:
        OpenCallDetails(QString());
        break;
    case 4:
        if (row >= 0) {
            frmSaveTo dialog(m_tree, *this, m_background, this);
            dialog.SetGrid(m_grid, SelectedRows(), row, mdlMain::sCurFolderKey);
            dialog.exec();
            // The dialog may have started background work before it closed; the pointer then stays
            // busy until CallsHandled resets it.
            if (m_background.running())
                m_ui->vbalGrid1->setCursor(Qt::BusyCursor);
        }
        break;
    case 5:
        DeleteSelectedCalls();
        break;
    case 7:
    case 8:
        SetReadMarks(lButton == 8);
        break;
    case 10:
        SaveToComputer();
        break;
    case 12:
        CallBack();
        break;
    default:
        break;
    }
    // Either node can be null. When work is still running these captions are early, and
    // CallsHandled refreshes them again.
    for (const QStandardItem* node : {mdlTree::nodLast, mdlTree::nodToday}) {
        if (node)
            refreshFolderCaption(node->data(FolderTreeModel::KeyRole).toString());
    }
    refreshFolderCaption(mdlMain::sCurFolderKey);
}

void frmMain::DeleteSelectedCalls() {
    // The folder the grid shows decides, whatever the tree has selected meanwhile.
    const QString& shown = mdlMain::sCurFolderKey;
    const QList<int> rows = SelectedRows();
    bool started = false;
    if (common::sameFolderKey(shown, common::RecycleFolderKey)) {
        started = m_background.DeleteSelectedForGood(rows);
    } else if (shown == common::LastFolderKey && !mdlFunctions::bDelFromDiaryWhenDelLast) {
        // Finishes before returning, so started stays false and the pointer is left alone.
        mdlCallsList::RemoveSelectedFromLast(m_grid, rows, *this);
    } else {
        const int row = currentRow();
        // A row carries its own folder key, which can differ from the shown one in the recent
        // calls. The shown folder serves only when there is no current row.
        const QString source = row >= 0 ? m_grid.row(row).folderKey : shown;
        started = m_background.CopyOrMoveSelected(rows, source, common::RecycleFolderKey.toString(), false);
    }
    // The window answers meanwhile; its commands on calls wait (Busy) and the pointer says so.
    if (started)
        m_ui->vbalGrid1->setCursor(Qt::BusyCursor);
}

// A delete or move of calls is done, its rows gone from the grid.
void frmMain::CallsHandled() {
    m_ui->vbalGrid1->unsetCursor();
    // Flags come before the reload, because refilling the grid would invalidate their persistent
    // indexes. The list is emptied first, so a flag queued during the loop cannot alter the list
    // being walked.
    for (const QPersistentModelIndex& flag : std::exchange(m_flagsWhenDone, {})) {
        if (flag.isValid())
            ToggleFlag(flag.row());
    }
    // The exchange stands first in the condition, so the request is cleared even when a waiting
    // exit skips the reload.
    if (std::exchange(m_reloadWhenDone, false) && !m_exitWhenDone)
        ReloadShownFolder();
    for (const QStandardItem* node : {mdlTree::nodLast, mdlTree::nodToday}) {
        if (node)
            refreshFolderCaption(node->data(FolderTreeModel::KeyRole).toString());
    }
    refreshFolderCaption(mdlMain::sCurFolderKey);
    // Cleared before close() so that the close event finds no exit still waiting.
    if (std::exchange(m_exitWhenDone, false))
        close();
}

void frmMain::SetReadMarks(bool bRead) {
    const QList<int> rows = SelectedRows();
    // A single call shows no bar. For several, the visible bar makes Busy true until it is hidden
    // below.
    if (rows.size() > 1)
        showProgress(int(rows.size()));
    int done = 0;
    for (const int r : rows) {
        setProgress(++done);
        const CallRow& call = m_grid.row(r);
        // A row whose call is no longer where it was keeps its look.
        if (mdlCallsList::SetReadMark(call.index, call.folderKey, bRead ? u"1"_s : u"0"_s, call.identity()))
            m_grid.SetRowBold(r, !bRead);
    }
    setProgress(0);
    hideProgress();
}

// Exports the current row alone, however many rows are selected.
void frmMain::SaveToComputer() {
    const int row = currentRow();
    if (row < 0)
        return;
    setCurrentRow(row);
    ExportCall(m_grid.row(row), this);
}

void frmMain::CallBack() {
    CallControls* dialer = Calls();
    if (!dialer)
        return;
    // Without a current row the dialer keeps the number it has.
    const int row = currentRow();
    // A row with a blank number cell passes an empty string, which is not the same as passing
    // nullopt.
    dialer->ShowDialer(row >= 0 ? std::optional(m_grid.cellText(row, CallsGridModel::CallerNumberColumn))
                                : std::nullopt);
}

} // namespace gui
