#pragma once

#include <QString>
#include <QStringList>

namespace e2e {

// argv_dump, the program a test names where the programs start one (a forwarding program): started
// with an output path first, it writes down the other arguments it got and how it was started.
QString argDumpProgram();

// What one run of argv_dump wrote for the output path `out`; empty lists while it has not run.
struct ArgDump {
    QStringList arguments; // the arguments after the output path, as received
    QStringList status;    // "pid <n>", "sid <n>", "SigBlk: ...", "SigIgn: ...", "fd <n> <target>"
    // The rest of the status line beginning with key ("pid", "fd 0", "SigBlk:"), trimmed.
    QString statusValue(const QString& key) const;
};
ArgDump readArgDump(const QString& out);

// Waits until argv_dump has written `out` (it renames the file into place whole).
bool waitForArgDump(const QString& out, int deadlineMs = 15000);

} // namespace e2e
