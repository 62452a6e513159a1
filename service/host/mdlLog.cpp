#include "mdlLog.h"

#include <QMutex>

#include "Journal.h"

namespace svc::mdlLog {

int bLogSys = 0;
int bLogWWW = 0;

namespace {

// A line that comes again and again in a row is written a hundred times, then counted rather than written
// again (a flood of a modem's touch tones): the count is written before the next other line.
constexpr qint64 WrittenInARow = 100;

// The last system line, how many times it was written in a row and how many times it came since.
// Worker threads journal too.
struct LastLine {
    QMutex lock;
    QString source;
    QString text;
    qint32 number = 0;
    qint64 written = 0;
    qint64 repeats = 0;
};

LastLine& lastLine() {
    static LastLine last;
    return last;
}

QString sysLine(const QString& sSource, const QString& sText, qint32 lNumber) {
    return sSource + u"->" + sText + u'(' + QString::number(lNumber) + u')';
}

} // namespace

void WriteSys(const QString& sText, qint32 lNumber, const QString& sSource) {
    if (bLogSys == 0)
        return;
    LastLine& last = lastLine();
    QMutexLocker locker(&last.lock);
    if (sText == last.text && sSource == last.source && lNumber == last.number) {
        if (last.written >= WrittenInARow) {
            ++last.repeats;
            return;
        }
        ++last.written;
        common::appendJournalLine(QStringLiteral("_Sys.txt"), sysLine(sSource, sText, lNumber));
        return;
    }
    if (last.repeats > 0)
        common::appendJournalLine(
            QStringLiteral("_Sys.txt"),
            sysLine(last.source,
                    last.text + (last.repeats == 1 ? QStringLiteral(" (1 more time)")
                                                   : QStringLiteral(" (%1 more times)").arg(last.repeats)),
                    last.number));
    last.source = sSource;
    last.text = sText;
    last.number = lNumber;
    last.written = 1;
    last.repeats = 0;
    common::appendJournalLine(QStringLiteral("_Sys.txt"), sysLine(sSource, sText, lNumber));
}

void WriteWWW(const QString& sText) {
    if (bLogWWW == 0)
        return;
    common::appendJournalLine(QStringLiteral("_WWW.txt"), sText);
}

} // namespace svc::mdlLog
