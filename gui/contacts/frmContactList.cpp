/*
 * Shows the contact book as a sortable grid and turns toolbar, menu and double-click commands into
 * edits, deletions, dialing and searches. Apart from New, the commands act on the selected row,
 * whose texts and record number come from the model and go to the contact editor, the book or the
 * optional links. CreateList brings the book back into the grid: at construction, after a delete
 * and when the editor reports a save. Sorting rearranges the rows, so a row's position stands for
 * a record number only right after a fill.
 */
#include "frmContactList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>

#include "CallControls.h"
#include "ImageLists.h"
#include "frmContact.h"
#include "mdlContactList.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmContactList.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;
namespace mf = mdlFunctions;
using Model = ContactListModel;

namespace {

// The book could not be written (shared with the contact editor).
constexpr int BookNotWritten = 932;

} // namespace

// The editor is held by reference and must outlive this window. The connection to its Saved signal
// has this window as receiver, so Qt drops it when the window is destroyed, and later saves reach
// no dead list.
frmContactList::frmContactList(frmContact& editor, ContactListLinks links, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_ui(std::make_unique<Ui::frmContactList>()), m_editor(editor), m_links(std::move(links)),
      m_model([](int n) { return sTrans(n); }) {
    // The widgets have to exist first: the toolbar goes into picHolder's layout, and the grid
    // setup needs GridContactList.
    m_ui->setupUi(this);
    setObjectName(u"frmContactList"_s);
    setWindowModality(Qt::ApplicationModal);
    resize(10500 / TwipsPerPixel, 5010 / TwipsPerPixel);
    if (mdlTrans::bRTL)
        setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(sTrans(107));
    BuildToolbar();
    BuildPopupMenu();
    SetupGrid();
    // The editor's OK shows the book again here while this window is open.
    connect(&m_editor, &frmContact::Saved, this, &frmContactList::CreateList);
    // Comes after SetupGrid, because the grid has a selection model to select a row in only once
    // the model is attached.
    CreateList(0);
}

frmContactList::~frmContactList() = default;

void frmContactList::BuildToolbar() {
    auto* toolbar = new QToolBar(m_ui->picHolder);
    toolbar->setObjectName(u"cToolbar1"_s);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(24, 24));
    const struct {
        int text;
        int image;
        QKeySequence key;
    } buttons[] = {{401, 2, QKeySequence::New},
                   {402, 1, QKeySequence(Qt::CTRL | Qt::Key_E)},
                   {403, 0, QKeySequence::Delete}};
    for (const auto& button : buttons) {
        QAction* action = toolbar->addAction(ImageLists::imgContactTools(button.image), sTrans(button.text));
        // The button's place in the array is its number, so the rows must stay in the order of the
        // Button enum: New 0, Edit 1, Delete 2.
        const int number = int(&button - buttons);
        action->setShortcut(button.key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(number);
        connect(action, &QAction::triggered, this, [this, number] { cToolbar1_ButtonClick(number); });
    }
    m_ui->picHolder->layout()->addWidget(toolbar);
}

void frmContactList::BuildPopupMenu() {
    m_cMenu = new QMenu(this);
    m_cMenu->setObjectName(u"m_cMenu"_s);
    const struct {
        int item;
        int text;
        int image;
    } items[] = {
        {EditItem, 402, 9}, {DeleteItem, 403, 4}, {4, 0, -1}, {DialerItem, 363, 17}, {SearchItem, 410, 13}};
    for (const auto& entry : items) {
        QAction* action =
            entry.text == 0 ? m_cMenu->addSeparator()
                            : m_cMenu->addAction(ImageLists::vbalImageList2(entry.image), sTrans(entry.text));
        action->setData(entry.item);
    }
    for (QAction* action : m_cMenu->actions()) {
        // The enabled state is settled once, here, because the links are fixed when the window is
        // made.
        const int item = action->data().toInt();
        if (item == DialerItem)
            action->setEnabled(m_links.calls != nullptr);
        if (item == SearchItem)
            action->setEnabled(bool(m_links.search));
    }
    connect(m_cMenu, &QMenu::triggered, this,
            [this](QAction* action) { m_cMenu_Click(action->data().toInt()); });
}

void frmContactList::SetupGrid() {
    QTableView* grid = m_ui->GridContactList;
    m_model.setImageList(ImageLists::imgContactList());
    grid->setModel(&m_model);
    grid->setAccessibleName(sTrans(107));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One width in pixels per model column, in the model's order. A column added to the model
    // without a width here would get 0 and not be seen.
    const int widths[Model::ColumnCount] = {32, 32, 100, 100, 120, 120, 100, 100, 100};
    for (int column = 0; column < Model::ColumnCount; ++column)
        grid->setColumnWidth(column, widths[column]);
    // The last shown column takes what the others leave of the window's width.
    header->setSectionResizeMode(Model::ActionsModeColumn, QHeaderView::Stretch);
    // The record number stays in the model for edit and delete, which cannot rely on the row's
    // position after a sort.
    grid->setColumnHidden(Model::RecordColumn, true);
    connect(header, &QHeaderView::sectionClicked, this, &frmContactList::GridContactList_ColumnClick);
    connect(grid, &QTableView::doubleClicked, this, &frmContactList::GridContactList_DblClick);
    connect(grid, &QWidget::customContextMenuRequested, this, &frmContactList::GridContactList_ContextMenu);
}

// Turns a record number, counted from 1, into a row counted from 0: 5 selects row 4, while 0 or
// less selects row 0. A number past the end, or an empty book, leaves nothing selected.
void frmContactList::CreateList(qint32 lSelectedIndex) {
    m_model.Fill();
    QTableView* grid = m_ui->GridContactList;
    const int row = lSelectedIndex > 0 ? lSelectedIndex - 1 : 0;
    if (row < m_model.rowCount())
        grid->selectRow(row);
    else
        grid->clearSelection();
}

int frmContactList::SelectedRow() const {
    const QModelIndexList rows = m_ui->GridContactList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void frmContactList::cToolbar1_ButtonClick(int button) {
    switch (button) {
    case NewButton:
        mdlContactList::NewContact(m_editor, QString(), QString(), QString());
        break;
    case EditButton:
        EditSelected();
        break;
    case DeleteButton:
        DeleteSelected();
        break;
    default:
        break;
    }
}

void frmContactList::m_cMenu_Click(int item) {
    // Taken before the switch for the dialer and search cases. Both check the row and the link
    // again, since this method is public and can be called without the menu.
    const int row = SelectedRow();
    switch (item) {
    case EditItem:
        EditSelected();
        break;
    case DeleteItem:
        DeleteSelected();
        break;
    case DialerItem:
        if (row >= 0 && m_links.calls)
            m_links.calls->ShowDialer(m_model.CellText(row, Model::CallerNumberColumn));
        break;
    case SearchItem:
        if (row >= 0 && m_links.search)
            m_links.search(m_model.CellText(row, Model::CallerNameColumn),
                           m_model.CellText(row, Model::CallerNumberColumn));
        break;
    default:
        break;
    }
}

void frmContactList::EditSelected() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The record number goes along with the name because several contacts can share a name.
    mdlContactList::EditContact(m_editor, m_model.CellText(row, Model::NameColumn), m_model.RecordNumber(row),
                                m_model.CellText(row, Model::CallerNameColumn),
                                m_model.CellText(row, Model::CallerNumberColumn));
}

void frmContactList::GridContactList_DblClick() {
    // The command acts on the selected row, whichever cell was clicked.
    EditSelected();
}

void frmContactList::DeleteSelected() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString name = m_model.CellText(row, Model::NameColumn);
    if (mf::ShowMessage(mf::FillPlaceholder(sTrans(856), name), true) != mf::AnswerYes)
        return;
    // The name served only for the question. The record number decides what is deleted, so of two
    // contacts with one name the selected one goes.
    const int number = m_model.RecordNumber(row);
    if (!common::ContactBook::DeleteContact(number)) {
        mf::ShowMessage(sTrans(BookNotWritten), false);
        return;
    }
    // Asks for the contact before the deleted one: after record 3 it passes 2, which is row 1.
    // After record 1 it passes 0, which selects the new first row if one is left.
    CreateList(number - 1);
}

void frmContactList::GridContactList_ColumnClick(int column) {
    // Override cursors stack in Qt, so this call needs exactly one restore after the sort.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_model.HeaderClick(column);
    QGuiApplication::restoreOverrideCursor();
}

void frmContactList::GridContactList_ContextMenu(const QPoint& point) {
    if (m_model.rowCount() == 0)
        return;
    // The point is in the viewport's coordinates, not the grid's, whose header would shift the
    // menu. The popup returns at once; the choice arrives later through the menu's triggered
    // signal.
    m_cMenu->popup(m_ui->GridContactList->viewport()->mapToGlobal(point));
}

} // namespace gui
