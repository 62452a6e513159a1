#pragma once

#include <QString>

#include "CallRecord.h"

namespace svc {

// One call in the line service's memory: the call in progress, or the call the voice menu is at.
// The start values are those of a new call but for its date and time, which the line controller sets.
struct CallInfo {
    QString CallerName = QStringLiteral("UNKNOWN");
    QString CallerNumber = QStringLiteral("UNKNOWN");
    QString CallTime;
    QString CallDate;
    // The wave file's name for the call in progress; its full path for a call read back.
    QString MessagePath;
    QString Length = QStringLiteral("0:00:00");
    QString Contact;
    qint16 ReadFlag = 0;
    QString CallType = QStringLiteral("0");
    QString Response;
    qint16 Emergency = 0;
};

// The record written at the end of a call: flag mark and note left unset, read mark "0".
common::CallRecord toCallRecord(const CallInfo& call, const QString& callType, int lineIndex);

// Fills a call from a record read back (the voice menu): texts trimmed, the wave file looked for in
// the day folder of the call's date, the contact named by the contacts reader. Response and
// Emergency stay as they were.
void fillFromRecord(CallInfo& call, const common::CallRecord& record);

} // namespace svc
