#include "frmMain.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QWindow>

#include "AppPaths.h"
#include "FolderKey.h"
#include "Forms.h"
#include "ImageLists.h"
#include "RegionalFormat.h"
#include "RightToLeft.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTrans.h"
#include "mdlTree.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The main window's panes: the status bar and its clock, the calls grid's columns, and what the calls
// operations drive in the window.
namespace gui {

using mdlTrans::sTrans;

namespace {

// The empty-grid notice sits this far below the top of the calls pane.
constexpr int NoItemsTopTwips = 1300;

} // namespace

void frmMain::BuildStatusBar() {
    static constexpr std::array<int, PanelCount - 1> Widths = {50, 50, 150, 150};
    QStatusBar* bar = m_ui->vbalStatusBar1;
    for (int i = 0; i < PanelCount; ++i) {
        auto* panel = new QLabel(bar);
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        const bool last = i == PanelCount - 1;
        if (!last)
            panel->setMinimumWidth(Widths[static_cast<size_t>(i)]);
        bar->addWidget(panel, last ? 1 : 0);
        m_panels[static_cast<size_t>(i)] = panel;
    }
    // A click on the line and call notes opens the call controller.
    m_panels[LinePanel - 1]->installEventFilter(this);
    // Bulk operations show it over the panels; it is placed, not laid out.
    vbalProgressBar1 = new QProgressBar(bar);
    vbalProgressBar1->setGeometry(3840 / TwipsPerPixel, 45 / TwipsPerPixel, 2055 / TwipsPerPixel,
                                  300 / TwipsPerPixel);
    vbalProgressBar1->setTextVisible(false);
    vbalProgressBar1->hide();
}

void frmMain::SetCallsHeaders() {
    using Column = CallsGridModel::Column;
    m_grid.setHeaderData(Column::CallerColumn, Qt::Horizontal, sTrans(136));
    m_grid.setHeaderData(Column::DateColumn, Qt::Horizontal, sTrans(137));
    m_grid.setHeaderData(Column::ResponseColumn, Qt::Horizontal, sTrans(138));
    // The icon columns are read out by what their icons stand for.
    m_grid.setImageTexts(ImageLists::imgCallTypeTexts());
    QTableView* grid = m_ui->vbalGrid1;
    for (const int hidden : {Column::MsgFileColumn, Column::MsgPathColumn, Column::IndexColumn,
                             Column::CallerNameColumn, Column::CallerNumberColumn, Column::SortDateColumn})
        grid->setColumnHidden(hidden, true);
    // The note belongs across its row, under the other cells, never in a column of its own.
    grid->setColumnHidden(Column::BodyColumn, true);
    grid->setColumnWidth(Column::EmergencyColumn, 32);
    grid->setColumnWidth(Column::FlagColumn, 32);
    grid->setColumnWidth(Column::TypeColumn, 100);
    grid->setColumnWidth(Column::CallerColumn, 200);
    grid->setColumnWidth(Column::DateColumn, 200);
    grid->verticalHeader()->setDefaultSectionSize(22);
}

void frmMain::PlaceNoItemsNotice() {
    QLabel* notice = m_ui->picNoItems;
    notice->move(m_ui->PicCallsList->width() / 2 - notice->width() / 2, NoItemsTopTwips / TwipsPerPixel);
    notice->raise();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (GridEvent(watched, event))
        return true;
    if (watched == m_ui->PicCallsList && event->type() == QEvent::Resize)
        PlaceNoItemsNotice();
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        StopBlink();
    if (watched == m_panels[LinePanel - 1] && event->type() == QEvent::MouseButtonRelease)
        DisplayCallControl(false);
    return QMainWindow::eventFilter(watched, event);
}

QString frmMain::PanelText(int panel) const {
    if (panel < 1 || panel > PanelCount || !m_panels[static_cast<size_t>(panel - 1)])
        return {};
    return m_panels[static_cast<size_t>(panel - 1)]->text();
}

void frmMain::SetPanelText(int panel, const QString& text) {
    if (panel >= 1 && panel <= PanelCount && m_panels[static_cast<size_t>(panel - 1)])
        m_panels[static_cast<size_t>(panel - 1)]->setText(text);
}

void frmMain::tmrStatus_Timer() {
    const QDateTime now = m_forms.parts().now();
    const QString clock =
        common::shortDate(now.date()) + u" - " + QLocale::c().toString(now.time(), u"hh:mm AP");
    SetPanelText(ClockPanel, QGuiApplication::isRightToLeft() ? leftToRightIsolated(clock) : clock);
    const QDate previous = common::parseDate(mdlFunctions::sLastDate);
    if (previous == now.date())
        return;
    mdlFunctions::sLastDate = common::shortDate(now.date());
    mdlFunctions::EnsureDateFolders(common::appPath() + common::LogFolderKey, now.date());
    // Today's node names the new day; the grid keeps its folder.
    const QString today = common::dayFolderKey(now.date());
    if (mdlTree::nodToday)
        mdlTree::nodToday->setData(today, FolderTreeModel::KeyRole);
    mdlCallsList::RefreshFolderCaption(m_tree, today);
}

void frmMain::showProgress(int maximum) {
    vbalProgressBar1->setRange(0, maximum);
    vbalProgressBar1->setValue(0);
    vbalProgressBar1->show();
}

void frmMain::setProgress(int value) {
    vbalProgressBar1->setValue(value);
}

void frmMain::hideProgress() {
    vbalProgressBar1->hide();
}

void frmMain::setItemCount(int rows) {
    SetPanelText(CountPanel, mdlTrans::sCount(rows, sTrans(19), sTrans(910)));
}

void frmMain::setNoItemsVisible(bool visible) {
    m_ui->picNoItems->setVisible(visible);
    if (visible)
        PlaceNoItemsNotice();
}

int frmMain::currentRow() const {
    const QModelIndex current = m_ui->vbalGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void frmMain::setCurrentRow(int row) {
    // Not selectRow(): it takes the column under the view's leading edge, none while a right-to-left
    // grid has no width yet.
    const QModelIndex index = m_grid.index(row, CallsGridModel::DateColumn);
    if (!index.isValid())
        return;
    QTableView* grid = m_ui->vbalGrid1;
    grid->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
}

void frmMain::refreshFolderCaption(const QString& folderKey) {
    mdlCallsList::RefreshFolderCaption(m_tree, folderKey);
}

QDate frmMain::today() const {
    return m_forms.parts().now().date();
}

void frmMain::showSelectedFolderAgain() {
    m_ui->vbalTreeView1->setFocus();
}

QString frmMain::ShownFolderKey() const {
    return mdlMain::sCurFolderKey;
}

void frmMain::reportNotMoved(int calls) {
    mdlFunctions::ShowMessage(mdlFunctions::FillPlaceholder(sTrans(872), QString::number(calls)), false);
}

} // namespace gui
