/*
 * Presents the calls grid to screen readers as a table of its shown columns. A factory registered
 * with QAccessible builds a GridTable for the view, which makes a GridCell when a cell or header
 * is asked for and keeps its id for reuse. The table interface counts columns by position among
 * the shown ones, while cells and the model use logical columns; shownColumns links the two. Child
 * numbers run through the header row, if shown, then the cells row by row, and child, indexOfChild
 * and accessibleChildOf must agree on that.
 */
#include "CallsGridAccessible.h"

#include <algorithm>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include "CallsGridView.h"

namespace gui {

namespace {

// The logical columns the grid shows, in the order it shows them.
QList<int> shownColumns(const CallsGridView& view) {
    // With logical columns 0, 1 and 2, column 1 hidden and column 2 dragged to the front, the
    // result is 2, 0. A place in this list is the column number screen readers get.
    QList<int> columns;
    const QHeaderView* header = view.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !view.isColumnHidden(logical))
            columns.append(logical);
    }
    return columns;
}

bool hasHeaderRow(const CallsGridView& view) {
    // Asks isHidden, not isVisible: a header whose window is off screen still counts, so child
    // numbers do not shift with the window.
    return !view.horizontalHeader()->isHidden();
}

// A header cell (row -1) or a cell of the grid.
class GridCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // Members are initialised in the order they are declared, and m_index reads m_header, so
    // m_header must stay declared before it.
    GridCell(CallsGridView* view, int row, int column)
        : m_view(view), m_header(row < 0), m_column(column),
          m_index(m_header ? QModelIndex() : view->model()->index(row, column)) {}

    // Still the cell it was made for: a cell moves with its row and goes with it.
    bool names(int row, int column) const {
        // After a row is inserted above it, a cell made for row 5 has an index that says 6, so it
        // no longer answers to row 5.
        return isValid() && m_column == column && (m_header ? row < 0 : m_index.row() == row);
    }

    // The QPointer turns null with the view, so a cell that outlives the grid reports itself
    // invalid. A header cell has no index and is judged by its logical column alone.
    bool isValid() const override {
        return m_view && m_view->model() &&
               (m_header ? m_column < m_view->model()->columnCount()
                         : m_index.isValid() && m_index.column() == m_column);
    }
    // A cell has no QObject of its own; QAccessible knows it by the id that GridTable::cell
    // registers.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        // The query returns the interface QAccessible has cached for the view, so indexOfChild can
        // compare it with its own table.
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        // What the model gives screen readers, else what it shows.
        const QVariant spoken =
            m_header ? m_view->model()->headerData(m_column, Qt::Horizontal, Qt::AccessibleTextRole)
                     : m_index.data(Qt::AccessibleTextRole);
        // An invalid value means the model has no spoken form. A valid but empty one is used as it
        // is, without falling back to the shown text.
        if (spoken.isValid())
            return spoken.toString();
        return m_header ? m_view->model()->headerData(m_column, Qt::Horizontal).toString()
                        : m_index.data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid() || !m_view->isVisible())
            return {};
        if (m_header) {
            const QHeaderView* header = m_view->horizontalHeader();
            // Section positions already allow for sideways scrolling and are relative to the
            // header's viewport, so that viewport does the mapping to the screen.
            const QRect section(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column),
                                header->height());
            return section.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        return m_view->visualRect(m_index).translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override {
        return m_header ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (m_header)
            return state;
        state.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // A cell scrolled out of view still exists, so it is marked offscreen rather than invalid.
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(m_index)))
            state.offscreen = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // With two base classes, the cast must pick the table cell part before the pointer becomes
        // void; a bare this would point at the other base. Header cells do not offer this
        // interface.
        return type == QAccessible::TableCellInterface && !m_header
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return isValid() && !m_header && m_view->selectionModel() &&
               m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // The position among the shown columns, which changes as columns are moved; -1 once the column
    // is hidden.
    int columnIndex() const override { return m_view ? int(shownColumns(*m_view).indexOf(m_column)) : -1; }
    int rowIndex() const override { return m_header ? -1 : m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    bool isHeader() const { return m_header; }
    int column() const { return m_column; }

private:
    QPointer<CallsGridView> m_view;
    const bool m_header;
    // The logical column, which stays the same when columns are moved on screen.
    const int m_column;
    // Persistent, so the model keeps it on the same call as rows come and go; invalid for a header
    // cell.
    const QPersistentModelIndex m_index;
};

