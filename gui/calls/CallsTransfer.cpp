#include "mdlCallsList.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "AppPaths.h"
#include "CallsGridModel.h"
#include "CallsWindow.h"
#include "DeletionJournal.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecentIndex.h"
#include "TransferJournal.h"
#include "WaveFileName.h"

using namespace Qt::StringLiterals;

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

// The steps of an operation carried out on the window's own thread: the bar and the grid follow at once.
Steps stepsOn(CallsGridModel& grid, CallsWindow& window) {
    return {[&window](int call) { window.setProgress(call); },
            [&grid](const QList<CallRow>& calls) { grid.RemoveCallRows(RemovedRecords(calls)); }};
}

// At most this many calls are written down and carried out together: a batch costs one rewrite of
// each of its source folders' record files however many calls it holds, and its journal stays small.
constexpr int BatchCalls = 100;

// Records that left their folders (numbered as the calls were before) are told to the steps, and the
// calls from the given place on are numbered as the record files are now.
void followRemoved(const Steps& steps, const QList<CallRow>& calls, QList<CallRow>& later, qsizetype from) {
    if (calls.isEmpty())
        return;
    steps.left(calls);
    const RemovedRecords removed(calls);
    for (qsizetype i = from; i < later.size(); ++i)
        later[i].index -= removed.below(later.at(i));
}

// A call of a copy or move, read from its folder and checked; its recording's plan waits for the
// batch to know which recordings other calls of their folders name.
struct Prepared {
    qsizetype at = 0; // its place among the calls
    transfers::Call call;
    QString wave;             // its recording's name
    bool placeable = false;   // the source has the recording and the destination not this very file
    bool targetTaken = false; // the destination has a file of that name already, with the same sound
};

std::optional<Prepared> prepare(const CallRow& row, qsizetype at, const QString& destinationKey) {
    const common::CallIdentity identity = row.identity();
    const std::optional<common::StoredRecord> stored = RecordFile::read(row.folderKey, row.index);
    const std::optional<std::pair<quint64, quint64>> sourceFile = transfers::recordFileId(row.folderKey);
    if (!stored || !sourceFile || !identity.matches(stored->record) ||
        !common::isSafeFolderKey(destinationKey))
        return std::nullopt;

    // The wave file goes under the same name; a different file of that name is never replaced,
    // and then the call stays where it is.
    Prepared call{at,
                  {row.folderKey, sourceFile->first, sourceFile->second, row.index, stored->bytes,
                   transfers::WavePlan::None},
                  common::WaveFileName(stored->record)};
    const QString source = wavePath(row.folderKey, call.wave);
    const QString target = wavePath(destinationKey, call.wave);
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    const bool hasWave = sourceInfo.isFile();
    const bool sameFile =
        hasWave && targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath();
    call.placeable = hasWave && !sameFile;
    call.targetTaken = call.placeable && targetInfo.exists();
    if (call.targetTaken && !sameContents(source, target))
        return std::nullopt;
    return call;
}

// The recordings' plans. A recording that another call of its folder names stays there for it (a copy
// of it goes along); one the destination has already goes along with its last call. One read of each
// source folder for the batch; no two calls of a batch name the same recording.
void planWaves(QList<Prepared>& batch, bool copy) {
    QList<bool> keepSource(batch.size(), copy);
    QList<qsizetype> open;
    QStringList folders;
    for (qsizetype k = 0; k < batch.size(); ++k) {
        if (!copy && batch.at(k).placeable) {
            open.append(k);
            folders.append(batch.at(k).call.sourceKey);
        }
    }
    for (const QList<qsizetype>& group : common::groupByFolder(folders)) {
        QStringList names;
        for (const qsizetype j : group)
            names.append(batch.at(open.at(j)).wave);
        common::WaveNameSearch search(names);
        RecordFile::scan(folders.at(group.first()),
                         [&](QByteArrayView records, int first) { search.look(records, first); });
        for (qsizetype j = 0; j < group.size(); ++j) {
            const QList<int>& naming = search.found().at(j);
            const qsizetype k = open.at(group.at(j));
            const int own = batch.at(k).call.record;
            keepSource[k] = std::any_of(naming.begin(), naming.end(), [own](int n) { return n != own; });
        }
    }
    for (qsizetype k = 0; k < batch.size(); ++k) {
        Prepared& call = batch[k];
        if (call.placeable && !call.targetTaken)
            call.call.wave = keepSource.at(k) ? transfers::WavePlan::Copy : transfers::WavePlan::Rename;
        else if (call.targetTaken && !keepSource.at(k))
            call.call.wave = transfers::WavePlan::DropSource;
    }
}

