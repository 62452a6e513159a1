#include "StoredCalls.h"

#include <QFile>

#include "AppPaths.h"
#include "FolderKey.h"
#include "LastEntry.h"

namespace e2e {

StoredRecords readRecords(const QString& folderKey) {
    StoredRecords stored;
    QFile file(common::dataFilePath(folderKey));
    if (!file.open(QIODevice::ReadOnly))
        return stored;
    stored.bytes = file.readAll();
    constexpr int size = common::CallRecord::RecordSize;
    for (qsizetype at = 0; at + size <= stored.bytes.size(); at += size)
        stored.records << common::CallRecord::decode(QByteArrayView(stored.bytes).sliced(at, size));
    return stored;
}

QStringList recentCallLines() {
    QFile file(common::programPath(common::LastIndexFile.toString()));
    return file.open(QIODevice::ReadOnly) ? common::splitIndexLines(file.readAll()) : QStringList();
}

} // namespace e2e
