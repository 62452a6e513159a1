/*
 * Turns the stored records of a folder into grid rows and serves them to Qt's views as texts,
 * images, fonts and row heights. cellText and cellImage work out what a cell holds, and data(),
 * sort() and SelectedRowHasVoice build on them. A row finds its record by folder key and record
 * number, so when records leave a folder the rows after them must be renumbered, which
 * RenumberRowsAfter and RemoveCallRows do before they emit recordRemoved. Each change to the rows
 * is announced through the matching model signal, so views and persistent indexes keep up.
 */
#include "CallsGridModel.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include <QColor>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSize>

#include "CodePage.h"
#include "FolderKey.h"
#include "RegionalFormat.h"
#include "TextDirection.h"
#include "WaveFileName.h"
#include "mdlCallsList.h"

using namespace Qt::StringLiterals;

namespace gui {
namespace {

using common::CallRecord;

// The hidden columns carry their key as their name.
const QStringList ColumnKeys{{},
                             {},
                             {},
                             {},
                             {},
                             {},
                             u"MSGFILE"_s,
                             u"MSGPATH"_s,
                             u"INDEX"_s,
                             u"body"_s,
                             u"CALLERNAME"_s,
                             u"CALLERNUMBER"_s,
                             u"SORTDATE"_s};

// A date that cannot be parsed is shown as it is stored.
QString longDateText(const QString& date) {
    const QDate d = common::parseDate(date);
    return d.isValid() ? common::longDate(d) : date;
}

// "mm/dd/yyyy hh:mm:ss"; a part that does not read as a date or a time is kept as it is.
QString sortDateText(const CallRecord& c, QDate d, QTime t) {
    return (d.isValid() ? d.toString(u"MM/dd/yyyy") : c.CallDate) + u' ' +
           (t.isValid() ? t.toString(u"HH:mm:ss") : c.CallTime);
}

QString sortDateText(const CallRecord& c) {
    return sortDateText(c, common::parseDate(c.CallDate), common::parseTime(c.CallTime));
}

// The call's date and time in order, as the clock on the wall read them (the records keep no zone).
qint64 callMoment(QDate d, QTime t) {
    // An unreadable date gives the lowest possible number, so such calls come before all dated
    // ones in ascending order.
    if (!d.isValid())
        return std::numeric_limits<qint64>::min();
    constexpr qint64 DayMs = 24 * 60 * 60 * 1000;
    // Milliseconds since Julian day 0; an unreadable time counts as midnight. A call at 01:00:00
    // on day N gives N * 86400000 + 3600000.
    return d.toJulianDay() * DayMs + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

// What sort() compares for one row. A column sorted by number leaves the text empty and one sorted
// by text leaves the number 0; the date fills both.
struct SortKey {
    qint64 number = 0;
    QString text;
};

bool lessThan(const SortKey& a, const SortKey& b) {
    // The text decides only between equal numbers, and without regard to case.
    if (a.number != b.number)
        return a.number < b.number;
    return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
}

} // namespace

CallRow CallRow::of(common::CallRecord record, QString folderKey, int index) {
    // Read before the return statement moves the record away.
    const bool unread = record.ReadMark != u"1";
    return {std::move(record), std::move(folderKey), index, unread};
}

QList<CallRow> folderRows(const QString& folderKey) {
    const std::optional<QByteArray> bytes = common::RecordFile::readAll(folderKey);
    QList<CallRow> rows;
    if (!bytes)
        return rows;
    const QByteArrayView all(*bytes);
    // Whole division leaves out an incomplete record at the end: three and a half records give 3
    // rows.
    const int count = int(all.size() / CallRecord::RecordSize);
    rows.reserve(count);
    const common::AnsiCodePage codePage;
    // Record numbers start at 1, and the same n becomes the row's index, by which the record is
    // later read again.
    for (int n = 1; n <= count; ++n) {
        rows.append(CallRow::of(
            CallRecord::decode(all.sliced(common::recordOffset(n), CallRecord::RecordSize), codePage), folderKey,
            n));
    }
    return rows;
}

CallsGridModel::CallsGridModel(Layout layout, QObject* parent)
    : QAbstractTableModel(parent), m_layout(layout), m_headers(ColumnKeys.size()),
      m_headerImages(ColumnKeys.size(), NoImage), m_rowFont(u"Tahoma"_s, 8) {
    // These three columns are headed by an icon from the start; the others begin with NoImage.
    m_headerImages[EmergencyColumn] = EmergencyHeaderImage;
    m_headerImages[FlagColumn] = FlagHeaderImage;
    m_headerImages[TypeColumn] = TypeHeaderImage;
    m_boldFont = m_rowFont;
    m_boldFont.setBold(true);
    // Font metrics need a running GUI application. Without one the default text height stays until
    // setRowMetrics gives another.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_textHeight = QFontMetrics(m_rowFont).height();
}

int CallsGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CallsGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // SortDateColumn comes last in the enum, so the search layout drops it without shifting any
    // other column: 13 columns against 12.
    return m_layout == Layout::Main ? SortDateColumn + 1 : SortDateColumn;
}

// The plain text, without the direction marks data() may put around the caller's name and number.
// r must be an existing row, as it is not checked here.
QString CallsGridModel::cellText(int r, int column) const {
    const CallRow& row = (*m_rows.at(r));
    const CallRecord& c = row.record;
    const bool hasWave = common::CallType::hasWaveFile(c.CallType);
    switch (column) {
    case TypeColumn:
        return hasWave ? c.Length : QString();
    case CallerColumn:
        return c.CallerName + u" - " + c.CallerNumber;
    case DateColumn:
        return (m_layout == Layout::Main ? c.CallDate : longDateText(c.CallDate)) + u' ' + c.CallTime;
    case ResponseColumn:
        return c.Response;
    case MsgFileColumn:
        return hasWave || m_layout == Layout::Search ? common::WaveFileName(c) : QString();
    case MsgPathColumn:
        return row.folderKey;
    case IndexColumn:
        return QString::number(row.index);
    case BodyColumn:
        return c.Note; // empty for a note never written (NUL) or blank
    case CallerNameColumn:
        return c.CallerName;
    case CallerNumberColumn:
        return c.CallerNumber;
    case SortDateColumn:
        return m_layout == Layout::Main ? sortDateText(c) : QString();
    default:
        return {};
    }
}

int CallsGridModel::cellImage(int r, int column) const {
    const CallRow& row = (*m_rows.at(r));
    const CallRecord& c = row.record;
    switch (column) {
    case EmergencyColumn:
        // Only an exact "1" counts as set; a blank or any other mark shows no image.
        return c.EmergencyMark == u"1" ? EmergencyImage : NoImage;
    case FlagColumn:
        return c.FlagMark == u"1" ? FlagImage : NoImage;
    case TypeColumn: {
        const QString type = c.CallType.trimmed();
        // The image follows the row's bold state and not the record's read mark, so SetRowBold
        // changes it without touching the record.
        if (type == common::CallType::VoiceMessage)
            return row.bold ? UnheardMessageImage : HeardMessageImage;
        if (type == common::CallType::RecordedIncoming)
            return RecordedIncomingImage;
        if (type == common::CallType::RecordedOutgoing)
            return RecordedOutgoingImage;
        return NoImage;
    }
    default:
        return NoImage;
    }
}

// Gives 0 for a row without a note, which data() turns into no size hint. With a text height of 14
// and a base height of 22, a one-line note gives 14 + 22 + 2 = 38, a two-line one 54.
int CallsGridModel::noteRowHeight(const CallRow& row) const {
    if (row.record.Note.isEmpty())
        return 0;
    return m_textHeight + m_baseRowHeight + mdlCallsList::NoteExtraHeight(row.record.Note);
}

QVariant CallsGridModel::data(const QModelIndex& index, int role) const {
    // A valid index has no negative row, so only the upper end needs a check. An index kept from
    // before rows were removed may lie beyond it.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int r = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (column == CallerColumn) {
            // Name and number each keep their own writing direction where it differs from the program's.
            const CallRecord& c = (*m_rows.at(r)).record;
            const bool rightToLeft = QGuiApplication::isRightToLeft();
            return QString(common::isolatedWhereNeeded(c.CallerName, rightToLeft) + u" - " +
                           common::isolatedWhereNeeded(c.CallerNumber, rightToLeft));
        }
        const QString text = cellText(r, column);
        // An empty cell gives an invalid variant, not an empty string.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::AccessibleTextRole: {
        // What an icon says, for those who do not see it; the other cells read out as they show.
        if (column > TypeColumn)
            return {};
        const QString image = imageText(cellImage(r, column));
        const QString length = column == TypeColumn ? cellText(r, column) : QString();
        // The comma stands only between two parts: an image text "Heard" with length "0:12" reads
        // "Heard, 0:12", while either one alone reads without it.
        return image.isEmpty() || length.isEmpty() ? QVariant(image + length)
                                                   : QVariant(image + u", " + length);
    }
    case ImageRole:
        return cellImage(r, column);
    case Qt::DecorationRole: {
        const int image = cellImage(r, column);
        // NoImage, or a number the image list does not reach, gives no decoration; before
        // setImageList that is the case for each cell.
        return image >= 0 && image < m_images.size() ? QVariant(m_images.at(image)) : QVariant();
    }
    case Qt::FontRole:
        if (column <= ResponseColumn)
            return (*m_rows.at(r)).bold ? m_boldFont : m_rowFont;
        return {};
    case Qt::ForegroundRole:
        return column == BodyColumn ? QVariant(QColor(0, 0, 191)) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == BodyColumn)
            return QVariant(Qt::AlignLeft | Qt::AlignTop);
        return column <= ResponseColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant();
    case Qt::SizeHintRole:
        // A height of 0 falls through to an empty answer, which leaves the row height to the view.
        // The width of -1 means none is asked for.
        if (const int height = noteRowHeight((*m_rows.at(r))))
            return QSize(-1, height);
        return {};
    default:
        return {};
    }
}

