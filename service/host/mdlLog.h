#pragma once

#include <QString>

// The line service's journal: system lines to the day's _Sys.txt, web lines to the day's _WWW.txt.
namespace svc::mdlLog {

// Read once at start from Properties\TabLog (chkLogSys, chkLogWWW); non-zero = on.
extern int bLogSys;
extern int bLogWWW;

// "<time> : <source>-><text>(<number>)" while bLogSys is set.
void WriteSys(const QString& sText, qint32 lNumber, const QString& sSource);

// "<time> : <text>" while bLogWWW is set.
void WriteWWW(const QString& sText);

} // namespace svc::mdlLog
