#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

namespace common {

// What a prune of the recent-calls index read and kept.
struct IndexPrune {
    // Every line of \Data\Last, in file order (empty when the index is missing or unreadable).
    QStringList lines;
    // Positions in lines (0-based) of the lines kept, in order.
    QList<qsizetype> kept;
    // The file holds exactly the kept lines now: nothing was dropped, or the rewrite succeeded.
    bool fileHoldsKept = true;
};

// Reads \Data\Last under its lock and asks keep about each line, in order, once. When a line was
// dropped the index is rewritten with the kept lines (a temporary file renamed over it) before the
// lock is let go; otherwise the file is left untouched, and a missing index is not made. keep runs
// under the index lock and may take a record file's lock (index first, then record files: never the
// other way round).
IndexPrune pruneLastIndex(const std::function<bool(const QString& line)>& keep);

} // namespace common
