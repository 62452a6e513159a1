#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "LastEntry.h"
#include "RecordFile.h"

// The recent-calls index \Data\Last, shared by both programs: newest first, one LastEntry a line.
// Every change is one read-modify-write under the index's lock, written through a temporary file.
// Lock order: a holder of a record file's lock may take the index's, never the other way round. A
// record is written whole before it is listed, and records move only while the index is held, so
// under the index's lock every line names what it names for good.
namespace common::RecentIndex {

// The lines as they are now; empty for a missing index, which is not created.
QStringList readLines();

// Creates the index empty when it is missing. False when it could not be made.
bool ensureExists();

// Lists entry first and keeps at most cap lines in all (none with a cap below 1).
void add(const LastEntry& entry, int cap);

// Removes line lineNumber (1 = first). Any other number leaves the index as it was (false).
bool removeLine(int lineNumber);

// Removes one line for each of entries (the first line equal to it that is not taken yet); the
// other lines keep their order, lines added meanwhile included.
void removeEntries(const QList<LastEntry>& entries);

// For RecordFile, which holds the folder's record file: runs removal (of records, numbers ascending,
// or of the whole record file) while the index is held too and, when it succeeded, keeps the index in
// step: the removed records' lines go and the higher numbers of that folder move down past them
// (every line of the folder goes with its file). The result of removal.
bool followRecordsRemoved(QStringView folderKey, const QList<int>& records,
                          const std::function<bool()>& removal);
bool followFileRemoved(QStringView folderKey, const std::function<bool()>& removal);

// Runs rename (of the store folder oldKey to newKey) while the index is held and, when it went
// through, names the new place in every line of that folder or a folder below it, so no reader in
// between takes those lines for calls that are gone. The result of rename.
bool followFolderRenamed(QStringView oldKey, QStringView newKey, const std::function<bool()>& rename);

// An entry whose record is there and valid.
struct Resolved {
    LastEntry entry;
    StoredRecord stored;
    // Its line in the index as it was read (0 = first), and as the index stands afterwards.
    qsizetype line = 0;
    qsizetype lineAfter = 0;
};

// What a prune found besides the entries, for a page that counts the lines and numbers them.
struct PruneReport {
    qsizetype linesRead = 0;
    // The index now holds what was resolved as lineAfter says: none was dropped, or the rewrite went
    // through.
    bool inStep = true;
};

// Resolves every line to its record and drops the lines that name nothing (a folder, record file or
// record that is not there, a line that is no entry), all under the index's lock, so an entry
// another program lists meanwhile waits and is kept. A line whose record file cannot be read now
// (no permission, a read error) or whose record is no valid call stays. The index is written again
// only when a line was dropped. The entries that resolved, in the index's order. With maxLines, only
// the first maxLines lines are read; the lines after them stay as they are.
QList<Resolved> resolveAndPrune(PruneReport* report = nullptr, std::optional<int> maxLines = std::nullopt);

// Removes line lineNumber (1 = first) only while it resolves to a record that meant accepts, so a line
// that has come to name another call stays. Reads the index up to that line. False when nothing went.
bool removeLineIf(int lineNumber, const std::function<bool(const Resolved&)>& meant);

} // namespace common::RecentIndex
