#include "Calls.h"

#include <optional>

#include "AppPaths.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "LastEntry.h"

namespace svc::mdlCalls {
namespace {

QString indexPath() {
    return common::programPath(common::LastIndexFile.toString());
}

// One read-modify-write of the index under its lock; edit returns false to leave the file as it is.
template <typename Edit> void editLastLines(Edit edit) {
    common::LockedFile file;
    if (!file.open(indexPath(), common::LockedFile::Mode::Create))
        return;
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return;
    QStringList lines = common::splitIndexLines(*bytes);
    if (edit(lines))
        file.replaceContents(common::joinIndexLines(lines));
}

} // namespace

int lastIndexCap(qint32 txtlNumOfItemsInLast) {
    return txtlNumOfItemsInLast < 1 ? 30 : txtlNumOfItemsInLast;
}

QStringList ReadLastLines() {
    common::LockedFile file;
    if (!file.open(indexPath(), common::LockedFile::Mode::OpenExisting))
        return {};
    const std::optional<QByteArray> bytes = file.readAll();
    return bytes ? common::splitIndexLines(*bytes) : QStringList();
}

void AddToLast(int recordNumber, const QString& folderKey, qint32 txtlNumOfItemsInLast) {
    const int cap = lastIndexCap(txtlNumOfItemsInLast);
    editLastLines([&](QStringList& lines) {
        if (lines.size() > cap - 1)
            lines.resize(cap - 1);
        lines.prepend(common::LastEntry{recordNumber, folderKey}.format());
        return true;
    });
}

void DeleteFromLast(int lineNumber) {
    editLastLines([lineNumber](QStringList& lines) {
        if (lineNumber < 1 || lineNumber > lines.size())
            return false;
        lines.removeAt(lineNumber - 1);
        return true;
    });
}

void CountLastCalls(int& calls, int& messages, int& newCalls, int& newMessages) {
    calls = messages = newCalls = newMessages = 0;
    for (const QString& line : ReadLastLines()) {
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
