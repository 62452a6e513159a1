/*
 * Reads, appends, changes and removes fixed-size records in a folder's record file. Except for
 * dataSize() and readAllUnlocked(), the operations go through openData(), which checks the folder
 * key and opens a LockedFile; that object stays on the stack until the work is done, so check and
 * change fall under one lock. Changes to one record pass openRecord(), which can also demand that
 * the record is still the expected call. Removals end in removeHeld() or removeFile(), which hand
 * the actual change to RecentIndex as a callback, so file and index change together. The record
 * file is therefore locked first and the index second.
 */
#include "RecordFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "CodePage.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecentIndex.h"

namespace common {
namespace {

constexpr int Size = CallRecord::RecordSize;

bool openData(LockedFile& file, QStringView folderKey, LockedFile::Mode mode) {
    return isSafeFolderKey(folderKey) && file.open(dataFilePath(folderKey), mode);
}

bool isRecordNumber(const LockedFile& file, int n) {
    return n >= 1 && n <= wholeRecordCount(file.size());
}

// Needs a file that is already open, so a caller can check a record and change it without letting
// go of the lock. A number out of range and a short read both give nullopt.
std::optional<StoredRecord> readHeld(const LockedFile& file, int n) {
    if (!isRecordNumber(file, n))
        return std::nullopt;
    std::optional<QByteArray> bytes = file.readAt(recordOffset(n), Size);
    if (!bytes || bytes->size() != Size)
        return std::nullopt;
    // Decoding has to come before the return, which moves the bytes away and leaves nothing to
    // decode.
    CallRecord record = CallRecord::decode(*bytes);
    return StoredRecord{std::move(*bytes), std::move(record)};
}

// Opens the file and checks that record n is there and, when expected is given, still that call.
bool openRecord(LockedFile& file, QStringView folderKey, int n, const std::optional<CallIdentity>& expected) {
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting) || !isRecordNumber(file, n))
        return false;
    // Without an expected call the number alone decides, and the change hits whichever call holds
    // that number now.
    if (!expected)
        return true;
    const std::optional<StoredRecord> stored = readHeld(file, n);
    return stored && expected->matches(stored->record);
}

// Removes records (numbers ascending, each one there) from the held file, the index following.
bool removeHeld(LockedFile& file, QStringView folderKey, const QList<int>& numbers) {
    const qint64 size = file.size();
    if (size < 0)
        return false;
    // Cutting at the start of the last whole record also drops a torn tail behind it.
    if (numbers.size() == 1 && numbers.first() == wholeRecordCount(size)) {
        return RecentIndex::followRecordsRemoved(
            folderKey, numbers, [&] { return file.truncate(recordOffset(numbers.first())); });
    }
    // Everything around the removed records, a torn tail included.
    QList<LockedFile::Range> kept;
    qint64 from = 0;
    // Each step keeps the gap before a removed record and resumes after it. Removing 2 and 4 of
    // five 467-byte records keeps bytes 0-466, 934-1400 and 1868-2334. Numbers out of order or
    // given twice would make a range of negative length.
    for (const int n : numbers) {
        kept.append({from, recordOffset(n) - from});
        from = recordOffset(n + 1);
    }
    kept.append({from, size - from});
    // The copying is done before the index is locked; under both locks only the commit is left.
    std::optional<LockedFile::Replacement> replacement = file.prepareReplacement(kept);
    return replacement && RecentIndex::followRecordsRemoved(
                              folderKey, numbers, [&] { return file.commitReplacement(*replacement); });
}

} // namespace

// matches() trims the record it is given but not the identity it compares with, so an identity
// filled in by hand must be trimmed already.
CallIdentity CallIdentity::of(const CallRecord& record) {
    return {record.CallerName.trimmed(), record.CallerNumber.trimmed(), record.CallDate.trimmed(),
            record.CallTime.trimmed()};
}