QVariant CallsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Checking against columnCount() keeps the lookups below within their lists, which have an
    // entry for each of the 13 columns in both layouts.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == ColumnKeyRole)
        return ColumnKeys.at(section);
    // A column headed by an icon is named by what its icon stands for.
    if (role == Qt::AccessibleTextRole) {
        // Columns after the type column stop here even with an empty text, as the table below has
        // entries for the first three only.
        if (!m_headers.at(section).isEmpty() || section > TypeColumn)
            return m_headers.at(section);
        // In column order. It is a fixed table because setHeaderImage can put another image in
        // m_headerImages, and the column's name must not change with it.
        static constexpr int HeaderImages[] = {EmergencyHeaderImage, FlagHeaderImage, TypeHeaderImage};
        return imageText(HeaderImages[section]);
    }
    const int image = m_headerImages.at(section);
    if (role == ImageRole)
        return image;
    // The sort arrows are the header's own to draw, at its trailing edge.
    if (role == Qt::DecorationRole && image >= TypeHeaderImage && image <= EmergencyHeaderImage &&
        image < m_images.size())
        return m_images.at(image);
    return {};
}

bool CallsGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
        section >= columnCount())
        return false;
    // One text per header: the edit and display roles both write it, and the display role reads it
    // back.
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// Takes rows out of the grid only. Record numbers are not adjusted and recordRemoved is not sent;
// RemoveCallRows does both around its calls to this.
bool CallsGridModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_rows.size())
        return false;
    // Qt expects the last row inclusive: row 3 with count 2 announces 3 to 4.
    beginRemoveRows({}, row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    return true;
}

