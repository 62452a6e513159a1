/*
 * Thin layer between the calls windows and the record files: it encodes and decodes records and
 * passes each request on to RecordFile by folder key and record number. Writes to an existing
 * record also pass the identity of the expected call.
 */
#include "mdlCallsList.h"

namespace gui::mdlCallsList {

using common::CallRecord;
namespace RecordFile = common::RecordFile;

bool ReadCallRecord(CallRecord& record, const QString& folderKey, int recordNumber) {
    std::optional<common::StoredRecord> stored = RecordFile::read(folderKey, recordNumber);
    if (!stored)
        return false;
    // The caller's record is replaced even if the result is then false for an invalid one; it
    // stays untouched only when nothing could be read.
    record = std::move(stored->record);
    return record.isValid();
}

int AppendCallRecord(const CallRecord& record, const QString& folderKey) {
    return RecordFile::append(record.encode(), folderKey);
}

bool PutCallRecord(const CallRecord& record, const QString& folderKey, int recordNumber) {
    return RecordFile::put(record.encode(), folderKey, recordNumber, common::CallIdentity::of(record));
}

bool SetReadMark(int recordNumber, const QString& folderKey, const QString& mark,
                 const common::CallIdentity& expected) {
    return RecordFile::setMark(folderKey, recordNumber, CallRecord::ReadMarkField, mark, expected);
}

bool SetFlagMark(int recordNumber, const QString& folderKey, const QString& mark,
                 const common::CallIdentity& expected) {
    return RecordFile::setMark(folderKey, recordNumber, CallRecord::FlagMarkField, mark, expected);
}

bool DeleteCallRecord(int recordNumber, const QString& folderKey, const common::CallIdentity& expected) {
    return RecordFile::remove(folderKey, recordNumber, expected);
}

qint64 FolderDataSize(const QString& folderKey) {
    return RecordFile::dataSize(folderKey);
}

// Lines are counted by CR LF pairs: "a", CR LF, "b" has one pair, so two lines and 18. From five
// lines on the height stays at 54.
int NoteExtraHeight(QStringView note) {
    switch (note.count(u"\r\n") + 1) {
    case 1:
        return 2;
    case 2:
        return 18;
    case 3:
        return 30;
    case 4:
        return 42;
    default:
        return 54;
    }
}

} // namespace gui::mdlCallsList
