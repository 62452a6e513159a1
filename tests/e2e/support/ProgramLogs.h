#pragma once

#include <QString>
#include <QStringList>

// What the programs write down about themselves in the program folder VELLUMOR_HOME names: the
// journal's day files and the null sound device's log. Read afresh at every call.
namespace e2e {

// Every day file of one journal kind ("_Sys.txt", "_WWW.txt"), oldest day first, as one text. A run
// that crosses midnight writes two files; reading them all keeps a test free of the date.
QString journalText(const QString& suffix = QStringLiteral("_Sys.txt"));
// The same lines cut at CR LF, each without its time and " : ".
QStringList journalMessages(const QString& suffix = QStringLiteral("_Sys.txt"));
// The names of those day files ("12-16-2026_Sys.txt"), oldest day first: a test takes the day a
// program wrote from the last of them rather than from the clock.
QStringList journalFileNames(const QString& suffix = QStringLiteral("_Sys.txt"));
// True when a day file of that kind exists, even an empty one.
bool journalWritten(const QString& suffix = QStringLiteral("_Sys.txt"));

// The null sound device's log (.sound.log), one operation a line; empty when there is none.
QStringList soundLog();

} // namespace e2e
