/*
 * Takes apart the bytes a voice modem sends and builds the escaped bytes it is sent. In command
 * state LineReader cuts the stream into lines, which resultOf, isRing, parseCallerIdLine and the
 * query functions then read as text; in the voice data state DataReader separates samples from DLE
 * codes and tells where the command state resumes. Both readers keep their place between calls, so
 * a line or a DLE pair may be split over several reads, while the free functions keep no state.
 * Text that fits no known form gives a neutral result such as None or nullopt.
 */
#include "ModemText.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStringDecoder>

#include "OutsideText.h"

namespace EzTapi::modem {

namespace {

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

QByteArray upperTrimmed(const QByteArray& line) {
    return line.trimmed().toUpper();
}

// The value after "TAG" and an optional " = " / ":" of a caller-ID line; nullopt when the tag differs.
std::optional<QByteArray> tagged(const QByteArray& line, QByteArrayView tag) {
    const QByteArray text = line.trimmed();
    if (!text.toUpper().startsWith(tag.toByteArray()))
        return std::nullopt;
    QByteArray rest = text.mid(tag.size());
    const qsizetype equals = rest.indexOf('=');
    const qsizetype colon = rest.indexOf(':');
    // An equals sign wins over a colon, so in "NAME = A:B" the colon stays in the value. Text
    // between tag and separator refuses the line: "NAMES = X" leaves "S" there and is no NAME
    // line.
    qsizetype separator = equals >= 0 ? equals : colon;
    if (separator < 0 || !rest.left(separator).trimmed().isEmpty())
        return std::nullopt;
    return rest.mid(separator + 1).trimmed();
}

// The parameters of an SDMF or MDMF caller-ID message given as hex digits.
std::optional<CallerIdLine> decodeMessage(const QByteArray& hexDigits) {
    QByteArray digits = hexDigits;
    digits.replace(' ', QByteArray());
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hex.match(QString::fromLatin1(digits)).hasMatch())
        return std::nullopt;
    const QByteArray message = QByteArray::fromHex(digits);
    if (message.size() < 3)
        return std::nullopt;
    const auto type = uint8_t(message.at(0));
    const int length = uint8_t(message.at(1));
    if (message.size() < 2 + length)
        return std::nullopt;
    // Bytes beyond the stated length are ignored. "80 05 02 03 35 35 35 00" has type 0x80 and
    // length 5, so the body is 02 03 35 35 35: parameter 2 with three bytes, the number "555". The
    // final 00 is not looked at.
    const QByteArrayView body(message.constData() + 2, length);
    CallerIdLine result;
    result.recognised = true;
    if (type == 0x04) { // single data message: date and time, then the number
        if (body.size() < 8)
            return std::nullopt;
        result.number = callerText(body.sliced(8));
        return result;
    }
    if (type != 0x80)
        return std::nullopt;
    for (qsizetype at = 0; at + 2 <= body.size();) {
        const auto parameter = uint8_t(body.at(at));
        const int size = uint8_t(body.at(at + 1));
        // A parameter claiming more bytes than are left ends the walk; what was read before it is
        // kept.
        if (at + 2 + size > body.size())
            break;
        const QByteArrayView value = body.sliced(at + 2, size);
        switch (parameter) {
        case 0x02: // number
            result.number = callerText(value);
            break;
        case 0x04: // why no number
            // Set but empty: the message said there is no number, which differs from a number it
            // never mentioned (nullopt).
            result.number = QString();
            break;
        case 0x07: // name
            result.name = callerText(value);
            break;
        case 0x08: // why no name
            result.name = QString();
            break;
        default:
            break;
        }
        at += 2 + size;
    }
    return result;
}

} // namespace

void LineReader::feed(QByteArrayView bytes, const LineSink& onLine, const EventSink& onEvent) {
    for (const char c : bytes) {
        // The byte after a DLE is taken here before any other test, so a CR in that place neither
        // ends the line nor joins its text. The flag outlives the call, as the pair may arrive in
        // two reads.
        if (m_dle) {
            m_dle = false;
            if (c != DLE && onEvent && m_line.isEmpty() && !m_dropping)
                onEvent(c);
            continue;
        }
        if (c == DLE) {
            m_dle = true;
            continue;
        }
        if (c == '\0')
            continue;
        if (isLineEnd(c)) {
            if (!m_line.isEmpty() && onLine)
                onLine(m_line);
            m_line.clear();
            m_dropping = false;
            continue;
        }
        if (m_dropping)
            continue;
        // Byte 257 of a line triggers the cut: the 256 kept bytes go to the sink at once and the
        // rest is skipped up to the line end. The emptied m_line keeps that line end from
        // reporting the line twice.
        if (m_line.size() >= MaxLineBytes) {
            ++m_overlong;
            m_dropping = true;
            if (onLine)
                onLine(m_line);
            m_line.clear();
            continue;
        }
        m_line += c;
    }
}

