/*
 * Gives the line service its operations on call records and the recent-calls index, passing the
 * file work to RecordFile and RecentIndex. The stored item limit goes through lastIndexCap
 * wherever an index entry is added, so a raw 0 never reaches the index as a cap.
 */
#include "Calls.h"

#include "RecentIndex.h"
#include "RecordFile.h"

namespace svc::mdlCalls {

int lastIndexCap(qint32 txtlNumOfItemsInLast) {
    return txtlNumOfItemsInLast < 1 ? 30 : txtlNumOfItemsInLast;
}

int AddCallRecord(const common::CallRecord& record, const QString& folderKey, bool bNotInLast,
                  qint32 txtlNumOfItemsInLast) {
    // Left empty, the cap tells append not to list the record in the index.
    std::optional<int> cap;
    if (!bNotInLast)
        cap = lastIndexCap(txtlNumOfItemsInLast);
    return common::RecordFile::append(record.encode(), folderKey, cap);
}

void AddToLast(int recordNumber, const QString& folderKey, qint32 txtlNumOfItemsInLast) {
    common::RecentIndex::add(common::LastEntry{recordNumber, folderKey}, lastIndexCap(txtlNumOfItemsInLast));
}

void SetRecordRead(int recordNumber, const QString& folderKey, const QString& mark) {
    common::RecordFile::setMark(folderKey, recordNumber, common::CallRecord::ReadMarkField, mark);
}

bool ReadCallRecord(common::CallRecord& record, const QString& folderKey, int recordNumber) {
    const std::optional<common::StoredRecord> stored = common::RecordFile::read(folderKey, recordNumber);
    if (!stored)
        return false;
    // The caller's record is replaced before the validity test, so it can change even when the
    // result is false.
    record = stored->record;
    return record.isValid();
}

QStringList ReadLastLines() {
    return common::RecentIndex::readLines();
}

void DeleteFromLast(int lineNumber) {
    common::RecentIndex::removeLine(lineNumber);
}

} // namespace svc::mdlCalls
