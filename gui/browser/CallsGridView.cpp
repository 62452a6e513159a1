/*
 * Shows the calls as a table in which a row with a note is taller and carries that note across its
 * full width. The model's size hints reach applyRowHeights through the signals connected in
 * setModel; the delegate then takes a cell taller than the default section as the sign that there
 * is room for a note. The delegate reads header geometry, font and cell text from the view, so the
 * two work only as a pair. Focus and selection changes are announced to screen readers before the
 * base class handles them.
 */
#include "CallsGridView.h"

#include <algorithm>

#include <QAccessible>
#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include "CallsGridAccessible.h"
#include "CallsGridModel.h"
#include "RightToLeft.h"

namespace gui {
namespace {

// Draws a cell in the row's first line; below it, the row's note, each cell its own part of it, so
// the note reads across the row.
class CallsGridDelegate final : public QStyledItemDelegate {
public:
    explicit CallsGridDelegate(CallsGridView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int line = m_view->verticalHeader()->defaultSectionSize();
        const QString note = index.siblingAtColumn(CallsGridModel::BodyColumn).data().toString();
        // Height decides as well as the note: at a default height of 20, a cell 20 high or less is
        // drawn the ordinary way even if its row has a note.
        if (note.isEmpty() || option.rect.height() <= line) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // First pass: background and selection over the cell's full height, with text and icon
        // removed, since the style would otherwise centre them in the tall cell and they would
        // appear twice.
        QStyleOptionViewItem whole = option;
        initStyleOption(&whole, index);
        whole.text.clear();
        whole.icon = QIcon();
        whole.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        m_view->style()->drawControl(QStyle::CE_ItemViewItem, &whole, painter, m_view);

        QStyleOptionViewItem first = option;
        // Second pass: the ordinary cell squeezed into the first line, so its text lines up with
        // that of rows without a note.
        first.rect.setHeight(line);
        QStyledItemDelegate::paint(painter, first, index);

        const QHeaderView* header = m_view->horizontalHeader();
        // The same rectangle for each cell of the row, in viewport coordinates. With a header 600
        // wide scrolled by 100 it starts at -96 and is 592 wide, so the words wrap alike whichever
        // cell is being painted.
        const QRect noteRect(-header->offset() + 4, option.rect.top() + line, header->length() - 8,
                             option.rect.height() - line);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QVariant colour = index.siblingAtColumn(CallsGridModel::BodyColumn).data(Qt::ForegroundRole);
        painter->save();
        // Without the clip each cell would paint the whole note over its neighbours, covering
        // their part again in its own selection colour.
        painter->setClipRect(option.rect);
        painter->setFont(m_view->font());
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : colour.value<QColor>());
        painter->drawText(noteRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Cells without display text, such as those with only an icon, are left as the base class
        // set them.
        if (option->features.testFlag(QStyleOptionViewItem::HasDisplay))
            option->text = m_view->shownText(index);
    }

private:
    CallsGridView* m_view;
};

} // namespace

CallsGridView::CallsGridView(QWidget* parent) : QTableView(parent) {
    // setItemDelegate takes no ownership; the delegate is freed as a child of the view.
    setItemDelegate(new CallsGridDelegate(this));
    makeCallsGridAccessible(*this);
}

void CallsGridView::setModel(QAbstractItemModel* model) {
    // The base call comes first: slots run in the order they were connected, so the header has
    // already added its sections when applyRowHeights resizes them.
    QTableView::setModel(model);
    if (!model)
        return;
    // An empty model gives a last row of -1, and the loop in applyRowHeights does nothing.
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { applyRowHeights(0, this->model()->rowCount() - 1); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { applyRowHeights(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // Heights follow only a change that names SizeHintRole, so the model has to list
                // that role when a row's height changes.
                if (roles.contains(Qt::SizeHintRole))
                    applyRowHeights(topLeft.row(), bottomRight.row());
            });
}

void CallsGridView::applyRowHeights(int first, int last) {
    QHeaderView* rows = verticalHeader();
    // A shown header works out where each resized row is on the screen, which costs a pass over the
    // rows above it: the rows are sized unseen and drawn once after.
    const bool shown = rows->updatesEnabled();
    rows->setUpdatesEnabled(false);
    // Puts back the state found on entry, not simply true, so a caller that had switched updates
    // off keeps them off.
    const auto drawAgain = qScopeGuard([rows, shown] { rows->setUpdatesEnabled(shown); });
    for (int r = first; r <= last; ++r) {
        // Column 0 answers for the whole row. An invalid hint means the default height, which also
        // shrinks a row that has lost its note.
        const QVariant size = model()->index(r, 0).data(Qt::SizeHintRole);
        if (size.isValid())
            rows->resizeSection(r, size.toSize().height());
        else if (rows->sectionSize(r) != rows->defaultSectionSize())
            rows->resizeSection(r, rows->defaultSectionSize());
    }
}

QString CallsGridView::shownText(const QModelIndex& index) const {
    const QString text = index.data().toString();
    // "9:05:07 AM" inside right-to-left text, not "AM 9:05:07".
    if (isRightToLeft() && index.column() == CallsGridModel::DateColumn && !text.isEmpty())
        return leftToRightIsolated(text);
    return text;
}

namespace {

// One cell of the change, in a shown column; an invalid index when it has none.
QModelIndex shownCellOf(const CallsGridView& view, const QItemSelection& selection) {
    // One cell stands for the whole change: selecting five rows at once gives one event, not one
    // for each row or column.
    for (const QModelIndex& index : selection.indexes()) {
        if (!view.isColumnHidden(index.column()))
            return index;
    }
    return {};
}

void tellScreenReaders(CallsGridView& view, QAccessible::Event kind, const QModelIndex& index) {
    const int child = accessibleChildOf(view, index);
    // A side of the change without a shown cell arrives here as an invalid index; a negative child
    // number ends the call with no event sent.
    if (child < 0)
        return;
    QAccessibleEvent event(&view, kind);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

// QTableView's own events count the hidden columns too, so they would name another cell: these take
// their place.
void CallsGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (QAccessible::isActive() && current.isValid())
        tellScreenReaders(*this, QAccessible::Focus, current);
    // Goes past QTableView to its base on purpose: calling QTableView's version would send its own
    // event too, while the base still does the scrolling and repainting.
    QAbstractItemView::currentChanged(current, previous);
}

void CallsGridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (QAccessible::isActive()) {
        tellScreenReaders(*this, QAccessible::SelectionAdd, shownCellOf(*this, selected));
        tellScreenReaders(*this, QAccessible::SelectionRemove, shownCellOf(*this, deselected));
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

QList<int> CallsGridView::selectedRowNumbers() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // selectedRows counts a row only when all its columns are selected, and its order can follow
    // the order of picking: rows 7 and then 2 are sorted to 2, 7.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace gui