namespace RecordFile {

// Takes no lock and gives the raw length, a torn tail included. A refused key gives 0 like a
// missing file.
qint64 dataSize(QStringView folderKey) {
    if (!isSafeFolderKey(folderKey))
        return 0;
    const QFileInfo info(dataFilePath(folderKey));
    return info.isFile() ? info.size() : 0;
}

std::optional<StoredRecord> read(QStringView folderKey, int n) {
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return std::nullopt;
    return readHeld(file, n);
}

std::optional<QByteArray> readAll(QStringView folderKey) {
    return readFrom(folderKey, 1);
}

std::optional<QByteArray> readFrom(QStringView folderKey, int n) {
    LockedFile file;
    if (n < 1 || !openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < 0)
        return std::nullopt;
    // A number past the end is held at the end of the whole records: with three records of 467
    // bytes, n = 9 starts at 1401 and asks for 0 bytes.
    const qint64 from = std::min(recordOffset(n), wholeRecordCount(size) * Size);
    return file.readAt(from, wholeRecordCount(size) * Size - from);
}

bool scan(QStringView folderKey, const std::function<void(QByteArrayView records, int firstNumber)>& visit) {
    // About a megabyte of whole records: the file's bytes pass through one small buffer.
    constexpr int BlockRecords = (1 << 20) / Size;
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return false;
    const qint64 size = file.size();
    if (size < 0)
        return false;
    const int count = int(wholeRecordCount(size));
    // A block holds 1048576 / 467 = 2245 records, so 5000 records come as blocks starting at 1,
    // 2246 and 4491, the last with 510.
    for (int first = 1; first <= count; first += BlockRecords) {
        const int records = std::min(BlockRecords, count - first + 1);
        const std::optional<QByteArray> block = file.readAt(recordOffset(first), qint64(records) * Size);
        if (!block || block->size() != qint64(records) * Size)
            return false;
        // The view is valid only during the call, as the block is freed after it. Blocks already
        // visited are not taken back when a later read fails.
        visit(*block, first);
    }
    return true;
}

RecordsRead readAllUnlocked(QStringView folderKey) {
    if (!isSafeFolderKey(folderKey))
        return {std::nullopt, true};
    const int fd = ::open(QFile::encodeName(dataFilePath(folderKey)).constData(), O_RDONLY | O_CLOEXEC);
    // Only a missing file or folder counts as absent; any other failure leaves the flag false, so
    // the caller does not take the calls for gone.
    if (fd < 0)
        return {std::nullopt, errno == ENOENT || errno == ENOTDIR};
    QByteArray bytes;
    char block[65536];
    // Reads until the end instead of asking for a size first, since without the lock an append may
    // lengthen the file meanwhile.
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);
    // An append under way may have left part of a record at the end; it is cut off here.
    bytes.truncate(wholeRecordCount(bytes.size()) * Size);
    return {std::move(bytes), false};
}

int append(QByteArrayView recordBytes, QStringView folderKey, std::optional<int> indexCap) {
    if (recordBytes.size() != Size)
        return 0;
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::Create))
        return 0;
    const qint64 size = file.size();
    if (size < 0)
        return 0;
    // Only whole records count, so a torn tail is written over: 1000 bytes hold two records and 66
    // stray bytes, and the new record becomes number 3 at offset 934.
    const int number = int(wholeRecordCount(size)) + 1;
    if (!file.writeAt(recordOffset(number), recordBytes))
        return 0;
    const qint64 end = recordOffset(number + 1);
    if (size > end)
        file.truncate(end);
    if (indexCap)
        RecentIndex::add(LastEntry{number, folderKey.toString()}, *indexCap);
    return number;
}

bool put(QByteArrayView recordBytes, QStringView folderKey, int n,
         const std::optional<CallIdentity>& expected) {
    LockedFile file;
    return recordBytes.size() == Size && openRecord(file, folderKey, n, expected) &&
           file.writeAt(recordOffset(n), recordBytes);
}

bool setMark(QStringView folderKey, int n, CallRecord::Field markField, QStringView mark,
             const std::optional<CallIdentity>& expected) {
    // One byte is written, so a wider field is refused before the file is opened.
    if (CallRecord::fieldWidth(markField) != 1)
        return false;
    LockedFile file;
    return openRecord(file, folderKey, n, expected) &&
           file.writeAt(recordOffset(n) + CallRecord::fieldOffset(markField),
                        fitField(mark.isEmpty() ? u" " : mark.first(1), 1));
}

bool remove(QStringView folderKey, int n, const std::optional<CallIdentity>& expected) {
    LockedFile file;
    return openRecord(file, folderKey, n, expected) && removeHeld(file, folderKey, {n});
}

// All choices are checked against the file before anything moves, so their numbers mean the same
// layout throughout.
std::optional<QList<int>> removeMany(QStringView folderKey, const QList<Removal>& chosen) {
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return std::nullopt;
    QList<int> numbers;
    for (const Removal& removal : chosen) {
        const std::optional<StoredRecord> stored = readHeld(file, removal.n);
        if (stored && removal.expected.matches(stored->record))
            numbers.append(removal.n);
    }
    std::sort(numbers.begin(), numbers.end());
    // The same record chosen twice passes the check twice; 5, 2, 5 becomes 2, 5, as removeHeld()
    // needs.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.isEmpty())
        return numbers;
    if (!removeHeld(file, folderKey, numbers))
        return std::nullopt;
    return numbers;
}

bool removeFile(QStringView folderKey) {
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return false;
    // The file is still held while it is deleted, so lock order is the same as for removing
    // records.
    return RecentIndex::followFileRemoved(folderKey, [&] { return QFile::remove(file.path()); });
}

} // namespace RecordFile
} // namespace common
