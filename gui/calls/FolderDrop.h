#pragma once

#include <QList>
#include <QString>

namespace gui {

class CallsInBackground;
struct CallRow;

// Calls of the calls grid dragged onto a folder of the folder tree.
namespace FolderDrop {

// The folders that take dropped calls, by kind: a user folder, the saved-folders root and the recycle
// folder.
bool TakesDrop(int folderKind);

// Files the dragged calls into the folder targetKey, from the view of the folder kind sourceKind.
// From the recent-calls view (kind 9) they are copied there and leave the view and the index, staying
// in their own folders too; with moveFromLast, and from every other view, they are moved. Each call
// goes once however many rows show it, and a call already in the target stays as it is. The runner
// files them off the window's thread, in its own grid and window; finished() tells whether a call
// could not be filed (it stays where it was). False when the runner was busy and nothing was done.
bool Drop(CallsInBackground& runner, const QList<CallRow>& calls, int sourceKind, const QString& targetKey,
          bool moveFromLast);

} // namespace FolderDrop
} // namespace gui
