/*
 * Writes a text with its control characters as backslash escapes, so CR and LF no longer break the
 * line, and reads such a line back. Since escapeText doubles the backslash too, each one it writes
 * belongs to an escape, and unescapeText restores the exact text.
 */
#include "TextEscape.h"

namespace channels {

namespace {

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString escapeText(QStringView text) {
    QString line;
    line.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            line += QStringLiteral("\\\\");
            break;
        case u'\r':
            line += QStringLiteral("\\r");
            break;
        case u'\n':
            line += QStringLiteral("\\n");
            break;
        case u'\t':
            line += QStringLiteral("\\t");
            break;
        default:
            // Padded to two digits because the reader takes exactly two: 0x01 becomes \x01.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                line += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0');
            else
                line += c;
        }
    }
    return line;
}

QString unescapeText(QStringView line) {
    QString text;
    text.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= line.size()) {
            text += c;
            continue;
        }
        const QChar e = line[i + 1];
        if (e == u'\\' || e == u'r' || e == u'n' || e == u't') {
            text += e == u'\\'  ? QChar(u'\\')
                    : e == u'r' ? QChar(u'\r')
                    : e == u'n' ? QChar(u'\n')
                                : QChar(u'\t');
            // Steps over the escape's second character, so that in \\n the second backslash cannot
            // pair with the n.
            ++i;
            continue;
        }
        // Both digits must be inside the line; a cut-off \x4 stays as written.
        if (e == u'x' && i + 3 < line.size() && isHex(line[i + 2]) && isHex(line[i + 3])) {
            text += QChar(static_cast<char16_t>(line.mid(i + 2, 2).toUInt(nullptr, 16)));
            i += 3;
            continue;
        }
        text += c;
    }
    return text;
}

} // namespace channels
