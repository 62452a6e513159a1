/*
 * Filters the recent-calls index under one lock, held from the read through the keep calls to the
 * rewrite, so no other lock holder's change is lost.
 */
#include "IndexMaintenance.h"

#include <optional>

#include "AppPaths.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "LastEntry.h"

namespace common {

IndexPrune pruneLastIndex(const std::function<bool(const QString& line)>& keep) {
    IndexPrune result;
    LockedFile file;
    if (!file.open(programPath(LastIndexFile.toString()), LockedFile::Mode::OpenExisting))
        return result;
    const std::optional<QByteArray> bytes = file.readAll();
    if (!bytes)
        return result;
    result.lines = splitIndexLines(*bytes);
    QStringList keptLines;
    for (qsizetype i = 0; i < result.lines.size(); ++i) {
        if (keep(result.lines.at(i))) {
            result.kept.append(i);
            keptLines.append(result.lines.at(i));
        }
    }
    // Comparing counts is enough because lines are only left out: 3 kept of 5 rewrites the file, 5
    // of 5 does not.
    if (keptLines.size() != result.lines.size())
        result.fileHoldsKept = file.replaceContents(joinIndexLines(keptLines));
    return result;
}

} // namespace common
