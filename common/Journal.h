#pragma once

#include <functional>

#include <QDate>
#include <QString>

namespace common {

// The day file of one journal kind: <program folder>/Journal/<M-d-yyyy><suffix>, suffix e.g. "_Sys.txt".
QString journalFile(QDate day, const QString& suffix);

// Appends "<time> : <message>" and CR LF to today's file of the kind. The file stays open for the day
// while its path still names it. Returns false when the line could not be written; callers may ignore it.
bool appendJournalLine(const QString& suffix, const QString& message);

// The program's own system journal, as the shared layers (settings, wave, speech) reach it. Each program
// hands in its writer at start, which applies its journal flags and its line shape; until one is handed
// in, the shared layers journal nothing. Set it before any worker thread journals.
using SystemJournal = std::function<void(const QString& sSource, const QString& sText, qint32 lNumber)>;
void setSystemJournal(SystemJournal writer);
void writeSystemJournal(const QString& sSource, const QString& sText, qint32 lNumber = 0);
// The lines this thread has handed to the system journal so far, written or not: a reader that keeps
// what it read can tell whether reading it journalled anything.
quint64 systemJournalCount();

} // namespace common
