#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "ContactListModel.h"

class QAction;
class QMenu;
class QModelIndex;

namespace Ui {
class frmContactList;
}

namespace gui {

class CallControls;
class frmContact;

// What the contact list opens besides the contact editor: the dialer, and the search window for the
// contact's calls. One left empty is a window not there: its menu item stays off.
struct ContactListLinks {
    CallControls* calls = nullptr;
    std::function<void(const QString& sCallerName, const QString& sCallerNumber)> search;
};

// The contact list: every contact of the book with its marks, names, number and the three per-caller
// modes, sortable by any column. New, Edit and Delete act on the book through the contact editor and
// the book's delete; the context menu also dials the contact or searches its calls. Made for each
// opening; each fill reads the book again.
class frmContactList final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmContactList)

public:
    // The toolbar's buttons and the context menu's items, as their click reports them.
    enum Button { NewButton = 0, EditButton = 1, DeleteButton = 2 };
    enum MenuItem { EditItem = 2, DeleteItem = 3, DialerItem = 5, SearchItem = 6 };

    // The window's load: its toolbar, menu and grid, filled from the book with row 1 selected.
    frmContactList(frmContact& editor, ContactListLinks links, QWidget* parent = nullptr);
    ~frmContactList() override;

    // Fills the grid from the book again, in file order, and selects row lSelectedIndex (row 1 when it
    // is below 1 and the book has contacts).
    void CreateList(qint32 lSelectedIndex);

    void cToolbar1_ButtonClick(int button);
    void m_cMenu_Click(int item);

    const ContactListModel& Model() const { return m_model; }
    // The selected row of the model, -1 when none.
    int SelectedRow() const;

private:
    void BuildToolbar();
    void BuildPopupMenu();
    void SetupGrid();
    void GridContactList_ColumnClick(int column);
    void GridContactList_DblClick();
    void GridContactList_ContextMenu(const QPoint& point);
    // Edit on the selected row, its record number from the hidden column or from the row's items.
    void EditSelected();
    void DeleteSelected();

    std::unique_ptr<Ui::frmContactList> m_ui;
    frmContact& m_editor;
    ContactListLinks m_links;
    ContactListModel m_model;
    QMenu* m_cMenu = nullptr;
};

} // namespace gui
