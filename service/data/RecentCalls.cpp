/*
 * Reads the list of last calls and follows its entries to the stored call records, either to count
 * them or to fill a CallInfo for one of them.
 */
#include "Calls.h"

#include <optional>

#include "LastEntry.h"

namespace svc::mdlCalls {

void CountLastCalls(int& calls, int& messages, int& newCalls, int& newMessages) {
    calls = messages = newCalls = newMessages = 0;
    for (const QString& line : ReadLastLines()) {
        // Counted before parsing, so a line whose record cannot be read still adds to calls alone.
        // An unread message adds one to all four counters.
        ++calls;
        const std::optional<common::LastEntry> entry = common::LastEntry::parse(line);
        common::CallRecord record;
        if (!entry || !ReadCallRecord(record, entry->folderKey, entry->record))
            continue;
        const bool message = common::CallType::hasWaveFile(record.CallType);
        const bool unread = record.ReadMark.trimmed() == u"0";
        messages += message ? 1 : 0;
        newCalls += unread ? 1 : 0;
        newMessages += message && unread ? 1 : 0;
    }
}

void GetLastCall(int entryNumber, CallInfo& callInfo, bool bMarkRead) {
    const QStringList lines = ReadLastLines();
    if (lines.isEmpty())
        return;
    std::optional<common::LastEntry> entry;
    // Entry numbers start at 1. A number out of range leaves entry empty, so callInfo is filled
    // from a default record and nothing is marked.
    if (entryNumber >= 1 && entryNumber <= lines.size())
        entry = common::LastEntry::parse(lines.at(entryNumber - 1));
    common::CallRecord record;
    if (entry)
        ReadCallRecord(record, entry->folderKey, entry->record);
    fillFromRecord(callInfo, record);
    if (bMarkRead && entry)
        SetRecordRead(entry->record, entry->folderKey, QStringLiteral("1"));
}

} // namespace svc::mdlCalls
