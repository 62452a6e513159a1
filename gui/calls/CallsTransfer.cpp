#include "mdlCallsList.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "CallsGridModel.h"
#include "CallsWindow.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecentIndex.h"
#include "WaveFileName.h"

namespace gui::mdlCallsList {
namespace {

using common::CallRecord;
namespace RecordFile = common::RecordFile;

QString wavePath(const QString& folderKey, const QString& name) {
    return common::programPath(folderKey + name);
}

bool sameContents(const QString& a, const QString& b) {
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

// Whether a record of the folder other than record except names that wave file. File names match
// without regard to case, as the folder's files do.
bool waveNeededInFolder(const QString& folderKey, const QString& name, int except) {
    const std::optional<QByteArray> bytes = RecordFile::readAll(folderKey);
    if (!bytes)
        return false;
    const QByteArrayView all(*bytes);
    const int count = int(all.size() / CallRecord::RecordSize);
    for (int n = 1; n <= count; ++n) {
        if (n == except)
            continue;
        const CallRecord record =
            CallRecord::decode(all.sliced(common::recordOffset(n), CallRecord::RecordSize));
        if (common::CallType::hasWaveFile(record.CallType) &&
            common::WaveFileName(record).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// After rows went: keep a current row, or show the empty grid as such.
void restoreSelection(const CallsGridModel& grid, CallsWindow& window) {
    if (grid.rowCount() == 0) {
        window.setNoItemsVisible(true);
        window.MakeEditMenuEna(false);
    } else {
        window.setCurrentRow(std::clamp(window.currentRow(), 0, grid.rowCount() - 1));
    }
}

enum class Outcome { Failed, Kept, Removed };

// Handles the calls one by one with the progress bar showing. A call whose record was removed from
// its folder leaves the grid where a row shows it, and the rows and the calls still to come of that
// folder after it are renumbered. False when a call could not be handled.
template <typename Handle>
bool forEachCall(CallsGridModel& grid, QList<CallRow> calls, CallsWindow& window, Handle handle) {
    bool all = true;
    window.showProgress(int(calls.size()));
    int hint = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        window.setProgress(int(i + 1));
        const CallRow call = calls.at(i);
        const Outcome outcome = handle(call);
        all = all && outcome != Outcome::Failed;
        if (outcome != Outcome::Removed)
            continue;
        for (qsizetype later = i + 1; later < calls.size(); ++later) {
            CallRow& next = calls[later];
            if (next.index > call.index && common::sameFolderKey(next.folderKey, call.folderKey))
                --next.index;
        }
        const int r = grid.rowOfCall(call, hint);
        grid.RenumberRowsAfter(call.index, call.folderKey);
        if (r >= 0) {
            grid.removeRows(r, 1);
            hint = r;
        }
    }
    window.setProgress(0);
    window.hideProgress();
    return all;
}

} // namespace

bool CopyOrMoveCall(const CallRow& row, const QString& destinationKey, bool copy) {
    const common::CallIdentity identity = row.identity();
    const std::optional<common::StoredRecord> stored = RecordFile::read(row.folderKey, row.index);
    if (!stored || !identity.matches(stored->record) || !common::isSafeFolderKey(destinationKey))
        return false;

    // The wave file goes under the same name; a different file of that name is never replaced,
    // and then the call stays where it is.
    const QString name = common::WaveFileName(stored->record);
    const QString source = wavePath(row.folderKey, name);
    const QString target = wavePath(destinationKey, name);
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    const bool hasWave = sourceInfo.isFile();
    const bool sameFile =
        hasWave && targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath();
    const bool targetTaken = hasWave && !sameFile && targetInfo.exists();
    if (targetTaken && !sameContents(source, target))
        return false;

    const int appended = RecordFile::append(stored->bytes, destinationKey);
    if (appended == 0)
        return false;
    const std::optional<common::StoredRecord> check = RecordFile::read(destinationKey, appended);
    if (!check || check->bytes != stored->bytes)
        return false;

    const bool keepSource = copy || waveNeededInFolder(row.folderKey, name, row.index);
    if (hasWave && !sameFile && !targetTaken) {
        const bool placed =
            keepSource ? QFile::copy(source, target) : common::renameNoReplace(source, target);
        if (!placed) {
            RecordFile::remove(destinationKey, appended, identity);
            return false;
        }
    }
    if (copy)
        return true;
    if (!RecordFile::remove(row.folderKey, row.index, identity))
        return false;
    if (targetTaken && !keepSource)
        QFile::remove(source); // the destination held the same recording already
    return true;
}

QList<CallRow> SelectedCalls(const CallsGridModel& grid, QList<int> selectedRows) {
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    QList<CallRow> calls;
    calls.reserve(selectedRows.size());
    for (const int r : selectedRows) {
        if (r >= 0 && r < grid.rowCount())
            calls.append(grid.row(r));
    }
    return calls;
}

bool CopyOrMoveSelected(CallsGridModel& grid, QList<int> selectedRows, const QString& sourceKey,
                        const QString& destinationKey, bool copy, CallsWindow& window) {
    return CopyOrMoveCalls(grid, SelectedCalls(grid, std::move(selectedRows)), sourceKey, destinationKey,
                           copy, window);
}

bool CopyOrMoveCalls(CallsGridModel& grid, QList<CallRow> calls, const QString& sourceKey,
                     const QString& destinationKey, bool copy, CallsWindow& window) {
    const bool all = forEachCall(grid, std::move(calls), window, [&](const CallRow& row) {
        if (!CopyOrMoveCall(row, destinationKey, copy))
            return Outcome::Failed;
        return copy ? Outcome::Kept : Outcome::Removed;
    });
    if (!copy) {
        restoreSelection(grid, window);
        window.setItemCount(grid.rowCount());
    }
    for (const QString& key : {sourceKey, destinationKey, common::LastFolderKey.toString(),
                               common::dayFolderKey(QDate::currentDate())})
        window.refreshFolderCaption(key);
    return all;
}

bool DeleteSelectedForGood(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window) {
    const bool all =
        forEachCall(grid, SelectedCalls(grid, std::move(selectedRows)), window, [&](const CallRow& row) {
            if (!RecordFile::remove(row.folderKey, row.index, row.identity()))
                return Outcome::Failed;
            // The row's wave file goes unless another call of its folder names it.
            const QString waveFile = common::CallType::hasWaveFile(row.record.CallType)
                                         ? common::WaveFileName(row.record)
                                         : QString();
            if (!waveFile.isEmpty() && !waveNeededInFolder(row.folderKey, waveFile, 0))
                QFile::remove(wavePath(row.folderKey, waveFile));
            return Outcome::Removed;
        });
    restoreSelection(grid, window);
    window.setItemCount(grid.rowCount());
    return all;
}

void RemoveSelectedFromLast(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window) {
    RemoveCallsFromLast(grid, SelectedCalls(grid, std::move(selectedRows)), window);
}

void RemoveCallsFromLast(CallsGridModel& grid, const QList<CallRow>& calls, CallsWindow& window) {
    QList<common::LastEntry> entries;
    entries.reserve(calls.size());
    for (const CallRow& call : calls)
        entries.append({call.index, call.folderKey});
    // The index keeps its own order and whatever was added to it since the view was filled.
    common::RecentIndex::removeEntries(entries);
    int hint = 0;
    for (const CallRow& call : calls) {
        const int r = grid.rowOfCall(call, hint);
        if (r >= 0) {
            grid.removeRows(r, 1);
            hint = r;
        }
    }
    restoreSelection(grid, window);
    window.setItemCount(grid.rowCount());
}

void EmptyFolderFiles(const QString& folderKey, CallsWindow& window) {
    if (!common::isSafeFolderKey(folderKey))
        return;
    const QDir folder(common::folderPath(folderKey));
    const QStringList files = folder.entryList(QDir::Files);
    const QString dataFile = QFileInfo(common::dataFilePath(folderKey)).absoluteFilePath();
    window.showProgress(int(files.size()));
    int done = 0;
    for (const QString& file : files) {
        const QString path = folder.absoluteFilePath(file);
        if (path == dataFile)
            RecordFile::removeFile(folderKey); // under its lock, its index entries with it
        else
            QFile::remove(path);
        window.setProgress(++done);
    }
    window.hideProgress();
    window.showSelectedFolderAgain();
}

} // namespace gui::mdlCallsList
