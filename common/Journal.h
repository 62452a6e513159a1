#pragma once

#include <QDate>
#include <QString>

namespace common {

// The day file of one journal kind: <program folder>/Journal/<M-d-yyyy><suffix>, suffix e.g. "_Sys.txt".
QString journalFile(QDate day, const QString& suffix);

// Appends "<time> : <message>" and CR LF to today's file of the kind. The file is opened and closed for
// every line. Returns false when the line could not be written; callers may ignore it.
bool appendJournalLine(const QString& suffix, const QString& message);

} // namespace common
