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
#include "TransferJournal.h"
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
// folder after it are renumbered. The number of calls that could not be handled.
template <typename Handle>
int forEachCall(CallsGridModel& grid, QList<CallRow> calls, CallsWindow& window, Handle handle) {
    int failed = 0;
    window.showProgress(int(calls.size()));
    int hint = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        window.setProgress(int(i + 1));
        const CallRow call = calls.at(i);
        const Outcome outcome = handle(call);
        failed += outcome == Outcome::Failed ? 1 : 0;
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
    return failed;
}

} // namespace

bool CopyOrMoveCall(const CallRow& row, const QString& destinationKey, bool copy) {
    const common::CallIdentity identity = row.identity();
    const std::optional<common::StoredRecord> stored = RecordFile::read(row.folderKey, row.index);
    const std::optional<std::pair<quint64, quint64>> sourceFile = transfers::recordFileId(row.folderKey);
    if (!stored || !sourceFile || !identity.matches(stored->record) ||
        !common::isSafeFolderKey(destinationKey))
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
    const bool keepSource = copy || transfers::waveNamedInFolder(row.folderKey, name, row.index);

    transfers::Call call{row.folderKey, sourceFile->first, sourceFile->second,
                         row.index,     stored->bytes,     transfers::WavePlan::None};
    if (hasWave && !sameFile && !targetTaken)
        call.wave = keepSource ? transfers::WavePlan::Copy : transfers::WavePlan::Rename;
    else if (targetTaken && !keepSource)
        call.wave = transfers::WavePlan::DropSource;
    const transfers::Transfer transfer{
        copy, destinationKey, int(common::wholeRecordCount(RecordFile::dataSize(destinationKey))), {call}};
    // Written down first: a program cut off from here on has its next start finish or undo it.
    const std::optional<QString> journal = transfers::write(transfer);
    if (!journal)
        return false;
    const transfers::Outcome outcome = transfers::carryOut(transfer);
    if (!outcome.unsettled)
        QFile::remove(*journal);
    return outcome.failed.isEmpty();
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
    const int failed = forEachCall(grid, std::move(calls), window, [&](const CallRow& row) {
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
    if (failed > 0)
        window.reportNotMoved(failed);
    return failed == 0;
}

bool DeleteSelectedForGood(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window) {
    const int failed =
        forEachCall(grid, SelectedCalls(grid, std::move(selectedRows)), window, [&](const CallRow& row) {
            if (!RecordFile::remove(row.folderKey, row.index, row.identity()))
                return Outcome::Failed;
            // The row's wave file goes unless another call of its folder names it.
            const QString waveFile = common::CallType::hasWaveFile(row.record.CallType)
                                         ? common::WaveFileName(row.record)
                                         : QString();
            if (!waveFile.isEmpty() && !transfers::waveNamedInFolder(row.folderKey, waveFile, 0))
                QFile::remove(wavePath(row.folderKey, waveFile));
            return Outcome::Removed;
        });
    restoreSelection(grid, window);
    window.setItemCount(grid.rowCount());
    return failed == 0;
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