// Writes the batch down and carries it out, telling placing each call's place in the batch before the
// call is placed; the places of the calls that stayed.
QList<int> carryOutBatch(QList<Prepared>& batch, const QString& destinationKey, bool copy,
                         const std::function<void(int)>& placing = {}) {
    planWaves(batch, copy);
    transfers::Transfer transfer{
        copy, destinationKey, int(common::wholeRecordCount(RecordFile::dataSize(destinationKey))), {}};
    for (const Prepared& call : std::as_const(batch))
        transfer.calls.append(call.call);
    // Written down first: a program cut off from here on has its next start finish or undo it.
    const std::optional<QString> journal = transfers::write(transfer);
    if (!journal) {
        QList<int> all(batch.size());
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    const transfers::Outcome outcome = transfers::carryOut(transfer, placing);
    if (!outcome.unsettled)
        QFile::remove(*journal);
    return outcome.failed;
}

// Deletes one call's record and, unless another call of its folder names it, its recording.
bool deleteCall(const CallRow& row) {
    if (!RecordFile::remove(row.folderKey, row.index, row.identity()))
        return false;
    if (common::CallType::hasWaveFile(row.record.CallType)) {
        const QString waveFile = common::WaveFileName(row.record);
        if (!transfers::waveNamedInFolder(row.folderKey, waveFile, 0))
            QFile::remove(wavePath(row.folderKey, waveFile));
    }
    return true;
}

} // namespace

bool CopyOrMoveCall(const CallRow& row, const QString& destinationKey, bool copy) {
    std::optional<Prepared> call = prepare(row, 0, destinationKey);
    if (!call)
        return false;
    QList<Prepared> batch{*call};
    return carryOutBatch(batch, destinationKey, copy).isEmpty();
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

int CopyOrMoveCalls(QList<CallRow> calls, const QString& destinationKey, bool copy, const Steps& steps) {
    int failed = 0;
    const auto stay = [&](qsizetype at) {
        ++failed;
        if (steps.stayed)
            steps.stayed(at);
    };
    QList<Prepared> batch;
    QSet<QString> waves; // the batch's recordings, folded
    // The bar shows the call under way: a batch's first one while the batch is planned and written
    // down, each further one as it is placed.
    const auto runBatch = [&] {
        if (batch.isEmpty())
            return;
        const qsizetype from = batch.first().at;
        steps.progress(int(from + 1));
        const QList<int> stayed = carryOutBatch(batch, destinationKey, copy, [&](int k) {
            if (k > 0)
                steps.progress(int(batch.at(k).at + 1));
        });
        QList<CallRow> moved;
        for (qsizetype k = 0; k < batch.size() && !copy; ++k) {
            if (!stayed.contains(int(k)))
                moved.append(calls.at(batch.at(k).at));
        }
        followRemoved(steps, moved, calls, from);
        // A batch that could not get through as one (no room to write it down or to write a folder
        // anew) is tried call by call: a call alone needs less room, the last record of a folder none.
        for (const int k : stayed) {
            const qsizetype at = batch.at(k).at;
            if (batch.size() > 1)
                steps.progress(int(at + 1));
            if (batch.size() == 1 || !CopyOrMoveCall(calls.at(at), destinationKey, copy))
                stay(at);
            else if (!copy)
                followRemoved(steps, {calls.at(at)}, calls, at + 1);
        }
        batch.clear();
        waves.clear();
    };
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QString wave = common::WaveFileName(calls.at(i).record).toCaseFolded();
        if (batch.size() == BatchCalls || waves.contains(wave))
            runBatch();
        std::optional<Prepared> call = prepare(calls.at(i), i, destinationKey);
        if (!call) {
            stay(i);
            continue;
        }
        batch.append(std::move(*call));
        waves.insert(wave);
    }
    runBatch();
    return failed;
}

