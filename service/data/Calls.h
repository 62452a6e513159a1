#pragma once

#include <QString>
#include <QStringList>

#include "CallInfo.h"
#include "CallRecord.h"

// The line service's call records and recent-calls index. Every operation opens what it needs under
// that file's lock and closes it before returning; failures skip the step silently. Folder keys that
// would leave the program folder are refused.
namespace svc::mdlCalls {

// The index cap: txtlNumOfItemsInLast, with a value below 1 counting as 30.
int lastIndexCap(qint32 txtlNumOfItemsInLast);

// Appends the record after the folder's last whole record and, unless bNotInLast, lists it first in
// the index. The record's number, or 0 when nothing was written (missing folder).
int AddCallRecord(const common::CallRecord& record, const QString& folderKey, bool bNotInLast,
                  qint32 txtlNumOfItemsInLast);

// Puts "recordNumber:folderKey" first in \Data\Last and keeps at most cap - 1 older lines.
void AddToLast(int recordNumber, const QString& folderKey, qint32 txtlNumOfItemsInLast);

// Sets the read mark of an existing record to mark's first character (a blank when empty). Changes
// that one byte only; creates nothing.
void SetRecordRead(int recordNumber, const QString& folderKey, const QString& mark);

// True when the record exists and its call date reads as a date. A missing file or number leaves
// record as it was.
bool ReadCallRecord(common::CallRecord& record, const QString& folderKey, int recordNumber);

// The index lines, empty for a missing index.
QStringList ReadLastLines();

void CountLastCalls(int& calls, int& messages, int& newCalls, int& newMessages);

// Removes line lineNumber (1 = first); any other number leaves the index as it was.
void DeleteFromLast(int lineNumber);

// Fills callInfo from entry entryNumber (1 = newest). An empty or missing index leaves it as it was;
// an entry out of range or whose record cannot be read gives empty fields.
void GetLastCall(int entryNumber, CallInfo& callInfo, bool bMarkRead);

} // namespace svc::mdlCalls