namespace {

// Each row on its own, so rows leaving a grid of many move pointers, not calls.
QList<std::shared_ptr<CallRow>> heldRows(QList<CallRow> rows) {
    QList<std::shared_ptr<CallRow>> held;
    held.reserve(rows.size());
    for (CallRow& row : rows)
        held.append(std::make_shared<CallRow>(std::move(row)));
    return held;
}

} // namespace

// Shows the rows in the order given; the last sort column is remembered but applied only by
// sortAgain(). The reset makes views drop their selection and persistent indexes.
void CallsGridModel::setRows(QList<CallRow> rows) {
    QList<std::shared_ptr<CallRow>> held = heldRows(std::move(rows));
    beginResetModel();
    m_rows = std::move(held);
    endResetModel();
}

void CallsGridModel::appendRows(QList<CallRow> rows) {
    // With no rows the range below would end before it starts, which beginInsertRows does not
    // allow.
    if (rows.isEmpty())
        return;
    QList<std::shared_ptr<CallRow>> held = heldRows(std::move(rows));
    // The new rows go at the end: 3 rows added to 10 are announced as 10 to 12.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + held.size() - 1));
    m_rows.append(std::move(held));
    endInsertRows();
}

void CallsGridModel::SetRowBold(int r, bool bold) {
    if (r < 0 || r >= m_rows.size() || m_rows[r]->bold == bold)
        return;
    m_rows[r]->bold = bold;
    // The whole row is announced, since the font changes in all shown columns and the type image
    // may change too.
    emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::FontRole, ImageRole, Qt::DecorationRole});
}