void CopyOrMoveDone(CallsGridModel& grid, const QString& sourceKey, const QString& destinationKey, bool copy,
                    int failed, CallsWindow& window) {
    window.setProgress(0);
    window.hideProgress();
    if (!copy) {
        restoreSelection(grid, window);
        window.setItemCount(grid.rowCount());
    }
    for (const QString& key :
         {sourceKey, destinationKey, common::LastFolderKey.toString(), common::dayFolderKey(window.today())})
        window.refreshFolderCaption(key);
    if (failed > 0)
        window.reportNotMoved(failed);
}

bool CopyOrMoveCalls(CallsGridModel& grid, QList<CallRow> calls, const QString& sourceKey,
                     const QString& destinationKey, bool copy, CallsWindow& window) {
    window.showProgress(int(calls.size()));
    const int failed = CopyOrMoveCalls(std::move(calls), destinationKey, copy, stepsOn(grid, window));
    CopyOrMoveDone(grid, sourceKey, destinationKey, copy, failed, window);
    return failed == 0;
}

int DeleteForGood(QList<CallRow> calls, const Steps& steps) {
    int failed = 0;
    for (qsizetype from = 0; from < calls.size(); from += BatchCalls) {
        const qsizetype end = std::min<qsizetype>(from + BatchCalls, calls.size());
        steps.progress(int(from + 1));
        // The batch's recordings are written down first, so a program cut off once the records went
        // has its next start remove them. Without room for that the calls still go: it frees room.
        QList<transfers::Recording> recordings;
        for (qsizetype i = from; i < end; ++i) {
            if (common::CallType::hasWaveFile(calls.at(i).record.CallType))
                recordings.append({calls.at(i).folderKey, common::WaveFileName(calls.at(i).record)});
        }
        const std::optional<QStringList> journal =
            recordings.isEmpty() ? std::nullopt : transfers::writeDeletion(recordings);
        // Each folder's records of the batch go in one step; then the recordings no call names any more.
        QList<CallRow> removed;
        QList<qsizetype> stayed;
        QStringList folders;
        for (qsizetype i = from; i < end; ++i)
            folders.append(calls.at(i).folderKey);
        for (const QList<qsizetype>& group : common::groupByFolder(folders)) {
            QList<RecordFile::Removal> chosen;
            for (const qsizetype j : group)
                chosen.append({calls.at(from + j).index, calls.at(from + j).identity()});
            const QString& folder = folders.at(group.first());
            const std::optional<QList<int>> gone = RecordFile::removeMany(folder, chosen);
            QStringList waveFiles;
            for (const qsizetype j : group) {
                const CallRow& call = calls.at(from + j);
                if (!gone || !gone->contains(call.index)) {
                    stayed.append(from + j);
                    continue;
                }
                removed.append(call);
                if (common::CallType::hasWaveFile(call.record.CallType))
                    waveFiles.append(common::WaveFileName(call.record));
            }
            transfers::removeUnnamed(folder, waveFiles);
        }
        followRemoved(steps, removed, calls, from);
        // As a move's batch: a folder that could not be written anew gets its calls one by one.
        std::sort(stayed.begin(), stayed.end());
        for (const qsizetype i : std::as_const(stayed)) {
            if (end - from == 1 || !deleteCall(calls.at(i)))
                ++failed;
            else
                followRemoved(steps, {calls.at(i)}, calls, i + 1);
        }
        for (const QString& written : journal.value_or(QStringList()))
            QFile::remove(written);
    }
    return failed;
}

