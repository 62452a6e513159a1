#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "CallRecord.h"

// Calls laid into the program folder VELLUMOR_HOME names, as the line service leaves them.
namespace webtest {

inline constexpr char DayKey[] = "\\Data\\Log\\2026\\12\\16\\";

common::CallRecord call(const QString& name, const QString& number, const QString& type,
                        const QString& time = QStringLiteral("9:05:07 PM"));
// Appends the record to the folder's record file, making the folder; its record number (0 on failure).
int addRecord(const QString& folderKey, const common::CallRecord& record);
// Writes the record's wave file beside it; its real path.
QString writeWave(const QString& folderKey, const common::CallRecord& record, const QByteArray& bytes);
void writeIndex(const QStringList& lines);
QStringList readIndex();
// The calls page without the time it was made, which two pages of one store may differ by.
QString withoutTime(QString page);

} // namespace webtest
