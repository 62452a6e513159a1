/*
 * Feeds a table view from contact records and reorders them in place. setRecords replaces all rows
 * and numbers them; sort moves whole rows, so record and number stay together. CellTextOf is the
 * one source of cell text, shared by display, tooltips and sorting, while the image functions
 * return positions in the image list that data and headerData turn into icons. HeaderClick chooses
 * the direction, moves the arrow and then calls sort.
 */
#include "ContactListModel.h"

#include <algorithm>

#include "ContactModes.h"
#include "TextDirection.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// The language texts of the column headers, from the contact name on.
constexpr std::array<int, 6> HeaderTexts = {404, 405, 406, 407, 408, 491};

} // namespace

ContactListModel::ContactListModel(std::function<QString(int)> texts, QObject* parent)
    : QAbstractTableModel(parent), m_texts(std::move(texts)) {
    // The array's numbers have no defined start value, so all are filled before the two fixed
    // header pictures are set.
    m_headerImages.fill(NoImage);
    m_headerImages[EmergencyColumn] = EmergencyHeaderImage;
    m_headerImages[PictureColumn] = PictureHeaderImage;
}

int ContactListModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children. Answering 0 for a valid parent is what Qt expects of a table model.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ContactListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const {
    // Guards against an index kept from before a refill that left fewer rows. The column needs no
    // test, as the cell functions answer an unknown one with empty text or NoImage.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // Names and numbers keep their own writing direction, in either direction of the window.
        const QString text = CellText(index.row(), index.column());
        // Relies on the three caller columns standing side by side in the enum. Tooltips and
        // sorting use the plain text, without the isolation.
        const bool caller = index.column() >= NameColumn && index.column() <= CallerNumberColumn;
        return caller && !text.isEmpty() ? common::isolated(text) : text;
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        const QString text = CellText(index.row(), index.column());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::DecorationRole: {
        const int image = CellImage(index.row(), index.column());
        // The range test covers NoImage as well as an image list that is empty or too short.
        return image >= 0 && image < m_images.size() ? QVariant(m_images[image]) : QVariant();
    }
    case ImageRole:
        return CellImage(index.row(), index.column());
    case RecordRole:
        return m_rows[index.row()].number;
    default:
        return {};
    }
}