// Forgets a half-read line and a pending DLE; the count of overlong lines stays for
// takeOverlong().
void LineReader::reset() {
    m_line.clear();
    m_dle = false;
    m_dropping = false;
}

int LineReader::takeOverlong() {
    return std::exchange(m_overlong, 0);
}

// Plain bytes are appended in runs, `start` marking the first one not yet copied. For 41 10 10 42
// 10 03 4F it appends 41, 10 and 42, sets `ended` and returns 6, leaving 4F to the command state.
// `data` is added to, never cleared.
qsizetype DataReader::feed(QByteArrayView bytes, QByteArray& data, const std::function<void(char)>& onEvent,
                           bool& ended) {
    ended = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (!m_dle) {
            if (c == DLE) {
                data.append(bytes.constData() + start, i - start);
                m_dle = true;
            }
            continue;
        }
        m_dle = false;
        start = i + 1;
        if (c == DLE) {
            data.append(DLE);
        } else if (c == ETX) {
            ended = true;
            return i + 1;
        } else if (onEvent) {
            onEvent(c);
        }
    }
    // After a trailing DLE the run before it has already been copied, and the DLE waits for its
    // code in the next call.
    if (!m_dle)
        data.append(bytes.constData() + start, bytes.size() - start);
    return bytes.size();
}

QByteArray dleCode(char code) {
    const char pair[] = {DLE, code};
    return QByteArray(pair, 2);
}

// For samples only: applied to a dleCode() pair it would double that DLE too, and the modem would
// read a data byte instead of a code.
QByteArray shieldDle(QByteArrayView data) {
    QByteArray out;
    out.reserve(data.size() + data.size() / 64 + 4);
    for (const char c : data) {
        out += c;
        if (c == DLE)
            out += DLE;
    }
    return out;
}

// Apart from CONNECT, which may carry further text after a blank, the whole trimmed line must
// match, so an answer that merely contains "OK" is no result. CONNECT and VCON count only in
// words, whatever `numeric` says.
Result resultOf(const QByteArray& line, bool numeric) {
    const QByteArray text = upperTrimmed(line);
    const auto is = [&](const char* verbose, const char* code) {
        return text == verbose || (numeric && text == code);
    };
    if (is("OK", "0"))
        return Result::Ok;
    if (is("ERROR", "4"))
        return Result::Error;
    if (text == "CONNECT" || text.startsWith("CONNECT "))
        return Result::Connect;
    if (text == "VCON")
        return Result::Vcon;
    if (is("NO CARRIER", "3"))
        return Result::NoCarrier;
    if (is("BUSY", "7"))
        return Result::Busy;
    if (text == "NO DIAL TONE" || is("NO DIALTONE", "6"))
        return Result::NoDialtone;
    if (is("NO ANSWER", "8"))
        return Result::NoAnswer;
    return Result::None;
}

QString resultText(Result result) {
    switch (result) {
    case Result::None:
        return QStringLiteral("no answer");
    case Result::Ok:
        return QStringLiteral("OK");
    case Result::Error:
        return QStringLiteral("ERROR");
    case Result::Connect:
        return QStringLiteral("CONNECT");
    case Result::Vcon:
        return QStringLiteral("VCON");
    case Result::NoCarrier:
        return QStringLiteral("NO CARRIER");
    case Result::Busy:
        return QStringLiteral("BUSY");
    case Result::NoDialtone:
        return QStringLiteral("NO DIALTONE");
    case Result::NoAnswer:
        return QStringLiteral("NO ANSWER");
    }
    return {};
}

// resultOf() gives None for a ring, so a line has to be put to this function as well.
bool isRing(const QByteArray& line, bool numeric) {
    const QByteArray text = upperTrimmed(line);
    return text == "RING" || (numeric && text == "2") || text.startsWith("RING ");
}

QString callerText(QByteArrayView value) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs on assignment to the string, so hasError() can be asked only afterwards.
    // Being stateless, the decoder also reports a sequence cut off at the end as an error.
    QString text = utf8.decode(value);
    if (utf8.hasError())
        text = QString::fromLatin1(value);
    text = common::cleanReceived(text);
    // Cut on a character boundary, a surrogate pair whole.
    qsizetype bytes = 0;
    qsizetype keep = 0;
    while (keep < text.size()) {
        const char32_t c = text.at(keep).isHighSurrogate() && keep + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(keep), text.at(keep + 1))
                               : text.at(keep).unicode();
        const int size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // `bytes` counts UTF-8 bytes and `keep` UTF-16 units. After 63 ASCII characters an "é"
        // would make 65 bytes, so the cut falls before it and 63 units are kept.
        if (bytes + size > MaxCallerTextBytes)
            break;
        bytes += size;
        keep += c >= 0x10000 ? 2 : 1;
    }
    text = text.left(keep).trimmed();
    if (text == u"O" || text == u"P")
        return {};
    return text;
}

