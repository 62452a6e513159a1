#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "LastEntry.h"
#include "RecordFile.h"

// The recent-calls index \Data\Last, shared by both programs: newest first, one LastEntry a line.
// Every change is one read-modify-write under the index's lock, written through a temporary file.
// Lock order: a holder of a record file's lock may take the index's, never the other way round.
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

// Keeps the index in step with RecordFile::remove of record in that folder: its lines go, higher
// numbers of the folder move down. RecordFile calls it while it holds the record file's lock.
void followRecordRemoved(QStringView folderKey, int record);

// Drops every line of that folder (its record file is gone).
void followFileRemoved(QStringView folderKey);

// An entry whose record is there and valid.
struct Resolved {
    LastEntry entry;
    StoredRecord stored;
};

// Resolves every line to its record and drops the lines that do not resolve (a folder or record
// that is gone, a line that is no entry) from the file. The records are read without holding the
// index; the dead lines are dropped only when the index is still what was read, else it is read
// again, so an entry another program adds meanwhile is never lost. The entries that resolved, in
// the index's order.
QList<Resolved> resolveAndPrune();

} // namespace common::RecentIndex