void CallsGridModel::SetRowFlag(int r, bool flagged) {
    if (r < 0 || r >= m_rows.size())
        return;
    // Changes the row's copy of the record; the record file is not written here.
    m_rows[r]->record.FlagMark = flagged ? u"1"_s : u"0"_s;
    emit dataChanged(index(r, FlagColumn), index(r, FlagColumn), {ImageRole, Qt::DecorationRole});
}

bool CallsGridModel::RefreshRow(int r) {
    if (r < 0 || r >= m_rows.size())
        return false;
    CallRow& row = *m_rows[r];
    const std::optional<common::StoredRecord> stored = common::RecordFile::read(row.folderKey, row.index);
    // The number may meanwhile belong to another call, as removals move records down. Without the
    // identity check the row would turn into that call.
    if (!stored || !row.identity().matches(stored->record))
        return false;
    // Built anew from the record, so the bold state follows the stored read mark again, whatever
    // SetRowBold had set.
    row = CallRow::of(stored->record, row.folderKey, row.index);
    emit dataChanged(index(r, 0), index(r, columnCount() - 1),
                     {Qt::DisplayRole, Qt::FontRole, ImageRole, Qt::DecorationRole, Qt::SizeHintRole});
    return true;
}

int CallsGridModel::headerImage(int section) const {
    return section >= 0 && section < m_headerImages.size() ? m_headerImages.at(section) : NoImage;
}

