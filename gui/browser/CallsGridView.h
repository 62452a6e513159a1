#pragma once

#include <QTableView>

namespace gui {

// The calls grid as the windows show it: a row with a note is taller and its note is drawn across
// the whole row under the other cells, as the grid's row-text column. Screen readers find a table of
// the shown columns only (CallsGridAccessible.h).
class CallsGridView final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallsGridView)

public:
    explicit CallsGridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // The rows the grid's selection covers, ascending.
    QList<int> selectedRowNumbers() const;

    // A cell's text as the grid draws it: right to left, a date and time keeps its own order.
    QString shownText(const QModelIndex& index) const;

protected:
    // The accessibility events name the cell by its place among the shown columns.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // Each row takes the height its model gives (a row with a note) or the default one.
    void applyRowHeights(int first, int last);
};

} // namespace gui
