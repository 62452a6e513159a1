#include "OutsideText.h"

namespace common {

bool isControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

bool isDirectionControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

QString cleanReceived(QStringView text) {
    QString clean = text.toString();
    for (QChar& c : clean) {
        if (isControlCharacter(c))
            c = u' ';
    }
    return clean;
}

QString journalEscape(QChar c) {
    const char16_t u = c.unicode();
    switch (u) {
    case u'\\':
        return QStringLiteral("\\\\");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (isControlCharacter(c))
        return u"\\x" + QString::number(u, 16).rightJustified(2, u'0');
    if (u == 0x2028 || u == 0x2029 || isDirectionControl(c))
        return u"\\u" + QString::number(u, 16).rightJustified(4, u'0');
    return {};
}

QString journalEscaped(QStringView text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const QString escape = journalEscape(c);
        if (escape.isEmpty())
            line += c;
        else
            line += escape;
    }
    return line;
}

} // namespace common
