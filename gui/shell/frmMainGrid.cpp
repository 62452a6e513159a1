#include "frmMain.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "CallsGridView.h"
#include "cPopupMenu.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "WaitCursor.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The calls grid's answers to the user: sorting by a header, the double click, the play and stop
// keys, the flag toggled by a click, marking read by a click and the calls-list menu.
namespace gui {

namespace {

// The header images of the sorted column, by the grid's sort order: 1 goes with "DESC", 2 with "".
constexpr int FirstOrderImage = 6;
constexpr int SecondOrderImage = 5;

} // namespace

void frmMain::ConnectGrid() {
    CallsGridView* grid = m_ui->vbalGrid1;
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { SortCallsGrid(section + 1); });
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
}

void frmMain::SortCallsGrid(int lColumn) {
    mdlFunctions::lCol = lColumn;
    const int column = lColumn - 1;
    // One order for the whole grid: a click on another column turns it over too.
    const bool first = mdlFunctions::g_sColOrder.isEmpty();
    mdlFunctions::g_sColOrder = first ? u"DESC"_s : QString();
    const Qt::SortOrder order = first ? Qt::AscendingOrder : Qt::DescendingOrder;
    const int arrow = first ? FirstOrderImage : SecondOrderImage;

    // The arrow goes to the clicked column when it has a header text, and leaves every other one.
    const bool titled = column >= 0 && column < m_grid.columnCount() &&
                        !m_grid.headerData(column, Qt::Horizontal).toString().isEmpty();
    for (int c = 0; c < m_grid.columnCount(); ++c) {
        if (c == column && titled)
            m_grid.setHeaderImage(c, arrow);
        else if (c != column &&
                 (m_grid.headerImage(c) == FirstOrderImage || m_grid.headerImage(c) == SecondOrderImage))
            m_grid.setHeaderImage(c, CallsGridModel::NoImage);
    }
    QHeaderView* header = m_ui->vbalGrid1->horizontalHeader();
    if (titled)
        header->setSortIndicator(column, order);
    else if (column >= 0 && column < m_grid.columnCount())
        header->setSortIndicator(-1, order);

    const WaitCursor hourglass;
    m_grid.sort(column == CallsGridModel::DateColumn ? CallsGridModel::SortDateColumn : column, order);
}

bool frmMain::GridEvent(QObject* watched, QEvent* event) {
    CallsGridView* grid = m_ui->vbalGrid1;
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_dragging && key->key() == Qt::Key_Escape) {
            CancelDrag();
            return true;
        }
        return vbalGrid1_KeyPress(key->text());
    }
    if (watched != grid->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        CancelDrag();
        vbalGrid1_MouseDown();
        // A press on a row of a selection of several keeps the selection for a drag.
        const QModelIndex pressed = grid->indexAt(mouse->position().toPoint());
        m_holdSelection = mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier &&
                          pressed.isValid() && grid->selectionModel()->isRowSelected(pressed.row()) &&
                          SelectedRows().size() > 1;
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging) {
            DragMove(mouse->globalPosition().toPoint(), mouse->buttons());
            return true;
        }
        vbalGrid1_MouseMove(mouse->buttons(), mouse->position().toPoint());
        // While the calls are dragged, or about to be, the grid's selection stays as it is.
        return m_dragging || (m_holdSelection && mouse->buttons() == Qt::LeftButton);
    }
    case QEvent::MouseButtonRelease: {
        // The grid moved its current cell to the pressed one at the press.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_holdSelection = false;
        if (m_dragging) {
            FinishDrag(mouse->globalPosition().toPoint());
            break;
        }
        vbalGrid1_MouseUp(mouse->button(), mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick:
        vbalGrid1_DblClick();
        break;
    default:
        break;
    }
    return false;
}

bool frmMain::vbalGrid1_KeyPress(const QString& text) {
    // Only these two letters, in lower case.
    if (text == u"p")
        PlayerCommand(0);
    else if (text == u"s")
        PlayerCommand(1);
    else
        return false;
    return true;
}

void frmMain::vbalGrid1_MouseDown() {
    if (Wave1->IsPlaying() || m_pendingPlay)
        StopPlaying();
    ShowPlayItem(currentRow());
    StopBlink();
    // A press beside the rows leaves the current cell where it is: a flag cell would be toggled again.
    QTableView* grid = m_ui->vbalGrid1;
    const QModelIndex current = grid->currentIndex();
    if (current.column() == CallsGridModel::FlagColumn)
        grid->selectionModel()->setCurrentIndex(current.siblingAtColumn(CallsGridModel::EmergencyColumn),
                                                QItemSelectionModel::NoUpdate);
}

void frmMain::vbalGrid1_MouseUp(Qt::MouseButton button, const QPoint& position) {
    // A press point that did not lead to a drag is forgotten.
    CurMoveX = 0;
    const int row = currentRow();
    ShowPlayItem(row);
    QTableView* grid = m_ui->vbalGrid1;
    if (button == Qt::LeftButton && row >= 0 && grid->currentIndex().column() == CallsGridModel::FlagColumn)
        ToggleFlag(row);
    if (button == Qt::RightButton && m_cMenu && m_grid.rowCount() > 0)
        m_cMenu->ShowPopupMenu(m_cMenu->IndexForKey(u"RCC_CallProp"),
                               grid->viewport()->mapToGlobal(position));
    // A call that cannot be played is marked read by clicking it.
    if (m_grid.rowCount() > 0 && row >= 0 && mdlFunctions::bMarkAsReadInPlay &&
        !m_grid.SelectedRowHasVoice(row) && m_grid.row(row).bold)
        tlbrCallsList_ButtonClick(8);
}

void frmMain::vbalGrid1_DblClick() {
    if (!mdlFunctions::bDblClickOnCallOpenCallDetails) {
        PlayerCommand(0);
        return;
    }
    // An operation under way shows the hourglass: the double click only puts the pointer back.
    if (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QStandardItem* node = m_tree.itemFromIndex(m_ui->vbalTreeView1->currentIndex());
    const WaitCursor hourglass;
    OpenCallDetails(node ? mdlCallsList::StripUnreadSuffix(node->text()) : QString());
}

void frmMain::ShowPlayItem(int row) {
    if (row < 0 || !m_cMenu)
        return;
    const bool message = !m_grid.cellText(row, CallsGridModel::MsgFileColumn).isEmpty();
    if (!message)
        m_ui->lblLength->setText(u"0:00:00"_s);
    for (const QStringView key : {u"RCC_Play", u"RC_CLLS0"})
        m_cMenu->SetVisible(m_cMenu->IndexForKey(key), message);
}

void frmMain::ToggleFlag(int row) {
    // While calls are being deleted or moved the row's record number may be about to change, and its
    // record file may be held: the click goes to the row's call once they are done.
    if (m_background.running()) {
        m_flagsWhenDone.append(QPersistentModelIndex(m_grid.index(row, CallsGridModel::FlagColumn)));
        return;
    }
    const CallRow& call = m_grid.row(row);
    const bool flagged = m_grid.cellImage(row, CallsGridModel::FlagColumn) != CallsGridModel::NoImage;
    // A row whose call is no longer where it was keeps its look.
    if (mdlCallsList::SetFlagMark(call.index, call.folderKey, flagged ? u"0"_s : u"1"_s, call.identity()))
        m_grid.SetRowFlag(row, !flagged);
}

} // namespace gui
