/*
 * Reads back the call records and the recent-calls index from the program folder, and can lay a
 * first record for a day. Paths, record size and encoding come from the common library, so the
 * tests carry no layout of their own.
 */
#include "StoredCalls.h"

#include <QFile>

#include "AppPaths.h"
#include "FolderKey.h"
#include "LastEntry.h"
#include "RegionalFormat.h"

namespace e2e {

StoredRecords readRecords(const QString& folderKey) {
    StoredRecords stored;
    QFile file(common::dataFilePath(folderKey));
    if (!file.open(QIODevice::ReadOnly))
        return stored;
    stored.bytes = file.readAll();
    constexpr int size = common::CallRecord::RecordSize;
    // Bytes left over after the last whole record stay in stored.bytes but give no record.
    for (qsizetype at = 0; at + size <= stored.bytes.size(); at += size)
        stored.records << common::CallRecord::decode(QByteArrayView(stored.bytes).sliced(at, size));
    return stored;
}

QStringList recentCallLines() {
    QFile file(common::programPath(common::LastIndexFile.toString()));
    return file.open(QIODevice::ReadOnly) ? common::splitIndexLines(file.readAll()) : QStringList();
}

bool writeFirstCallOfTheDay(QDate day, const QString& callerName, const QString& callerNumber) {
    common::CallRecord first;
    first.CallType = QStringLiteral("0");
    first.CallerName = callerName;
    first.CallerNumber = callerNumber;
    first.CallDate = common::shortDate(day);
    first.CallTime = QStringLiteral("0:00:01 AM");
    QFile data(common::dataFilePath(common::dayFolderKey(day)));
    // WriteOnly empties an existing file first, so this record replaces whatever the day had.
    return data.open(QIODevice::WriteOnly) && data.write(first.encode()) == common::CallRecord::RecordSize;
}

} // namespace e2e
