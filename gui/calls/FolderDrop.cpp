#include "FolderDrop.h"

#include <algorithm>

#include <QDate>

#include "CallsGridModel.h"
#include "CallsWindow.h"
#include "FolderKey.h"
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

// Copies the calls into the target; the rows of the calls copied leave the view and the index.
bool copyOutOfLast(CallsGridModel& grid, const QList<CallRow>& rows, const QList<CallRow>& calls,
                   const QString& targetKey, CallsWindow& window) {
    QList<CallRow> copied;
    int failed = 0;
    window.showProgress(int(calls.size()));
    for (qsizetype i = 0; i < calls.size(); ++i) {
        window.setProgress(int(i + 1));
        if (!mdlCallsList::CopyOrMoveCall(calls.at(i), targetKey, true)) {
            ++failed;
            continue;
        }
        for (const CallRow& row : rows) {
            if (sameCall(row, calls.at(i)))
                copied.append(row);
        }
    }
    window.hideProgress();
    mdlCallsList::RemoveCallsFromLast(grid, copied, window);
    refreshSources(calls, window);
    for (const QString& key :
         {targetKey, common::LastFolderKey.toString(), common::dayFolderKey(window.today())})
        window.refreshFolderCaption(key);
    if (failed > 0)
        window.reportNotMoved(failed);
    return failed == 0;
}

} // namespace

bool TakesDrop(int folderKind) {
    return folderKind == mdlTree::UserFolderKind || folderKind == mdlTree::SavedKind ||
           folderKind == mdlTree::RecycleKind;
}

bool Drop(CallsGridModel& grid, const QList<CallRow>& calls, int sourceKind, const QString& targetKey,
          bool moveFromLast, CallsWindow& window) {
    const QList<CallRow> toFile = callsToFile(calls, targetKey);
    if (toFile.isEmpty())
        return true;
    if (sourceKind == mdlTree::LastKind && !moveFromLast)
        return copyOutOfLast(grid, calls, toFile, targetKey, window);
    const bool filed =
        mdlCallsList::CopyOrMoveCalls(grid, toFile, toFile.first().folderKey, targetKey, false, window);
    refreshSources(toFile, window);
    // A call the recent view listed twice: a row left behind names a record that went with the call.
    bool removed = false;
    for (const CallRow& call : toFile) {
        const auto rows =
            std::count_if(calls.begin(), calls.end(), [&](const CallRow& c) { return sameCall(c, call); });
        const std::optional<common::StoredRecord> stored =
            common::RecordFile::read(call.folderKey, call.index);
        if (rows < 2 || (stored && call.identity().matches(stored->record)))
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
    return filed;
}

} // namespace gui::FolderDrop