void CallsGridModel::setHeaderImage(int section, int image) {
    if (section < 0 || section >= columnCount() || m_headerImages.at(section) == image)
        return;
    m_headerImages[section] = image;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

bool CallsGridModel::SelectedRowHasVoice(int currentRow) const {
    // Relies on the order of the image numbers: those from UnheardMessageImage (7) up are the
    // calls with a wave file. A new row image without one must be numbered below 7.
    return currentRow >= 0 && currentRow < m_rows.size() &&
           cellImage(currentRow, TypeColumn) >= UnheardMessageImage;
}

void CallsGridModel::RenumberRowsAfter(int n, const QString& folderKey) {
    for (int r = 0; r < m_rows.size(); ++r) {
        CallRow& row = *m_rows[r];
        // With n = 4, record 5 becomes 4 and 6 becomes 5. A row still numbered 4 is left alone, so
        // the removed call's own row has to be taken out separately.
        if (row.index > n && common::sameFolderKey(row.folderKey, folderKey)) {
            --row.index;
            emit dataChanged(index(r, IndexColumn), index(r, IndexColumn), {Qt::DisplayRole});
        }
    }
    // Sent once, after the rows have their new numbers, and also when the grid shows no row of
    // that folder.
    emit recordRemoved(folderKey, n);
}

void CallsGridModel::RenameFolder(const QString& oldKey, const QString& newKey) {
    for (int r = 0; r < m_rows.size(); ++r) {
        CallRow& row = *m_rows[r];
        // No value means the row's folder is neither the renamed one nor below it, and the row
        // keeps its key.
        if (const std::optional<QString> moved = common::movedFolderKey(row.folderKey, oldKey, newKey)) {
            row.folderKey = *moved;
            emit dataChanged(index(r, MsgPathColumn), index(r, MsgPathColumn), {Qt::DisplayRole});
        }
    }
}

int CallsGridModel::rowOfCall(const CallRow& call, int hint) const {
    const int count = int(m_rows.size());
    if (count == 0)
        return -1;
    // Brings a hint outside the grid back into it; this needs at least one row, hence the return
    // above.
    hint = std::clamp(hint, 0, count - 1);
    const common::CallIdentity identity = call.identity();
    for (int step = 0; step < count; ++step) {
        // Goes round past the end, so each row is looked at once: 5 rows with hint 3 are tried as
        // 3, 4, 0, 1, 2.
        const int r = (hint + step) % count;
        const CallRow& row = (*m_rows.at(r));
        if (row.index == call.index && common::sameFolderKey(row.folderKey, call.folderKey) &&
            identity.matches(row.record))
            return r;
    }
    return -1;
}

// Groups the calls by folder, then puts each group in ascending order without repeated numbers,
// which below() and RemoveCallRows rely on. Calls 7, 3, 7 of one folder become 3, 7. A group is
// created with its first call, so first() is always there.
RemovedRecords::RemovedRecords(const QList<CallRow>& calls) {
    for (const CallRow& call : calls) {
        auto folder = std::find_if(m_folders.begin(), m_folders.end(), [&](const QList<CallRow>& f) {
            return common::sameFolderKey(f.first().folderKey, call.folderKey);
        });
        if (folder == m_folders.end())
            m_folders.append({call});
        else
            folder->append(call);
    }
    for (QList<CallRow>& folder : m_folders) {
        // Sorting has to come first, because std::unique drops only neighbours that are equal.
        std::sort(folder.begin(), folder.end(),
                  [](const CallRow& a, const CallRow& b) { return a.index < b.index; });
        folder.erase(std::unique(folder.begin(), folder.end(),
                                 [](const CallRow& a, const CallRow& b) { return a.index == b.index; }),
                     folder.end());
    }
}

int RemovedRecords::below(const CallRow& row) const {
    const auto folder = std::find_if(m_folders.cbegin(), m_folders.cend(), [&](const QList<CallRow>& f) {
        return common::sameFolderKey(f.first().folderKey, row.folderKey);
    });
    if (folder == m_folders.cend())
        return 0;
    // The position of the first number not below the row's is the count of those below it. With 3
    // and 7 removed, row 5 gives 1, row 7 also 1 and row 9 gives 2.
    return int(std::lower_bound(folder->begin(), folder->end(), row.index,
                                [](const CallRow& call, int n) { return call.index < n; }) -
               folder->begin());
}

void CallsGridModel::RemoveCallRows(const RemovedRecords& removed) {
    // A row for each record; the other rows of those folders move down past the numbers below theirs.
    QList<int> gone;
    // The rows are looked up before any number changes, as rowOfCall compares the numbers from
    // before the removal.
    for (const QList<CallRow>& folder : removed.folders()) {
        int hint = 0;
        for (const CallRow& call : folder) {
            if (const int r = rowOfCall(call, hint); r >= 0) {
                gone.append(r);
                // The next call of the folder is looked for from here on, which is quick where the
                // grid shows the records in file order.
                hint = r;
            }
        }
    }
    // Both the binary search and the removal by runs below need ascending row numbers.
    std::sort(gone.begin(), gone.end());
    int first = -1;
    int last = -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        const int removedBelow = removed.below((*m_rows.at(r)));
        // Rows about to go keep their old number; only the ones that stay are renumbered.
        if (removedBelow == 0 || std::binary_search(gone.begin(), gone.end(), r))
            continue;
        // With records 3 and 7 removed, record 5 becomes 4 and record 9 becomes 7.
        m_rows[r]->index -= removedBelow;
        // One signal covers the span from the first to the last changed row; rows in between may
        // be unchanged.
        first = first < 0 ? r : first;
        last = r;
    }
    if (first >= 0)
        emit dataChanged(index(first, IndexColumn), index(last, IndexColumn), {Qt::DisplayRole});
    // From the last, a run of neighbouring rows at a time.
    while (!gone.isEmpty()) {
        // Counts the neighbouring rows at the end of the list. For 2, 5, 6, 7 the first pass
        // removes rows 5 to 7, the second row 2. Working from the end keeps the row numbers still
        // in the list valid.
        int count = 1;
        while (count < gone.size() && gone.at(gone.size() - 1 - count) == gone.last() - count)
            ++count;
        removeRows(gone.last() - count + 1, count);
        gone.resize(gone.size() - count);
    }
    // The highest first: the lower numbers stay as they were for each.
    for (const QList<CallRow>& folder : removed.folders()) {
        // Goes through all the removed records, also those that no row of this grid showed.
        for (auto call = folder.crbegin(); call != folder.crend(); ++call)
            emit recordRemoved(call->folderKey, call->index);
    }
}

