/*
 * Sorts characters into kinds that are unseen or disturb a line, and rewrites text by those kinds.
 * Received text loses them or gets blanks in their place, while journal text keeps them as visible
 * escapes. Both ways walk the text by code point, so a surrogate pair is judged and copied as one
 * character.
 */
#include "OutsideText.h"

#include <algorithm>

#include <QList>

namespace common {

namespace {

// The code points of a text, a lone surrogate taken as itself.
template <typename Visit> void forEachCodePoint(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate at the end of the text, or without its low half, falls to the else
        // branch and is visited alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)), text.sliced(i, 2));
            ++i;
        } else {
            visit(char32_t(c.unicode()), text.sliced(i, 1));
        }
    }
}

// An empty result means the character stands as itself, which is also the answer for a backslash
// when backslash is false.
QString escapeCodePoint(char32_t u, bool backslash) {
    switch (u) {
    case u'\\':
        return backslash ? QStringLiteral("\\\\") : QString();
    case u'\r':
        return QStringLiteral("\\r");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    // CR, LF and TAB were taken above; ESC becomes \x1b. The range test must come first, as the
    // cast would fold U+10007 onto the control character 7.
    if (u <= 0xffff && isControlCharacter(QChar(char16_t(u))))
        return u"\\x" + QString::number(u, 16).rightJustified(2, u'0');
    if (isLineSeparator(u) || isFormatCharacter(u)) {
        return u > 0xffff ? u"\\U" + QString::number(u, 16).rightJustified(8, u'0')
                          : u"\\u" + QString::number(u, 16).rightJustified(4, u'0');
    }
    return {};
}

QString escaped(QStringView text, bool backslash) {
    QString line;
    line.reserve(text.size());
    forEachCodePoint(text, [&](char32_t u, QStringView whole) {
        const QString escape = escapeCodePoint(u, backslash);
        if (escape.isEmpty())
            line += whole;
        else
            line += escape;
    });
    return line;
}

} // namespace

bool isControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

bool isDirectionControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

bool isLineSeparator(char32_t c) {
    return c == 0x2028 || c == 0x2029;
}

bool isFormatCharacter(char32_t c) {
    return QChar::category(c) == QChar::Other_Format;
}

bool isInvisible(char32_t c) {
    if (QChar::isSpace(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
        return true;
    default:
        break;
    }
    // Most of these are marks or letters by category, so the tests above do not catch them.
    return c == 0x034f || c == 0x115f || c == 0x1160 || c == 0x3164 || c == 0xffa0 ||
           (c >= 0x180b && c <= 0x180f) || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef);
}

bool showsNothing(QStringView text) {
    // Whole code points are needed here, since the variation selectors from U+E0100 take two
    // QChars. An empty text passes, as all_of holds for an empty range.
    const QList<uint> characters = text.toUcs4();
    return std::all_of(characters.begin(), characters.end(), [](uint c) { return isInvisible(c); });
}

QString cleanReceived(QStringView text) {
    QString clean;
    clean.reserve(text.size());
    forEachCodePoint(text, [&clean](char32_t u, QStringView whole) {
        // Each one gets its own blank, so CR LF leaves two, while a zero-width space between "a"
        // and "b" leaves "ab".
        if ((u <= 0xffff && isControlCharacter(QChar(char16_t(u)))) || isLineSeparator(u))
            clean += u' ';
        else if (!isFormatCharacter(u))
            clean += whole;
    });
    return clean;
}

// Sees a single 16-bit unit: half of a surrogate pair gives an empty text, so characters beyond 16
// bits need journalEscaped.
QString journalEscape(QChar c) {
    return escapeCodePoint(c.unicode(), true);
}

QString journalEscaped(QStringView text) {
    return escaped(text, true);
}

QString journalLineSafe(QStringView text) {
    return escaped(text, false);
}

} // namespace common
