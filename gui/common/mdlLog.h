#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;

// The desktop program's journals (day files of \Journal\) and what the journal viewer does with them.
namespace gui::mdlLog {

// Journal flags, non-zero = on: read once at start from Properties\TabLog.
extern int bLogSys;
extern int bLogCalls;

// Reads chkLogSys and chkLogCalls ("1" = on) and hands the system journal to the shared layers
// (settings, wave), so the flag holds for their lines too. Call once at start.
void Start();

// "<time> : <message>" to today's _Sys.txt / _Calls.txt while its flag is on.
void WriteSysJournal(const QString& sMsg);
void WriteCallsJournal(const QString& sMsg);

// The kinds the viewer lists, in the order of its kind list.
enum JournalKind { AllJournals = 0, SystemJournal = 1, CallsJournal = 2, WebJournal = 3 };

// The journal files of a kind, newest first; names that do not start with a date come last.
QStringList JournalFileNames(JournalKind kind);
// Orders the two parallel lists by date, newest first; equal dates keep their order.
void SortJournalFiles(QList<QDate>& dates, QStringList& names);
// Fills the list with the kind's files, newest first, and selects the first.
void ListJournalFiles(QListWidget* list, JournalKind kind);
// Fills the list with the lines of \Journal\<name>, one entry per line; empty when it cannot be read.
void LoadJournalFile(QListWidget* list, const QString& sName);
bool DeleteJournalFile(const QString& sName);
// Deletes every file of \Journal\ but "LogDir" last changed at or before today at 00:00 moved by
// months (zero or negative) calendar months.
void PurgeJournal(int months);

} // namespace gui::mdlLog
