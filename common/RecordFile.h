#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include "CallRecord.h"

namespace common {

// What tells one call from another in its folder whatever its marks and note say: the trimmed caller
// name and number, date and time. A change aimed at a record that no longer matches is refused, so a
// record number gone stale (records deleted meanwhile) never changes another call.
struct CallIdentity {
    QString callerName;
    QString callerNumber;
    QString callDate;
    QString callTime;

    static CallIdentity of(const CallRecord& record);
    bool matches(const CallRecord& record) const { return of(record) == *this; }
    friend bool operator==(const CallIdentity&, const CallIdentity&) = default;
};

// One record as the file holds it, and as readers see it.
struct StoredRecord {
    QByteArray bytes;
    CallRecord record;
};

// The record file "Data" of a store folder, shared by both programs. Every operation opens the file
// under its lock, works and closes it before returning; a folder key that would leave the program
// folder is refused. Record numbers run from 1 to the number of whole records.
namespace RecordFile {

// Length in bytes; 0 when the file is missing.
qint64 dataSize(QStringView folderKey);

// Record n; nullopt when the file is missing or n is not a record number.
std::optional<StoredRecord> read(QStringView folderKey, int n);

// The bytes of every whole record, in one read; nullopt when the file is missing.
std::optional<QByteArray> readAll(QStringView folderKey);
// The same from record n on (empty past the last one).
std::optional<QByteArray> readFrom(QStringView folderKey, int n);

// Reads the whole records a block at a time under the file's lock, handing visit each block and the
// number of its first record. False when the file is missing or could not be read to its end.
bool scan(QStringView folderKey, const std::function<void(QByteArrayView records, int firstNumber)>& visit);

// What a read of a whole record file gave: its whole records, or whether the file is simply not there
// (no such folder or file, a key that names nothing) rather than out of reach (no permission, an
// error while reading).
struct RecordsRead {
    std::optional<QByteArray> bytes;
    bool absent = false;
};

// The same without taking the file's lock, for a holder of the index's lock (RecentIndex): the
// records the index names are whole and in place while it is held, and waiting here for a record
// file's lock would reverse the lock order.
RecordsRead readAllUnlocked(QStringView folderKey);

// Appends 467 bytes after the last whole record (a torn tail is overwritten), creating the file but
// never the folder. With indexCap, lists the record first in \Data\Last, keeping at most indexCap
// lines, before the record file is let go: a delete in that folder cannot come between. The new
// record's number, or 0 when nothing was written.
int append(QByteArrayView recordBytes, QStringView folderKey, std::optional<int> indexCap = std::nullopt);

// Overwrites record n with 467 bytes; when expected is given, only while the record still matches it.
bool put(QByteArrayView recordBytes, QStringView folderKey, int n,
         const std::optional<CallIdentity>& expected = std::nullopt);

// Sets one mark (read, flag or emergency) of record n to mark's first character, a blank when empty:
// that one byte is written, nothing else. Refused as put() refuses.
bool setMark(QStringView folderKey, int n, CallRecord::Field markField, QStringView mark,
             const std::optional<CallIdentity>& expected = std::nullopt);

// Removes record n; the later records move down one place. The index follows under the same lock:
// its entries of record n go and its higher numbers of that folder move down. Both new contents are
// written before either is put in place, so a disk too full for one changes neither. The last record
// goes by cutting the file, which needs no room at all. Refused as put() refuses.
bool remove(QStringView folderKey, int n, const std::optional<CallIdentity>& expected = std::nullopt);

// A record chosen for removal: its number and the call it must still be.
struct Removal {
    int n = 0;
    CallIdentity expected;
};

// Removes the chosen records in one step, as remove() removes one (a single record at the end by
// cutting the file, more by one rewrite), the index following under the same lock. A record that is
// not there or no longer that call stays. The numbers of the records removed, ascending; nullopt when
// the file could not be opened or written anew, and then nothing changed.
std::optional<QList<int>> removeMany(QStringView folderKey, const QList<Removal>& chosen);

// Removes the record file itself, and the index entries of that folder with it.
bool removeFile(QStringView folderKey);

} // namespace RecordFile
} // namespace common
