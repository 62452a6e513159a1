#pragma once

#include <QString>

// One channel text on one line of a terminal or script, and back: "\\" "\r" "\n" "\t" and "\xHH"
// stand for a backslash, CR, LF, TAB and the character HH (other control characters are written so).
namespace channels {

QString escapeText(QStringView text);
// Unknown escapes are kept as written.
QString unescapeText(QStringView line);

} // namespace channels