void DeleteDone(CallsGridModel& grid, CallsWindow& window) {
    window.setProgress(0);
    window.hideProgress();
    restoreSelection(grid, window);
    window.setItemCount(grid.rowCount());
}

bool DeleteSelectedForGood(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window) {
    QList<CallRow> calls = SelectedCalls(grid, std::move(selectedRows));
    window.showProgress(int(calls.size()));
    const int failed = DeleteForGood(std::move(calls), stepsOn(grid, window));
    DeleteDone(grid, window);
    return failed == 0;
}

void RemoveSelectedFromLast(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window) {
    RemoveCallsFromLast(grid, SelectedCalls(grid, std::move(selectedRows)), window);
}

QList<common::LastEntry> LastEntries(const QList<CallRow>& calls) {
    QList<common::LastEntry> entries;
    entries.reserve(calls.size());
    for (const CallRow& call : calls)
        entries.append({call.index, call.folderKey});
    return entries;
}

void RemovedFromLast(CallsGridModel& grid, const QList<CallRow>& calls, CallsWindow& window) {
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

void RemoveCallsFromLast(CallsGridModel& grid, const QList<CallRow>& calls, CallsWindow& window) {
    // The index keeps its own order and whatever was added to it since the view was filled.
    common::RecentIndex::removeEntries(LastEntries(calls));
    RemovedFromLast(grid, calls, window);
}

void EmptyFolderFiles(const QString& folderKey, CallsWindow& window) {
    if (!common::isSafeFolderKey(folderKey))
        return;
    // Every file of the folder, hidden ones too; no folder below it.
    const QDir folder(common::folderPath(folderKey));
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QString dataFile = QFileInfo(common::dataFilePath(folderKey)).fileName();
    QStringList recordings;
    QStringList others;
    for (const QString& file : files) {
        if (file == dataFile)
            continue;
        (file.endsWith(u".wav", Qt::CaseInsensitive) ? recordings : others).append(file);
    }
    window.showProgress(int(files.size()));
    // As a deletion for good: the recordings are written down before the records go, so that a
    // program cut off in between has its next start remove them. Without room for that the records
    // still go first: no call is left without its recording.
    QList<transfers::Recording> written;
    for (const QString& name : std::as_const(recordings))
        written.append({folderKey, name});
    const std::optional<QStringList> journals = transfers::writeDeletion(written);
    int done = 0;
    if (files.contains(dataFile)) {
        RecordFile::removeFile(folderKey); // under its lock, its index entries with it
        window.setProgress(++done);
    }
    for (qsizetype from = 0; from < recordings.size(); from += BatchCalls) {
        const QStringList batch = recordings.mid(from, BatchCalls);
        transfers::removeUnnamed(folderKey, batch);
        done += int(batch.size());
        window.setProgress(done);
    }
    for (const QString& file : std::as_const(others)) {
        QFile::remove(folder.absoluteFilePath(file));
        window.setProgress(++done);
    }
    for (const QString& journal : journals.value_or(QStringList()))
        QFile::remove(journal);
    window.hideProgress();
    window.showSelectedFolderAgain();
}

bool FolderHoldsCalls(const QString& folderKey) {
    if (RecordFile::dataSize(folderKey) >= 1)
        return true;
    // Recordings whose records are gone (an emptying cut off by an older program) are calls to clear.
    return !QDir(common::folderPath(folderKey))
                .entryList({u"*.wav"_s}, QDir::Files | QDir::Hidden | QDir::System)
                .isEmpty();
}

} // namespace gui::mdlCallsList