void CallsGridModel::setImageList(QList<QIcon> images) {
    // Images appear only in the columns up to TypeColumn, so only those are announced, and only
    // when there are rows to name.
    m_images = std::move(images);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, TypeColumn), {Qt::DecorationRole});
}

void CallsGridModel::setImageTexts(QStringList texts) {
    m_imageTexts = std::move(texts);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, TypeColumn), {Qt::AccessibleTextRole});
    // The icon columns' headers take their accessible names from the same texts.
    emit headerDataChanged(Qt::Horizontal, EmergencyColumn, TypeColumn);
}

QString CallsGridModel::imageText(int image) const {
    // NoImage and numbers without a text give an empty string.
    return image >= 0 && image < m_imageTexts.size() ? m_imageTexts.at(image) : QString();
}

void CallsGridModel::setRowMetrics(int baseRowHeight, int textHeight) {
    // The heights of rows with a note are computed from these two on request, so views must ask
    // for the size hints again.
    m_baseRowHeight = baseRowHeight;
    m_textHeight = textHeight;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::SizeHintRole});
}

void CallsGridModel::sort(int column, Qt::SortOrder order) {
    // A column outside the grid, such as -1, changes neither the order nor the settings kept for
    // sortAgain().
    if (column < 0 || column >= columnCount())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Done after the column is remembered, so the kept column is still the shown one. It also
    // works in the search layout, because the key is made from the record and not from a cell of
    // the hidden column.
    if (column == DateColumn)
        column = SortDateColumn; // the shown date sorts by date and time

    // Keys are worked out once per row, so dates and lengths are not parsed again at each
    // comparison.
    QList<SortKey> keys(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        SortKey& key = keys[r];
        switch (column) {
        case EmergencyColumn:
        case FlagColumn:
            // The image number serves as key: NoImage is -1, so ascending order puts the marked
            // rows last.
            key.number = cellImage(r, column);
            break;
        case TypeColumn: {
            const QTime length = common::parseTime(cellText(r, column));
            // A call without a readable length gets -1 and so comes before one of length zero.
            key.number = length.isValid() ? length.msecsSinceStartOfDay() : -1;
            break;
        }
        case IndexColumn:
            key.number = m_rows[r]->index;
            break;
        case SortDateColumn: {
            const CallRecord& c = m_rows[r]->record;
            const QDate d = common::parseDate(c.CallDate);
            const QTime t = common::parseTime(c.CallTime);
            key.number = callMoment(d, t);
            // Decides between calls of the same moment number, such as those whose date cannot be
            // read.
            key.text = sortDateText(c, d, t);
            break;
        }
        default:
            key.text = cellText(r, column);
        }
    }
    QList<int> sequence(m_rows.size());
    std::iota(sequence.begin(), sequence.end(), 0);
    // Sorts row numbers and leaves the rows in place for now. Descending order swaps the arguments
    // instead of reversing the result, so rows with equal keys keep their present order both ways.
    std::stable_sort(sequence.begin(), sequence.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? lessThan(keys[a], keys[b]) : lessThan(keys[b], keys[a]);
    });

    // Has to go out before m_rows changes and before persistentIndexList() is read, since views
    // may save their state as persistent indexes in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newRowOf(m_rows.size());
    QList<std::shared_ptr<CallRow>> sorted;
    sorted.reserve(m_rows.size());
    for (int pos = 0; pos < sequence.size(); ++pos) {
        // The reverse of sequence: from old row to new row. A sequence of 2, 0, 1 gives 1, 2, 0,
        // so old row 0 is now row 1.
        newRowOf[sequence[pos]] = pos;
        sorted.append(std::move(m_rows[sequence[pos]]));
    }
    m_rows = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(newRowOf[i.row()], i.column()));
    // Moves selections and the current row along with their calls; otherwise they would stay at
    // the old positions and point to other calls.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CallsGridModel::sortAgain() {
    // The column is -1 until the first sort() with a valid column, and the rows then stay in the
    // order they were given.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

} // namespace gui
