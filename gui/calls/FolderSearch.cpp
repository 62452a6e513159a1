/*
 * Walks a folder tree for matching call records in slices queued on the event loop. The stack
 * holds the path from the starting folder to the current one, and each entry remembers how far its
 * records and subfolders have been dealt with, so a slice can break off and the next go on from
 * there. Removals from the grid are fed back into the count and into the records still being
 * looked at.
 */
#include "FolderSearch.h"

#include <utility>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "CodePage.h"
#include "FolderKey.h"
#include "RecordFile.h"

namespace gui {
namespace {

using common::CallRecord;

bool occurs(const QString& filter, const QString& field) {
    return !filter.isEmpty() && field.contains(filter, Qt::CaseSensitive);
}

} // namespace

FolderSearch::FolderSearch(CallsGridModel& grid, QObject* parent) : QObject(parent), m_grid(grid) {
    connect(&m_grid, &CallsGridModel::recordRemoved, this, &FolderSearch::recordRemoved);
    // The grid may hold rows from before the search that are not in the count, so removing them
    // could take it below 0 without the limit.
    connect(&m_grid, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (m_searching)
            m_count = std::max(0, m_count - (last - first + 1));
    });
}

// The switches must all hold, while one matching text is enough. An empty filter text matches
// nothing, so with all three empty no record is found, whatever the switches say.
bool FolderSearch::matches(const CallRecord& record, const Filters& filters) {
    if (filters.withFlag && record.FlagMark != u"1")
        return false;
    if (filters.withVoice && !common::CallType::hasWaveFile(record.CallType))
        return false;
    return occurs(filters.name, record.CallerName) || occurs(filters.number, record.CallerNumber) ||
           occurs(filters.notes, record.Note);
}

void FolderSearch::SearchFolderTree(const QString& folderKey, const Filters& filters, int count) {
    m_filters = filters;
    m_count = count;
    m_stack.clear();
    m_stack.append(Folder{folderKey.endsWith(u'\\') ? folderKey : folderKey + u'\\'});
    m_searching = true;
    // A slice still queued from an earlier search serves the new one; a second would run two
    // chains of slices over the same stack.
    if (!m_sliceQueued) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &FolderSearch::runSlice);
    }
}

void FolderSearch::stop() {
    // The slice still to come sees the cleared mark, leaves its loop and emits finished(). While
    // held, that waits for the release.
    m_searching = false;
}

void FolderSearch::hold(bool held) {
    m_held = held;
    if (!m_held && std::exchange(m_waiting, false)) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &FolderSearch::runSlice);
    }
}

void FolderSearch::runSlice() {
    m_sliceQueued = false;
    if (m_held) {
        m_waiting = true;
        return;
    }
    QElapsedTimer clock;
    clock.start();
    m_sliceRecords = 0;
    while (m_searching && !m_stack.isEmpty()) {
        if (sliceOver(clock)) {
            m_sliceQueued = true;
            QTimer::singleShot(0, this, &FolderSearch::runSlice);
            return;
        }
        Folder& folder = m_stack.last();
        if (!folder.filled) {
            folder.filled = FillGridFromFolder(folder, clock);
            if (folder.filled)
                emit countChanged(m_count);
            continue;
        }
        if (folder.nextSubfolder < 0) {
            // The store folders the folder trees show: a hidden folder or a symbolic link is none.
            folder.subfolders = QDir(common::folderPath(folder.key))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                               QDir::Name | QDir::IgnoreCase);
            folder.nextSubfolder = 0;
        }
        if (folder.nextSubfolder < folder.subfolders.size()) {
            // The position moves on before the descent, so the walk resumes at the next subfolder
            // when this one is popped. The append may move the stack's entries, so folder must not
            // be used after it.
            const QString key = folder.key + folder.subfolders.at(folder.nextSubfolder++) + u'\\';
            m_stack.append(Folder{key});
            continue;
        }
        m_stack.removeLast();
    }
    finish();
}

bool FolderSearch::sliceOver(const QElapsedTimer& clock) const {
    return (m_slice.records > 0 && m_sliceRecords >= m_slice.records) || clock.elapsed() >= m_slice.ms;
}

bool FolderSearch::FillGridFromFolder(Folder& folder, const QElapsedTimer& clock) {
    if (folder.nextRecord < 0) {
        // The record file is read once, under its lock, and let go before its records are looked at.
        std::optional<QByteArray> bytes = common::RecordFile::readAll(folder.key);
        // A folder whose records cannot be read counts as done, and the walk goes on to its
        // subfolders.
        if (!bytes)
            return true;
        folder.records = std::move(*bytes);
        folder.nextRecord = 0;
    }
    const QByteArrayView all(folder.records);
    const int total = int(all.size() / CallRecord::RecordSize);
    QList<CallRow> found;
    const common::AnsiCodePage codePage;
    while (folder.nextRecord < total) {
        // The clock is read once in 256 records.
        if ((m_slice.records > 0 && m_sliceRecords >= m_slice.records) ||
            ((folder.nextRecord & 0xFF) == 0 && clock.elapsed() >= m_slice.ms))
            break;
        ++m_sliceRecords;
        // nextRecord is the number of records already looked at, and n, counted from 1, is the
        // record now taken: from 0 the first is n = 1.
        const int n = ++folder.nextRecord;
        CallRecord record =
            CallRecord::decode(all.sliced(common::recordOffset(n), CallRecord::RecordSize), codePage);
        if (matches(record, m_filters))
            found.append(CallRow::of(std::move(record), folder.key, n));
    }
    m_count += int(found.size());
    m_grid.appendRows(std::move(found));
    if (folder.nextRecord < total)
        return false;
    // Frees the memory before the subfolders are walked, and makes recordRemoved pass this folder
    // over, since no record fits in an empty buffer.
    folder.records.clear();
    return true;
}

void FolderSearch::recordRemoved(const QString& folderKey, int n) {
    for (Folder& folder : m_stack) {
        if (folder.nextRecord < 0 || !common::sameFolderKey(folder.key, folderKey))
            continue;
        if (n < 1 || common::recordOffset(n) + CallRecord::RecordSize > folder.records.size())
            continue;
        folder.records.remove(common::recordOffset(n), CallRecord::RecordSize);
        // With five records looked at and record 3 removed, the old record 6 becomes 5. nextRecord
        // drops to 4, so that record is taken next under its new number instead of being skipped.
        if (n <= folder.nextRecord)
            --folder.nextRecord;
    }
}

void FolderSearch::finish() {
    m_stack.clear();
    // Cleared before the signal, so a slot that starts a new search from it does not have its mark
    // wiped afterwards.
    m_searching = false;
    emit finished(m_count);
}

} // namespace gui
