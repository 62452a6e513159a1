#include "frmMain.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>

#include "CallsGridView.h"
#include "DragPictures.h"
#include "FolderDrop.h"
#include "FolderKey.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "ui_frmMain.h"

// Dragging the calls grid's selected calls onto a folder of the folder tree: the start in the grid,
// the picture on the way, and the drop.
namespace gui {

namespace {

// The press point's square, in twips: a pointer still inside it has not moved away yet.
constexpr int StillTwips = 600;
// A pointer this near the grid's edge beside the tree is on its way to the tree.
constexpr int TowardTreeTwips = 1600;

} // namespace

int frmMain::ShownFolderKind() const {
    if (mdlMain::sCurFolderKey == common::LastFolderKey)
        return mdlTree::LastKind;
    const QStandardItem* shown = m_tree.NodeOfKey(mdlMain::sCurFolderKey);
    return shown ? FolderTreeModel::kindOf(shown) : int(mdlTree::DateFolderKind);
}

void frmMain::vbalGrid1_MouseMove(Qt::MouseButtons buttons, const QPoint& position) {
    if (m_dragging || SelectedRows().isEmpty() || buttons != Qt::LeftButton)
        return;
    // Measured from the grid's edge beside the tree, its right edge when the window reads right to left.
    const QWidget* grid = m_ui->vbalGrid1->viewport();
    const int x = (grid->isRightToLeft() ? grid->width() - 1 - position.x() : position.x()) * TwipsPerPixel;
    const int y = position.y() * TwipsPerPixel;
    if (CurMoveX == 0) {
        CurMoveX = x;
        CurMoveY = y;
        return;
    }
    if (x + StillTwips >= CurMoveX && x - StillTwips <= CurMoveX && y + StillTwips >= CurMoveY &&
        y - StillTwips <= CurMoveY)
        return;
    // Elsewhere the press point stays, so the drag starts once the pointer heads for the tree.
    if (x < TowardTreeTwips && y > 0) {
        lDragSourceKind = ShownFolderKind();
        CurMoveX = 0;
        StartDrag();
    }
}

void frmMain::StartDrag() {
    // The calls are taken now: a grid filled again on the way (a call ended) does not change them.
    m_dragCalls = mdlCallsList::SelectedCalls(m_grid, SelectedRows());
    m_dragging = true;
    QGuiApplication::setOverrideCursor(DragPictures::picDragNo());
}

void frmMain::EndDrag() {
    if (m_dragging)
        QGuiApplication::restoreOverrideCursor();
    m_dragging = false;
    m_dragCalls.clear();
    m_tree.setDropTarget(nullptr);
}

void frmMain::CancelDrag() {
    EndDrag();
}

QStandardItem* frmMain::NodeAtDropPoint(int y) const {
    const QTreeView* tree = m_ui->vbalTreeView1;
    // The whole width of a row counts: the point is taken in the column, on the side it starts.
    const int x = tree->isRightToLeft() ? tree->viewport()->width() - 1 : 0;
    const int above = (y * TwipsPerPixel - DragPictures::TipAboveHotSpotTwips) / TwipsPerPixel;
    return above < 0 ? nullptr : m_tree.itemFromIndex(tree->indexAt(QPoint(x, above)));
}

void frmMain::vbalTreeView1_DragOver(int y) {
    QStandardItem* node = NodeAtDropPoint(y);
    const bool taken = node && FolderDrop::TakesDrop(FolderTreeModel::kindOf(node));
    if (m_dragging)
        QGuiApplication::changeOverrideCursor(taken ? DragPictures::PicDrag() : DragPictures::picDragNo());
    m_tree.setDropTarget(taken ? node : nullptr);
    // Held over a folder, the calls open it, to reach the folders in it.
    if (taken)
        m_ui->vbalTreeView1->expand(node->index());
}

void frmMain::vbalTreeView1_DragDrop(int y) {
    QStandardItem* node = NodeAtDropPoint(y);
    const QList<CallRow> calls = m_dragCalls;
    EndDrag();
    if (!node || !FolderDrop::TakesDrop(FolderTreeModel::kindOf(node)) || calls.isEmpty())
        return;
    // The grid keeps showing its folder, less the calls that left it once they are filed; the window
    // answers meanwhile, as for a delete.
    if (FolderDrop::Drop(m_background, calls, lDragSourceKind,
                         node->data(FolderTreeModel::KeyRole).toString(),
                         mdlFunctions::bDelFromDiaryWhenDelLast) &&
        m_background.running())
        m_ui->vbalGrid1->setCursor(Qt::BusyCursor);
}

void frmMain::vbalGrid1_DragOver() {
    m_tree.setDropTarget(nullptr);
    if (m_dragging)
        QGuiApplication::changeOverrideCursor(DragPictures::picDragNo());
}

void frmMain::vbalGrid1_DragDrop() {
    CurMoveX = 0;
    EndDrag();
}

void frmMain::DragMove(const QPoint& screenPoint, Qt::MouseButtons buttons) {
    // The button was let go where this window did not see it.
    if (!(buttons & Qt::LeftButton)) {
        EndDrag();
        return;
    }
    const QWidget* tree = m_ui->vbalTreeView1->viewport();
    const QPoint onTree = tree->mapFromGlobal(screenPoint);
    if (tree->rect().contains(onTree)) {
        vbalTreeView1_DragOver(onTree.y());
        return;
    }
    vbalGrid1_DragOver();
}

void frmMain::FinishDrag(const QPoint& screenPoint) {
    const QWidget* tree = m_ui->vbalTreeView1->viewport();
    const QWidget* grid = m_ui->vbalGrid1->viewport();
    const QPoint onTree = tree->mapFromGlobal(screenPoint);
    if (tree->rect().contains(onTree))
        vbalTreeView1_DragDrop(onTree.y());
    else if (grid->rect().contains(grid->mapFromGlobal(screenPoint)))
        vbalGrid1_DragDrop();
    else
        EndDrag();
}

void frmMain::changeEvent(QEvent* event) {
    // Another window taken to the front ends a drag the pointer can no longer finish here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_dragging)
        EndDrag();
    QMainWindow::changeEvent(event);
}

} // namespace gui
