#include "Journal.h"

#include <QDateTime>
#include <QFile>

#include "AppPaths.h"
#include "CodePage.h"
#include "RegionalFormat.h"

namespace common {

QString journalFile(QDate day, const QString& suffix) {
    return programPath(u"\\Journal\\" + dateToFileText(day) + suffix);
}

bool appendJournalLine(const QString& suffix, const QString& message) {
    const QDateTime now = QDateTime::currentDateTime();
    QFile file(journalFile(now.date(), suffix));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = toAnsi(QString(longTime(now.time()) + u" : " + message)) + "\r\n";
    return file.write(line) == line.size();
}

} // namespace common
