/*
 * Turns control characters into backslash escapes and back, in one pass each way. Encoding works
 * on UTF-16 units, decoding on bytes, so UTF-8 sequences pass through the decoder unchanged.
 */
#include "LineText.h"

namespace EzTapi::LineText {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray decodeEscapes(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash at the very end has nothing to pair with and is kept.
        if (c != '\\' || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        const char next = text[i + 1];
        switch (next) {
        case '\\':
            out.append('\\');
            ++i;
            break;
        case 't':
            out.append('\t');
            ++i;
            break;
        case 'r':
            out.append('\r');
            ++i;
            break;
        case 'n':
            out.append('\n');
            ++i;
            break;
        case 'x': {
            // \x41 gives 4 * 16 + 1 = 65, the letter A. A digit past the end counts as a bad one.
            const int high = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            const int low = i + 3 < text.size() ? hexValue(text[i + 3]) : -1;
            if (high < 0 || low < 0) {
                // Only the backslash is written; the x and what follows are then read as ordinary
                // text, so a cut \x4 comes out as it was.
                out.append(c);
                break;
            }
            out.append(static_cast<char>(high * 16 + low));
            i += 3;
            break;
        }
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

QString encodeEscapes(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            // 0x1B becomes \x1B, padded because the decoder takes exactly two digits. toUpper()
            // covers the digits alone: the decoder knows no capital X.
            if (c.unicode() < 0x20)
                out += QLatin1String("\\x") +
                       QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            else
                out += c;
            break;
        }
    }
    return out;
}

} // namespace EzTapi::LineText
