#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringView>

#include "CallRecord.h"
#include "LastEntry.h"
#include "RecordFile.h"

namespace gui {

class CallsGridModel;
class CallsWindow;
class FolderTreeModel;
struct CallRow;

// The desktop program's side of the calls store: records, unread counts and captions, copy, move and
// delete of calls, and the recent-calls view. Record numbers count from 1; a change aimed at a record
// is refused when the number is not a record of the file or the record there is no longer the call
// the caller means (its identity), so a stale row never changes another call.
namespace mdlCallsList {

// Records of one folder. A missing record file reads nothing and is not created by any change but
// an append.
bool ReadCallRecord(common::CallRecord& record, const QString& folderKey, int recordNumber);
int AppendCallRecord(const common::CallRecord& record, const QString& folderKey);
// Only over the same call (the record's own identity), marks and note as given.
bool PutCallRecord(const common::CallRecord& record, const QString& folderKey, int recordNumber);
bool SetReadMark(int recordNumber, const QString& folderKey, const QString& mark,
                 const common::CallIdentity& expected);
bool SetFlagMark(int recordNumber, const QString& folderKey, const QString& mark,
                 const common::CallIdentity& expected);
bool DeleteCallRecord(int recordNumber, const QString& folderKey, const common::CallIdentity& expected);
qint64 FolderDataSize(const QString& folderKey);

// Extra height of a row for its note, by the note's lines: 2, 18, 30, 42, or 54 from five lines on.
int NoteExtraHeight(QStringView note);

// Unread counts and folder captions: "  (n)" after the name and bold while n > 0.
void RefreshFolderCaption(FolderTreeModel& tree, const QString& folderKey);
QString StripUnreadSuffix(const QString& caption);
int CountUnreadInFolder(const QString& folderKey);
int CountUnreadInLast();

// Copies or moves the row's call (record and wave file) into the destination folder. A move
// appends, checks the copy, places the wave file, and only then removes the source record; nothing
// is removed when a step fails, and no other file is ever replaced. False when nothing was done.
bool CopyOrMoveCall(const CallRow& row, const QString& destinationKey, bool copy);

// The calls of the selected rows (row numbers of the grid), in grid order.
QList<CallRow> SelectedCalls(const CallsGridModel& grid, QList<int> selectedRows);

// The operations on the selected rows, or on calls taken from the grid earlier (a dialog's): each
// call is found by its folder, record number and identity, whatever the grid shows now, and the rows
// that show a call that left its folder or the index go. Each returns false when a call could not be
// handled; its row then stays.
bool CopyOrMoveSelected(CallsGridModel& grid, QList<int> selectedRows, const QString& sourceKey,
                        const QString& destinationKey, bool copy, CallsWindow& window);
bool CopyOrMoveCalls(CallsGridModel& grid, QList<CallRow> calls, const QString& sourceKey,
                     const QString& destinationKey, bool copy, CallsWindow& window);
bool DeleteSelectedForGood(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window);

// The same operations in two halves, for a caller that carries the store's side out on another
// thread: the first half changes only files and tells its steps as it goes, the second brings the
// window up to date once every step has reached the grid. Each first half returns the number of
// calls that could not be handled.
struct Steps {
    std::function<void(int call)> progress;          // the call under way, counting from 1
    std::function<void(const QList<CallRow>&)> left; // calls that left their folders, numbered as before
    std::function<void(qsizetype at)> stayed = {};   // when given: a call not handled, by its place
};
int CopyOrMoveCalls(QList<CallRow> calls, const QString& destinationKey, bool copy, const Steps& steps);
void CopyOrMoveDone(CallsGridModel& grid, const QString& sourceKey, const QString& destinationKey, bool copy,
                    int failed, CallsWindow& window);
int DeleteForGood(QList<CallRow> calls, const Steps& steps);
void DeleteDone(CallsGridModel& grid, CallsWindow& window);
void RemoveSelectedFromLast(CallsGridModel& grid, QList<int> selectedRows, CallsWindow& window);
void RemoveCallsFromLast(CallsGridModel& grid, const QList<CallRow>& calls, CallsWindow& window);
// Its two halves: the entries the index loses (RecentIndex::removeEntries), and the rows that go.
QList<common::LastEntry> LastEntries(const QList<CallRow>& calls);
void RemovedFromLast(CallsGridModel& grid, const QList<CallRow>& calls, CallsWindow& window);
// Rows that show the same call: its folder, record number and identity.
bool SameCall(const CallRow& a, const CallRow& b);
// The calls of rows to file into the destination: each once, however many rows of the recent calls
// show it, less those that are in the destination already.
QList<CallRow> CallsToFile(const QList<CallRow>& rows, const QString& destinationKey);
// Deletes every file of the folder (hidden ones too), its record file included; subfolders stay. The
// recordings go as a deletion for good's do: written down first, so that a cut leaves none behind.
void EmptyFolderFiles(const QString& folderKey, CallsWindow& window);
// The folder holds calls to empty: records, or recordings left without them.
bool FolderHoldsCalls(const QString& folderKey);

// Fills the grid from the recent-calls index, dropping from it the entries that no longer resolve.
void FillLastView(CallsGridModel& grid, CallsWindow& window);
// Fills the grid with the whole records of a store folder's record file, sorted as the grid was, the
// first row current; a folder without one shows as empty.
void FillFolderView(CallsGridModel& grid, const QString& folderKey, CallsWindow& window);

} // namespace mdlCallsList
} // namespace gui
