#include "Calls.h"

#include "CodePage.h"
#include "FileLock.h"
#include "FolderKey.h"

namespace svc::mdlCalls {

int AddCallRecord(const common::CallRecord& record, const QString& folderKey, bool bNotInLast,
                  qint32 txtlNumOfItemsInLast) {
    if (!common::isSafeFolderKey(folderKey))
        return 0;
    int number = 0;
    {
        common::LockedFile file;
        // The folder must exist already: the call made it when it started.
        if (!file.open(common::dataFilePath(folderKey), common::LockedFile::Mode::Create))
            return 0;
        const qint64 size = file.size();
        if (size < 0)
            return 0;
        number = int(common::wholeRecordCount(size)) + 1;
        // A torn tail is overwritten, so the new record starts on a record boundary.
        if (!file.writeAt(common::recordOffset(number), record.encode()))
            return 0;
        const qint64 end = common::recordOffset(number + 1);
        if (size > end)
            file.truncate(end);
    }
    if (!bNotInLast)
        AddToLast(number, folderKey, txtlNumOfItemsInLast);
    return number;
}

void SetRecordRead(int recordNumber, const QString& folderKey, const QString& mark) {
    if (!common::isSafeFolderKey(folderKey) || recordNumber < 1)
        return;
    common::LockedFile file;
    if (!file.open(common::dataFilePath(folderKey), common::LockedFile::Mode::OpenExisting))
        return;
    if (recordNumber > common::wholeRecordCount(file.size()))
        return;
    const QByteArray byte = common::fitField(mark.isEmpty() ? QStringLiteral(" ") : mark.left(1), 1);
    file.writeAt(common::recordOffset(recordNumber) +
                     common::CallRecord::fieldOffset(common::CallRecord::ReadMarkField),
                 byte);
}

bool ReadCallRecord(common::CallRecord& record, const QString& folderKey, int recordNumber) {
    if (!common::isSafeFolderKey(folderKey))
        return false;
    common::LockedFile file;
    if (!file.open(common::dataFilePath(folderKey), common::LockedFile::Mode::OpenExisting))
        return false;
    if (recordNumber < 1 || recordNumber > common::wholeRecordCount(file.size()))
        return false;
    const std::optional<QByteArray> bytes =
        file.readAt(common::recordOffset(recordNumber), common::CallRecord::RecordSize);
    if (!bytes || bytes->size() != common::CallRecord::RecordSize)
        return false;
    record = common::CallRecord::decode(*bytes);
    return record.isValid();
}

} // namespace svc::mdlCalls
