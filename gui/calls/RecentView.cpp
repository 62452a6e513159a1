/*
 * Turns the recent-calls index or one folder's records into grid rows; both ways end in showRows,
 * which brings the window into step with the grid. The other two functions work on rows alone: one
 * tells whether two show the same call, the other uses it to pick the calls to file.
 */
#include "mdlCallsList.h"

#include <algorithm>

#include "CallsGridModel.h"
#include "CallsWindow.h"
#include "FolderKey.h"
#include "RecentIndex.h"

namespace gui::mdlCallsList {

namespace {

void showRows(CallsGridModel& grid, QList<CallRow> rows, CallsWindow& window) {
    grid.setRows(std::move(rows));
    window.setItemCount(grid.rowCount());
    const bool any = grid.rowCount() > 0;
    if (any) {
        // Sorted before row 0 is made current, so the selection lands on the top row of the final
        // order.
        grid.sortAgain();
        window.setCurrentRow(0);
    }
    window.MakeEditMenuEna(any);
    window.setNoItemsVisible(!any);
}

} // namespace

void FillLastView(CallsGridModel& grid, CallsWindow& window) {
    common::RecentIndex::ensureExists();
    const QList<common::RecentIndex::Resolved> resolved = common::RecentIndex::resolveAndPrune();
    QList<CallRow> rows;
    rows.reserve(resolved.size());
    for (const common::RecentIndex::Resolved& r : resolved)
        rows.append(CallRow::of(r.stored.record, r.entry.folderKey, r.entry.record));
    showRows(grid, std::move(rows), window);
}

bool SameCall(const CallRow& a, const CallRow& b) {
    // Folder and number alone are not enough: after a removal another call can stand at the same
    // number.
    return a.index == b.index && common::sameFolderKey(a.folderKey, b.folderKey) &&
           a.identity() == b.identity();
}

QList<CallRow> CallsToFile(const QList<CallRow>& rows, const QString& destinationKey) {
    QList<CallRow> distinct;
    for (const CallRow& call : rows) {
        if (common::sameFolderKey(call.folderKey, destinationKey))
            continue;
        // Rows A, B, A give A, B: the first of equal rows stays, in the order given.
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const CallRow& d) { return SameCall(d, call); }))
            distinct.append(call);
    }
    return distinct;
}

void FillFolderView(CallsGridModel& grid, const QString& folderKey, CallsWindow& window) {
    showRows(grid, folderRows(folderKey), window);
}

} // namespace gui::mdlCallsList
