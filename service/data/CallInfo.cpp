/*
 * Converts between a call held in memory and its stored record. The two directions are not mirror
 * images: contact and wave file path are not put in the record but worked out again on reading,
 * while the response is written and not read back.
 */
#include "CallInfo.h"

#include "ContactsReader.h"
#include "FolderKey.h"
#include "RegionalFormat.h"
#include "WaveFileName.h"

namespace svc {

// The type comes from callType; call.CallType and call.ReadFlag are not used.
common::CallRecord toCallRecord(const CallInfo& call, const QString& callType, int lineIndex) {
    common::CallRecord record;
    record.EmergencyMark = QString::number(call.Emergency);
    record.leaveUnset(common::CallRecord::FlagMarkField);
    record.CallType = callType;
    record.CallerName = call.CallerName;
    record.CallerNumber = call.CallerNumber;
    record.CallDate = call.CallDate;
    record.CallTime = call.CallTime;
    record.Length = call.Length;
    record.LineNumber = QString::number(lineIndex);
    record.ReadMark = QStringLiteral("0");
    record.Response = call.Response;
    record.leaveUnset(common::CallRecord::NoteField);
    return record;
}

void fillFromRecord(CallInfo& call, const common::CallRecord& record) {
    call.CallerName = record.CallerName.trimmed();
    call.CallerNumber = record.CallerNumber.trimmed();
    call.CallDate = record.CallDate.trimmed();
    call.CallTime = record.CallTime.trimmed();
    call.Length = record.Length.trimmed();
    call.CallType = record.CallType.trimmed();
    // A blank or non-numeric mark converts to 0.
    call.ReadFlag = qint16(record.ReadMark.trimmed().toShort());
    // Cleared first, so a call without a wave file or with an unreadable date does not keep the
    // path of the call held before.
    call.MessagePath.clear();
    if (common::CallType::hasWaveFile(call.CallType)) {
        // Looked for in the day folder of its date, whatever folder holds the record now.
        const QDate date = common::parseDate(call.CallDate);
        if (date.isValid())
            call.MessagePath = common::folderPath(common::dayFolderKey(date)) + common::WaveFileName(record);
    }
    call.Contact = mdlContacts::GetContactName(call.CallerName, call.CallerNumber);
}

} // namespace svc
