#include "Journal.h"

#include <QDateTime>
#include <QFile>

#include "AppPaths.h"
#include "CodePage.h"
#include "RegionalFormat.h"

namespace common {

namespace {
SystemJournal& systemJournal() {
    static SystemJournal writer;
    return writer;
}
} // namespace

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

void setSystemJournal(SystemJournal writer) {
    systemJournal() = std::move(writer);
}

void writeSystemJournal(const QString& sSource, const QString& sText, qint32 lNumber) {
    if (const SystemJournal& writer = systemJournal())
        writer(sSource, sText, lNumber);
}

} // namespace common