// At most one of number and name is set from a plain tag line, while a MESG line can bring both.
// Whoever collects the caller has to merge the lines of a ring.
CallerIdLine parseCallerIdLine(const QByteArray& line) {
    CallerIdLine result;
    if (const auto value = tagged(line, "NMBR")) {
        result.recognised = true;
        result.number = callerText(*value);
    } else if (const auto value = tagged(line, "DDN_NMBR")) {
        result.recognised = true;
        result.number = callerText(*value);
    } else if (const auto value = tagged(line, "NAME")) {
        result.recognised = true;
        result.name = callerText(*value);
    } else if (const auto value = tagged(line, "MESG")) {
        if (const auto decoded = decodeMessage(*value))
            return *decoded;
        // A message that can't be decoded still counts as a caller-ID line, only without number or
        // name.
        result.recognised = true;
    } else if (tagged(line, "DATE") || tagged(line, "TIME")) {
        result.recognised = true;
    }
    return result;
}

bool listOffers(QStringView list, double value) {
    for (QStringView part : list.split(u',', Qt::SkipEmptyParts)) {
        QString range = part.toString();
        range.remove(u'(').remove(u')');
        // A single value is a range with equal ends: "8" gives low and high 8. The comma split
        // comes first, so "(0-2,8)" yields "(0-2" and "8)", each losing its parenthesis above. A
        // part with three ends, or with an end that is no number, is passed over.
        const QStringList ends = range.split(u'-');
        bool lowOk = false;
        bool highOk = false;
        const double low = ends.first().trimmed().toDouble(&lowOk);
        const double high = ends.last().trimmed().toDouble(&highOk);
        if (ends.size() <= 2 && lowOk && highOk && low <= value && value <= high)
            return true;
    }
    return false;
}

bool offersVoiceClass(const QStringList& lines) {
    static const QRegularExpression prefix(QStringLiteral("^\\+FCLASS:\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Works on a copy of each line, and the prefix may be missing. Values are compared as numbers,
    // so "80" does not pass for 8.
    return std::any_of(lines.begin(), lines.end(),
                       [](QString line) { return listOffers(line.remove(prefix), 8); });
}

std::optional<bool> detectsTouchTones(const QStringList& lines) {
    static const QRegularExpression prefix(QStringLiteral("^\\+VLS:\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mask(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    for (QString line : lines) {
        line.remove(prefix);
        QStringList fields = line.split(u',');
        for (QString& field : fields)
            field = field.trimmed();
        // <setting>,"<relays>",<transmit events>,<receive events>,<command-state events>
        if (fields.size() < 4 || fields.at(0) != u"1")
            continue;
        // With a mask of 08000000 the test below gives true, since 0x80000000 >> 4 is 0x08000000;
        // 00000000 gives false. A mask not made of eight hex digits leaves the question open
        // (nullopt), and later lines are not tried.
        const QString receive = fields.at(3);
        if (!mask.match(receive).hasMatch())
            return std::nullopt;
        // Event 4 (touch tone received) is bit 4 counted from the most significant bit.
        return (receive.left(8).toUInt(nullptr, 16) & (0x80000000u >> 4)) != 0;
    }
    return std::nullopt;
}

QString modelText(const QStringList& lines) {
    static const QRegularExpression prefix(QStringLiteral("^\\+(GMM|CGMM):\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (QString line : lines) {
        line.remove(prefix);
        line = line.trimmed();
        if (line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"'))
            line = line.mid(1, line.size() - 2).trimmed();
        QString clean;
        for (const QChar c : line)
            clean += (c.unicode() < 0x20 || c.unicode() >= 0x7f) ? u' ' : c;
        // Only printable ASCII is left here, one byte per character, so a plain cut keeps the byte
        // limit. The first line with text left wins.
        clean = clean.simplified().left(MaxCallerTextBytes);
        if (!clean.isEmpty())
            return clean;
    }
    return {};
}

QString printable(QByteArrayView bytes) {
    QString text;
    for (const char c : bytes.first(std::min<qsizetype>(bytes.size(), 80))) {
        const auto byte = uint8_t(c);
        // The backslash is escaped too, as \x5C, so a "\x" in the result always starts an escaped
        // byte.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    }
    if (bytes.size() > 80)
        text += QStringLiteral("...");
    return text;
}

} // namespace EzTapi::modem
