#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The one regional format both programs write and read, whatever the process locale:
// short date M/d/yyyy, long time h:mm:ss AP, long date "dddd, MMMM d, yyyy", medium time h:mm AP.
namespace common {

QString shortDate(QDate date);
QString longTime(QTime time);
QString longDate(QDate date);
QString mediumTime(QTime time);

// The short date with "/" turned into "-" (journal and wave file names).
QString dateToFileText(QDate date);

// Readers accept the short date, and times as "h:mm[:ss] AP" or "H:mm[:ss]". Invalid when unreadable.
QDate parseDate(QStringView text);
QTime parseTime(QStringView text);

} // namespace common
