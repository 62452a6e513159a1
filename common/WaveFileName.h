#pragma once

#include <string>
#include <unordered_map>

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "CallRecord.h"

namespace common {

// Replaces every character a Windows file name may not hold (\ / : * ? " < > | and control
// characters) by "-".
QString fileSafeName(QStringView text);
// The same for the caller's name, which begins the recording's name: leading dots become "-" too, so
// that no caller can make a recording a hidden file.
QString fileSafeCallerName(QStringView text);

// The wave file of a call, in its record's folder: name "_" number "_" date ("/" as "-") "_" time
// (":" as "-") ".wav". Each value is taken as the record keeps it (cut to its field's width and
// trimmed), so the writer that names the file and every reader of the record build the same name;
// the result is always a plain file name.
QString WaveFileName(QStringView callerName, QStringView callerNumber, QStringView callDate,
                     QStringView callTime);
QString WaveFileName(const CallRecord& record);

// Finds the records that name given wave files (compared without regard to case, as a folder's files
// are), among records handed in a block at a time: those whose call type has a wave file of that
// name. A record's name, number, date and time are looked at as raw bytes; only a record whose bytes
// are not plain ASCII is decoded.
class WaveNameSearch {
public:
    explicit WaveNameSearch(const QStringList& names);

    // Looks at whole records numbered from firstNumber on.
    void look(QByteArrayView records, int firstNumber);
    // For each name in the order given, the numbers of the records that name it, ascending.
    const QList<QList<int>>& found() const { return m_found; }

private:
    QStringList m_folded;
    // The names in plain ASCII, folded, to their places among the names.
    std::unordered_map<std::string, QList<qsizetype>> m_asciiNames;
    bool m_utf8 = true;
    QList<QList<int>> m_found;
};

} // namespace common
