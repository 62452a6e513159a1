#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "CallRecord.h"

// The calls store as the programs left it in the program folder VELLUMOR_HOME names, read as a test
// checks it: the record file of a store folder and the recent-calls index.
namespace e2e {

struct StoredRecords {
    QByteArray bytes;                  // the record file as it stands (empty when missing)
    QList<common::CallRecord> records; // its whole records, in order
};
// The record file ("Data") of a store folder, named by its FolderKey ("\Data\Log\2026\12\16\").
StoredRecords readRecords(const QString& folderKey);

// The lines of \Data\Last, newest first; empty when there is none.
QStringList recentCallLines();

// Lays the day's first call (one with nothing kept, at 0:00:01 AM) as the only record of its day
// folder's record file, made with it; the folder must exist. A record file begun so takes the next
// records into its first block, also on a disk with no room left. True when written.
bool writeFirstCallOfTheDay(QDate day, const QString& callerName, const QString& callerNumber);

} // namespace e2e
