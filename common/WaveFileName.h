#pragma once

#include <QString>
#include <QStringView>

#include "CallRecord.h"

namespace common {

// Replaces every character a Windows file name may not hold (\ / : * ? " < > | and control
// characters) by "-".
QString fileSafeName(QStringView text);

// The wave file of a call, in its record's folder: name "_" number "_" date ("/" as "-") "_" time
// (":" as "-") ".wav". Each value is taken as the record keeps it (cut to its field's width and
// trimmed), so the writer that names the file and every reader of the record build the same name;
// the result is always a plain file name.
QString WaveFileName(QStringView callerName, QStringView callerNumber, QStringView callDate,
                     QStringView callTime);
QString WaveFileName(const CallRecord& record);

} // namespace common
