#pragma once

#include <QByteArray>
#include <QList>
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
// The same without its delete tokens, which another run of the server makes differently.
QString withoutTokens(QString page);
// The targets of a calls page's delete links, in row order, as a browser follows them.
QList<QByteArray> deleteLinks(const QByteArray& page);
// The token an options page's form carries; empty when it has none.
QByteArray formToken(const QByteArray& page);
// Line n of the program folder's English language file, as a page shows it.
QString englishText(int n);

} // namespace webtest
