/*
 * Files calls dropped on a folder by handing the work to a background runner. Calls from the
 * recent view are copied out of it unless a move is asked for; otherwise the calls are moved, and
 * when that is done the captions and the grid are brought up to date.
 */
#include "FolderDrop.h"

#include <algorithm>

#include "CallsGridModel.h"
#include "CallsInBackground.h"
#include "CallsWindow.h"
#include "FolderKey.h"
#include "RecordFile.h"
#include "mdlCallsList.h"
#include "mdlTree.h"

namespace gui::FolderDrop {
namespace {

void refreshSources(const QList<CallRow>& calls, CallsWindow& window) {
    QStringList done;
    for (const CallRow& call : calls) {
        // Calls moved out of the recent view can come from several folders; each folder's caption
        // is refreshed once, however many of its calls went.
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
        const auto listed = std::count_if(rows.begin(), rows.end(),
                                          [&](const CallRow& c) { return mdlCallsList::SameCall(c, call); });
        const std::optional<common::StoredRecord> stored =
            common::RecordFile::read(call.folderKey, call.index);
        // The record number may by now hold another call, so the identity decides, not the mere
        // presence of a record. A call that could not be moved still matches and keeps its rows.
        if (listed < 2 || (stored && call.identity().matches(stored->record)))
            continue;
        // After a removal the next row has slid into position r, so the search goes on with r and
        // not r + 1.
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

} // namespace

bool TakesDrop(int folderKind) {
    return folderKind == mdlTree::UserFolderKind || folderKind == mdlTree::SavedKind ||
           folderKind == mdlTree::RecycleKind;
}

bool Drop(CallsInBackground& runner, const QList<CallRow>& calls, int sourceKind, const QString& targetKey,
          bool moveFromLast) {
    if (sourceKind == mdlTree::LastKind && !moveFromLast)
        return runner.CopyOutOfLast(calls, targetKey);
    const QList<CallRow> toFile = mdlCallsList::CallsToFile(calls, targetKey);
    // Nothing to file is not a refusal by the runner, hence true. The check also guards the
    // first() below.
    if (toFile.isEmpty())
        return true;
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
