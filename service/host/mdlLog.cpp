#include "mdlLog.h"

#include "Journal.h"

namespace svc::mdlLog {

int bLogSys = 0;
int bLogWWW = 0;

void WriteSys(const QString& sText, qint32 lNumber, const QString& sSource) {
    if (bLogSys == 0)
        return;
    common::appendJournalLine(QStringLiteral("_Sys.txt"),
                              sSource + u"->" + sText + u'(' + QString::number(lNumber) + u')');
}

void WriteWWW(const QString& sText) {
    if (bLogWWW == 0)
        return;
    common::appendJournalLine(QStringLiteral("_WWW.txt"), sText);
}

} // namespace svc::mdlLog