// The grid as a table of its shown columns: the header cells first, then the cells row by row.
class GridTable final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTable(CallsGridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // QAccessible holds the registered cells, so they would stay in its cache if the table did not
    // delete them.
    ~GridTable() override { forgetCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractItemView::SelectionMode mode = view().selectionMode();
        state.multiSelectable = mode == QAbstractItemView::MultiSelection ||
                                mode == QAbstractItemView::ExtendedSelection ||
                                mode == QAbstractItemView::ContiguousSelection;
        return state;
    }

    int childCount() const override {
        const int columns = columnCount();
        // With a header row, 3 shown columns and 10 rows: 3 + 10 * 3 = 33.
        return (hasHeaderRow(view()) ? columns : 0) + rowCount() * columns;
    }

    QAccessibleInterface* child(int index) const override {
        const QList<int> columns = shownColumns(view());
        // The check for no columns also guards the division below.
        if (index < 0 || columns.isEmpty())
            return nullptr;
        if (hasHeaderRow(view())) {
            if (index < columns.size())
                return cell(-1, columns.at(index));
            // With 3 shown columns, child 7 becomes 4 here: row 4 / 3 = 1, position 4 % 3 = 1.
            index -= int(columns.size());
        }
        const int row = index / int(columns.size());
        return row < rowCount() ? cell(row, columns.at(index % columns.size())) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* gridCell = dynamic_cast<const GridCell*>(child);
        // Interfaces of other kinds, cells whose row is gone and cells of another grid have no
        // number here.
        if (!gridCell || !gridCell->isValid() || gridCell->parent() != this)
            return -1;
        const int column = int(shownColumns(view()).indexOf(gridCell->column()));
        if (column < 0)
            return -1;
        const int header = hasHeaderRow(view()) ? columnCount() : 0;
        if (gridCell->isHeader())
            return header ? column : -1;
        // The reverse of child: row 1, position 1 of 3 columns under a header row is 3 + 1 * 3 + 1
        // = 7.
        return header + gridCell->rowIndex() * columnCount() + column;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const CallsGridView& grid = view();
        const QHeaderView* header = grid.horizontalHeader();
        // The header has a viewport and coordinates of its own, so it is tried before the grid's
        // cells.
        const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
        if (hasHeaderRow(grid) && header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader.x());
            return column >= 0 && !grid.isColumnHidden(column) ? cell(-1, column) : nullptr;
        }
        const QModelIndex index = grid.indexAt(grid.viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() && !grid.isColumnHidden(index.column()) ? cell(index.row(), index.column())
                                                                       : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view().currentIndex();
        // The grid keeps its current cell when keyboard focus leaves it, so the focus is checked
        // as well.
        if (!view().hasFocus() || !current.isValid() || view().isColumnHidden(current.column()))
            return nullptr;
        return cell(current.row(), current.column());
    }

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override {
        // headerCell does not ask whether the header row is shown, so columns keep their names
        // when it is hidden.
        QAccessibleInterface* header = headerCell(column);
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return int(shownColumns(view()).size()); }
    int rowCount() const override { return view().model() ? view().model()->rowCount() : 0; }

    int selectedCellCount() const override { return int(selectedCells().size()); }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        if (!view().selectionModel())
            return cells;
        for (const QModelIndex& index : view().selectionModel()->selectedIndexes()) {
            // Selecting a whole row selects its hidden columns too; they are left out because the
            // table does not have them.
            if (!view().isColumnHidden(index.column()))
                cells.append(cell(index.row(), index.column()));
        }
        return cells;
    }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        if (!view().selectionModel())
            return columns;
        const QList<int> shown = shownColumns(view());
        for (int column = 0; column < shown.size(); ++column) {
            // True only when the whole column is selected, as when all calls are. The position is
            // returned, not the logical column.
            if (view().selectionModel()->isColumnSelected(shown.at(column)))
                columns.append(column);
        }
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        if (!view().selectionModel())
            return rows;
        // A row counts only when all its columns are selected. The selection model promises no
        // order, hence the sort below.
        for (const QModelIndex& index : view().selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QList<int> columns = shownColumns(view());
        if (row < 0 || row >= rowCount() || column < 0 || column >= columns.size())
            return nullptr;
        return cell(row, columns.at(column));
    }
    bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
    bool isRowSelected(int row) const override {
        return view().selectionModel() && view().selectionModel()->isRowSelected(row);
    }
    bool selectRow(int row) override {
        CallsGridView& grid = view();
        if (!grid.selectionModel() || row < 0 || row >= rowCount() ||
            grid.selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // The selection model does not enforce the view's selection mode, so without this a second
        // row would be selected beside the first.
        if (grid.selectionMode() == QAbstractItemView::SingleSelection)
            grid.clearSelection();
        // The Rows flag widens this one index to the whole row. In the other modes rows already
        // selected stay so.
        grid.selectionModel()->select(grid.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectRow(int row) override {
        CallsGridView& grid = view();
        if (!grid.selectionModel() || row < 0 || row >= rowCount())
            return false;
        grid.selectionModel()->select(grid.model()->index(row, 0),
                                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    // The grid selects whole calls, never a column.
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // Rows came, went or moved: the cells are made again as they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

    // Takes a position among the shown columns, whereas headerCellOfColumn takes a logical column
    // and does not check that it is shown.
    QAccessibleInterface* headerCell(int column) const {
        const QList<int> columns = shownColumns(view());
        return column >= 0 && column < columns.size() ? cell(-1, columns.at(column)) : nullptr;
    }
    QAccessibleInterface* headerCellOfColumn(int logicalColumn) const { return cell(-1, logicalColumn); }

private:
    // The cast holds because the constructor accepts only a CallsGridView.
    CallsGridView& view() const { return *static_cast<CallsGridView*>(widget()); }

    // The cell's interface, made once and kept while it still names that cell.
    QAccessibleInterface* cell(int row, int column) const {
        // The row plus one fills the upper half, so headers, at row -1, get 0 there. Header column
        // 2 has key 2, and row 0 of that column has 4294967298.
        const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column);
        if (const auto id = m_cells.constFind(key); id != m_cells.cend()) {
            // The ids in m_cells come only from cells registered below, so the cast holds; the
            // result is null if QAccessible no longer knows the id.
            auto* kept = static_cast<GridCell*>(QAccessible::accessibleInterface(*id));
            if (kept && kept->names(row, column))
                return kept;
            // The kept cell has followed its call to another row or lost it. Pointers to it handed
            // out earlier are dead from here on.
            QAccessible::deleteAccessibleInterface(*id);
            m_cells.remove(key);
        }
        auto* made = new GridCell(&view(), row, column);
        // Registering hands the cell to QAccessible, so it must be deleted by id and not directly.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    void forgetCells() {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // Mutable because the const queries of the interface make cells on demand.
    mutable QHash<quint64, QAccessible::Id> m_cells;
};

// Defined after GridTable, whose complete type the cast needs.
QList<QAccessibleInterface*> GridCell::columnHeaderCells() const {
    if (m_header || !m_view || !hasHeaderRow(*m_view))
        return {};
    auto* table = dynamic_cast<GridTable*>(parent());
    QAccessibleInterface* header = table ? table->headerCellOfColumn(m_column) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>();
}

QAccessibleInterface* callsGridFactory(const QString& className, QObject* object) {
    // QAccessible asks with the class names up the object's inheritance chain, so a class derived
    // from CallsGridView can be served too. Null leaves the object to other factories.
    if (className == QLatin1String(CallsGridView::staticMetaObject.className()) && object)
        return new GridTable(static_cast<CallsGridView*>(object));
    return nullptr;
}

} // namespace

void makeCallsGridAccessible(CallsGridView& view) {
    // The initialiser of a static runs on the first call only, so one registration serves all
    // grids. It must come before the query below, which may already build the table through it.
    static const bool installed = (QAccessible::installFactory(callsGridFactory), true);
    Q_UNUSED(installed)
    // An interface Qt made for the view before would stay cached: it goes.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&view);
    // A table from an earlier call is kept, along with its cells; after a deletion the next query
    // builds a GridTable.
    if (made && !dynamic_cast<GridTable*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

int accessibleChildOf(const CallsGridView& view, const QModelIndex& index) {
    const QList<int> columns = shownColumns(view);
    const qsizetype column = columns.indexOf(index.column());
    // An invalid index has column -1, which is not among the shown columns either.
    if (!index.isValid() || column < 0)
        return -1;
    const qsizetype header = hasHeaderRow(view) ? columns.size() : 0;
    // With a header row and 4 shown columns, row 2 at position 1 is child 4 + 2 * 4 + 1 = 13. This
    // is worked out from the view alone, without making an interface.
    return int(header + index.row() * columns.size() + column);
}

} // namespace gui
