#include "RecordFile.h"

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

std::optional<StoredRecord> readHeld(const LockedFile& file, int n) {
    if (!isRecordNumber(file, n))
        return std::nullopt;
    std::optional<QByteArray> bytes = file.readAt(recordOffset(n), Size);
    if (!bytes || bytes->size() != Size)
        return std::nullopt;
    CallRecord record = CallRecord::decode(*bytes);
    return StoredRecord{std::move(*bytes), std::move(record)};
}

// Opens the file and checks that record n is there and, when expected is given, still that call.
bool openRecord(LockedFile& file, QStringView folderKey, int n, const std::optional<CallIdentity>& expected) {
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting) || !isRecordNumber(file, n))
        return false;
    if (!expected)
        return true;
    const std::optional<StoredRecord> stored = readHeld(file, n);
    return stored && expected->matches(stored->record);
}

} // namespace

CallIdentity CallIdentity::of(const CallRecord& record) {
    return {record.CallerName.trimmed(), record.CallerNumber.trimmed(), record.CallDate.trimmed(),
            record.CallTime.trimmed()};
}

namespace RecordFile {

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
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < 0)
        return std::nullopt;
    return file.readAt(0, wholeRecordCount(size) * Size);
}

RecordsRead readAllUnlocked(QStringView folderKey) {
    if (!isSafeFolderKey(folderKey))
        return {std::nullopt, true};
    const int fd = ::open(QFile::encodeName(dataFilePath(folderKey)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt, errno == ENOENT || errno == ENOTDIR};
    QByteArray bytes;
    char block[65536];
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
    if (CallRecord::fieldWidth(markField) != 1)
        return false;
    LockedFile file;
    return openRecord(file, folderKey, n, expected) &&
           file.writeAt(recordOffset(n) + CallRecord::fieldOffset(markField),
                        fitField(mark.isEmpty() ? u" " : mark.first(1), 1));
}

bool remove(QStringView folderKey, int n, const std::optional<CallIdentity>& expected) {
    LockedFile file;
    if (!openRecord(file, folderKey, n, expected))
        return false;
    if (n == wholeRecordCount(file.size()))
        return RecentIndex::followRecordRemoved(folderKey, n, [&] { return file.truncate(recordOffset(n)); });
    std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return false;
    bytes->remove(recordOffset(n), Size);
    std::optional<LockedFile::Replacement> rest = file.prepareReplacement(*bytes);
    return rest &&
           RecentIndex::followRecordRemoved(folderKey, n, [&] { return file.commitReplacement(*rest); });
}

bool removeFile(QStringView folderKey) {
    LockedFile file;
    if (!openData(file, folderKey, LockedFile::Mode::OpenExisting))
        return false;
    return RecentIndex::followFileRemoved(folderKey, [&] { return QFile::remove(file.path()); });
}

} // namespace RecordFile
} // namespace common