QVariant ContactListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The captioned columns are 2 to 7, one for each entry of HeaderTexts: column 2 takes text
    // 404, column 7 text 491. A column added between them needs an entry there too.
    const bool captioned = section >= NameColumn && section <= ActionsModeColumn;
    switch (role) {
    case Qt::DisplayRole:
        return captioned ? m_texts(HeaderTexts[std::size_t(section - NameColumn)]) : QString();
    case Qt::DecorationRole: {
        const int image = m_headerImages[std::size_t(section)];
        return image >= 0 && image < m_images.size() ? QVariant(m_images[image]) : QVariant();
    }
    case ImageRole:
        return m_headerImages[std::size_t(section)];
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

void ContactListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    // The signal goes out before the persistent indexes are collected, because listeners such as
    // views may create some in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Notes which record each persistent index stands for. Without this a selection would stay at
    // its row position and mark another contact after the sort.
    QList<int> numbers;
    for (const QModelIndex& index : before)
        numbers << m_rows[index.row()].number;

    // Every column sorts by its cell text, as text: "10" comes before "9".
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        // Both directions compare strictly, so equal texts keep their present order. Using "not
        // less" for descending would break the ordering rule std::stable_sort depends on.
        const int compared = CellTextOf(a, column).compare(CellTextOf(b, column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });

    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Numbers are unique among the rows and sorting drops none, so the search finds its row.
        const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                      [&](const Row& r) { return r.number == numbers[i]; });
        after << index(int(row - m_rows.cbegin()), before[i].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ContactListModel::Fill() {
    setRecords(common::ContactBook::readAll());
}

void ContactListModel::setRecords(const QList<common::ContactRecord>& records) {
    // Between begin and end of the reset the rows may be replaced freely; persistent indexes
    // become invalid and views read everything again.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(records.size());
    // Counting starts at 1, which leaves 0 free as RecordNumber's answer for a row outside the
    // list.
    int number = 0;
    for (const common::ContactRecord& record : records)
        m_rows.append({record, ++number});
    endResetModel();
}

Qt::SortOrder ContactListModel::HeaderClick(int column) {
    if (column < 0 || column >= ColumnCount)
        return Qt::AscendingOrder;
    QString& tag = m_tags[std::size_t(column)];
    // The marker holds the direction of the column's next click and is untouched by clicks
    // elsewhere: name, number, name sorts the names descending the second time.
    const Qt::SortOrder order = tag.isEmpty() ? Qt::AscendingOrder : Qt::DescendingOrder;
    tag = order == Qt::AscendingOrder ? u"DESC"_s : QString();

    // Only a captioned header shows the direction; the arrow leaves every other column.
    for (int c = 0; c < ColumnCount; ++c) {
        int& image = m_headerImages[std::size_t(c)];
        // Only arrows are cleared, so the emergency and picture headers keep their own images.
        if (image == SortedAscendingImage || image == SortedDescendingImage)
            image = NoImage;
    }
    if (column >= NameColumn && column <= ActionsModeColumn)
        m_headerImages[std::size_t(column)] =
            order == Qt::AscendingOrder ? SortedAscendingImage : SortedDescendingImage;
    // Covers all columns, as the arrow may have left one header and appeared on another.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    sort(column, order);
    return order;
}

QString ContactListModel::ColumnTag(int column) const {
    return column >= 0 && column < ColumnCount ? m_tags[std::size_t(column)] : QString();
}

int ContactListModel::RecordNumber(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].number : 0;
}

QString ContactListModel::CellText(int row, int column) const {
    return row >= 0 && row < m_rows.size() ? CellTextOf(m_rows[row], column) : QString();
}

QString ContactListModel::CellTextOf(const Row& row, int column) const {
    const common::ContactRecord& r = row.record;
    switch (column) {
    case NameColumn:
        return r.ContactName;
    case CallerNameColumn:
        return r.CallerName;
    case CallerNumberColumn:
        return r.CallerNumber;
    case AnswerModeColumn:
        return ModeText(column, r.AnswerMode);
    case EventsModeColumn:
        return ModeText(column, r.EventsMode);
    case ActionsModeColumn:
        return ModeText(column, r.ActionsMode);
    case RecordColumn:
        return QString::number(row.number);
    default:
        return {};
    }
}

int ContactListModel::CellImage(int row, int column) const {
    if (row < 0 || row >= m_rows.size())
        return NoImage;
    const common::ContactRecord& r = m_rows[row].record;
    if (column == EmergencyColumn && r.Emergency == u"1")
        return EmergencyImage;
    if (column == PictureColumn && !r.PicFile.isEmpty())
        return PictureImage;
    return NoImage;
}

int ContactListModel::HeaderImage(int column) const {
    return column >= 0 && column < ColumnCount ? m_headerImages[std::size_t(column)] : NoImage;
}

void ContactListModel::setImageList(QList<QIcon> images) {
    m_images = std::move(images);
    // With no rows the last index would be invalid, so cells are announced only when there are
    // some; the headers are announced in either case.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::DecorationRole});
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QString ContactListModel::ModeText(int column, const QString& mode) const {
    // Every column other than the first two named here counts as actions, so only the three mode
    // columns may be passed.
    const ContactMode kind = column == AnswerModeColumn   ? ContactMode::Answer
                             : column == EventsModeColumn ? ContactMode::Events
                                                          : ContactMode::Actions;
    const int text = contactModeText(kind, mode);
    // A value that names no mode leaves the cell blank. Mode "2" shows text 674 in the answer
    // column but 675 in the other two.
    return text == 0 ? QString() : m_texts(text);
}

} // namespace gui
