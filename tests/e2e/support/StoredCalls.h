#pragma once

#include <QByteArray>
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

} // namespace e2e
