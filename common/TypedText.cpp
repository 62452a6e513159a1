/*
 * Turns control characters in typed text into blanks, one for one, so the length stays the same.
 */
#include "TypedText.h"

namespace common {

QString cleanTyped(QStringView text, bool severalLines) {
    QString clean = text.toString();
    for (QChar& c : clean) {
        if (c.category() != QChar::Other_Control)
            continue;
        if (!(severalLines && (c == u'\r' || c == u'\n')))
            c = u' ';
    }
    return clean;
}

} // namespace common
