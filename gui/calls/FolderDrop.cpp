#include "FolderDrop.h"

#include <algorithm>
#include <memory>

#include <QDate>

#include "CallsGridModel.h"
#include "CallsInBackground.h"
#include "CallsWindow.h"
#include "FolderKey.h"
#include "RecentIndex.h"
#include "RecordFile.h"
#include "mdlCallsList.h"
#include "mdlTree.h"

namespace gui::FolderDrop {
namespace {

bool sameCall(const CallRow& a, const CallRow& b) {
    return a.index == b.index && common::sameFolderKey(a.folderKey, b.folderKey) &&
           a.identity() == b.identity();
}

// The calls once each, less those that are in the target already.
QList<CallRow> callsToFile(const QList<CallRow>& calls, const QString& targetKey) {
    QList<CallRow> distinct;
    for (const CallRow& call : calls) {
        if (common::sameFolderKey(call.folderKey, targetKey))
            continue;
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const CallRow& d) { return sameCall(d, call); }))
            distinct.append(call);
    }
    return distinct;
}

void refreshSources(const QList<CallRow>& calls, CallsWindow& window) {
    QStringList done;
    for (const CallRow& call : calls) {
        if (std::none_of(done.begin(), done.end(),
                         [&](const QString& key) { return common::sameFolderKey(key, call.folderKey); })) {
            done.append(call.folderKey);
            window.refreshFolderCaption(call.folderKey);
        }
    }
}

// A call the recent view listed twice, moved: a row left behind names a record that went with the call.
void removeRowsLeftBehind(CallsGridModel& grid, const QList<CallRow>& rows, const QList<CallRow>& moved,
                          CallsWindow& window) {
    bool removed = false;
    for (const CallRow& call : moved) {
        const auto listed =
            std::count_if(rows.begin(), rows.end(), [&](const CallRow& c) { return sameCall(c, call); });
        const std::optional<common::StoredRecord> stored =
            common::RecordFile::read(call.folderKey, call.index);
        if (listed < 2 || (stored && call.identity().matches(stored->record)))
            continue;
        for (int r = grid.rowOfCall(call); r >= 0; r = grid.rowOfCall(call, r)) {
            grid.removeRows(r, 1);
            removed = true;
        }
    }
    if (removed) {
        window.setItemCount(grid.rowCount());
        window.setNoItemsVisible(grid.rowCount() == 0);
        window.MakeEditMenuEna(grid.rowCount() > 0);
    }
}

// Copies the calls into the target; the rows of the calls copied leave the view and the index.
bool copyOutOfLast(CallsInBackground& runner, const QList<CallRow>& rows, const QList<CallRow>& calls,
                   const QString& targetKey) {
    // The rows of the calls copied, found on the thread and taken out of the view at the end.
    auto copied = std::make_shared<QList<CallRow>>();
    return runner.Run(
        int(calls.size()),
        [rows, calls, targetKey, copied](const mdlCallsList::Steps& steps) {
            int failed = 0;
            for (qsizetype i = 0; i < calls.size(); ++i) {
                steps.progress(int(i + 1));
                if (!mdlCallsList::CopyOrMoveCall(calls.at(i), targetKey, true)) {
                    ++failed;
                    continue;
                }
                for (const CallRow& row : rows) {
                    if (sameCall(row, calls.at(i)))
                        copied->append(row);
                }
            }
            common::RecentIndex::removeEntries(mdlCallsList::LastEntries(*copied));
            return failed;
        },
        [calls, targetKey, copied](CallsGridModel& grid, CallsWindow& window, int failed) {
            window.hideProgress();
            mdlCallsList::RemovedFromLast(grid, *copied, window);
            refreshSources(calls, window);
            for (const QString& key :
                 {targetKey, common::LastFolderKey.toString(), common::dayFolderKey(window.today())})
                window.refreshFolderCaption(key);
            if (failed > 0)
                window.reportNotMoved(failed);
        });
}

} // namespace

bool TakesDrop(int folderKind) {
    return folderKind == mdlTree::UserFolderKind || folderKind == mdlTree::SavedKind ||
           folderKind == mdlTree::RecycleKind;
}

bool Drop(CallsInBackground& runner, const QList<CallRow>& calls, int sourceKind, const QString& targetKey,
          bool moveFromLast) {
    const QList<CallRow> toFile = callsToFile(calls, targetKey);
    if (toFile.isEmpty())
        return true;
    if (sourceKind == mdlTree::LastKind && !moveFromLast)
        return copyOutOfLast(runner, calls, toFile, targetKey);
    const QString sourceKey = toFile.first().folderKey;
    return runner.Run(
        int(toFile.size()),
        [toFile, targetKey](const mdlCallsList::Steps& steps) {
            return mdlCallsList::CopyOrMoveCalls(toFile, targetKey, false, steps);
        },
        [calls, toFile, sourceKey, targetKey](CallsGridModel& grid, CallsWindow& window, int failed) {
            mdlCallsList::CopyOrMoveDone(grid, sourceKey, targetKey, false, failed, window);
            refreshSources(toFile, window);
            removeRowsLeftBehind(grid, calls, toFile, window);
        });
}

} // namespace gui::FolderDrop
