/*
 * Takes an HTTP request apart as its bytes arrive, and makes request text fit for a log line.
 * Bytes gather in one buffer; the head is searched for its closing empty line, then split into
 * request line and headers, and the stated body length tells when the request is whole. A status
 * other than Incomplete stays until next() starts over with the bytes left behind the finished
 * request. The text functions stand apart from the reader: one takes out credentials line by line,
 * the other escapes and shortens.
 */
#include "HttpRequest.h"

#include <algorithm>

#include "OutsideText.h"

namespace svc::http {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A Content-Length value: plain decimal digits, small enough to hold; nullopt otherwise.
std::optional<qsizetype> contentLength(QByteArrayView value) {
    value = trimmedBlanks(value);
    // Nine digits give at most 999999999, which fits even 32 bits, so the sum below cannot
    // overflow.
    if (value.isEmpty() || value.size() > 9)
        return std::nullopt;
    qsizetype length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + (c - '0');
    }
    return length;
}

} // namespace

RequestReader::Status RequestReader::feed(QByteArrayView bytes) {
    // After a final status the bytes given are not stored; next() has to come first.
    if (m_status != Status::Incomplete)
        return m_status;
    m_buffer.append(bytes);
    m_status = m_headEnd < 0 ? readHead() : readBody();
    return m_status;
}

void RequestReader::next() {
    // The request's text covers the buffer from its start, so what lies behind it begins the next
    // request. It is copied out before the reset clears the buffer. After an error nobody can tell
    // where a next request would begin, so nothing is kept.
    QByteArray rest = m_status == Status::Complete ? m_buffer.sliced(m_request.text.size()) : QByteArray();
    *this = RequestReader();
    if (!rest.isEmpty())
        feed(rest);
}

RequestReader::Status RequestReader::readHead() {
    // Empty lines before the request line are passed over, as HTTP asks of a server.
    while (m_buffer.startsWith("\r\n") || m_buffer.startsWith('\n')) {
        // Removing bytes shifts every offset. A lone "\r" fed earlier has left m_scanned at 1;
        // when its "\n" follows, both go and the scan must begin at 0 again.
        m_buffer.remove(0, m_buffer.startsWith('\n') ? 1 : 2);
        m_scanned = 0;
    }
    // The head ends with its first empty line ("\r\n" or a bare "\n").
    qsizetype lineStart = m_scanned;
    // The last scan may have stopped inside a line, so its start is found again. If "\r\n\r" ended
    // the earlier bytes, this steps back to the last "\r", and a "\n" arriving now completes the
    // empty line.
    while (lineStart > 0 && m_buffer.at(lineStart - 1) != '\n')
        --lineStart;
    for (qsizetype newline = m_buffer.indexOf('\n', m_scanned); newline >= 0;
         newline = m_buffer.indexOf('\n', newline + 1)) {
        const qsizetype length = newline - lineStart;
        if (length == 0 || (length == 1 && m_buffer.at(lineStart) == '\r')) {
            m_headEnd = newline + 1;
            break;
        }
        lineStart = newline + 1;
    }
    // The size limit holds before the end is found too, so a head that never ends cannot grow the
    // buffer without bound.
    if (m_headEnd < 0) {
        m_scanned = m_buffer.size();
        return m_buffer.size() > MaxHeadBytes ? Status::HeadTooLarge : Status::Incomplete;
    }
    if (m_headEnd > MaxHeadBytes)
        return Status::HeadTooLarge;

    const QByteArrayView head = QByteArrayView(m_buffer).first(m_headEnd);
    bool first = true;
    for (qsizetype start = 0, end = 0; start < head.size(); start = end + 1) {
        // The head's last byte is a newline, so this search finds one for each line.
        end = head.indexOf('\n', start);
        QByteArrayView line = head.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (first) {
            first = false;
            // "GET /x HTTP/1.0" gives method GET and target /x with targetEnded true; "GET /x"
            // gives the same with it false. What follows the target is not examined.
            const qsizetype space = line.indexOf(' ');
            m_request.method = (space < 0 ? line : line.first(space)).toByteArray();
            if (space >= 0) {
                const QByteArrayView rest = line.sliced(space + 1);
                const qsizetype end = rest.indexOf(' ');
                m_request.targetEnded = end >= 0;
                m_request.target = (end < 0 ? rest : rest.first(end)).toByteArray();
            }
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or no name before it, the closing empty line among them.
        if (colon <= 0)
            continue;
        QByteArrayView value = line.sliced(colon + 1);
        while (!value.isEmpty() && isBlank(value.front()))
            value = value.sliced(1);
        m_request.headers.append({line.first(colon).toByteArray(), value.toByteArray()});
    }

    std::optional<qsizetype> length;
    for (const auto& [name, value] : m_request.headers) {
        // Only a body of a stated length is read; a chunked one cannot be told apart from what follows.
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return Status::BadRequest;
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<qsizetype> stated = contentLength(value);
        // Repeated lengths pass when they agree as numbers: 5 and 05 do, 5 and 6 do not.
        if (!stated || (length && *length != *stated))
            return Status::BadRequest;
        length = stated;
    }
    m_bodyLength = length.value_or(0);
    // Refused on the stated length alone, before the body is waited for.
    if (m_bodyLength > MaxBodyBytes)
        return Status::BodyTooLarge;
    return readBody();
}

RequestReader::Status RequestReader::readBody() {
    // With a head of 40 bytes and a stated length of 10, the request is complete at 50; further
    // bytes stay in the buffer for next().
    if (m_buffer.size() < m_headEnd + m_bodyLength)
        return Status::Incomplete;
    m_request.text = m_buffer.first(m_headEnd + m_bodyLength);
    m_request.body = m_buffer.sliced(m_headEnd, m_bodyLength);
    return Status::Complete;
}

// Line ends are copied as they are, so the text keeps its lines. "Authorization: Basic abc"
// becomes "Authorization: Basic ". The test on the name's end takes in Proxy-Authorization as
// well, and body lines go through the same test.
QString withoutCredentials(const QString& text) {
    QString result;
    result.reserve(text.size());
    qsizetype lineStart = 0;
    // The line before was (a line of) an Authorization header: a line that begins with a blank goes on
    // with its value, so it is the secret too.
    bool inCredentials = false;
    while (lineStart < text.size()) {
        qsizetype end = text.indexOf(u'\n', lineStart);
        end = end < 0 ? text.size() : end + 1;
        const QStringView line = QStringView(text).sliced(lineStart, end - lineStart);
        lineStart = end;
        qsizetype valueEnd = line.size();
        while (valueEnd > 0 && (line.at(valueEnd - 1) == u'\n' || line.at(valueEnd - 1) == u'\r'))
            --valueEnd;
        const bool folded = valueEnd > 0 && (line.at(0) == u' ' || line.at(0) == u'\t');
        // Carries on only through an unbroken run of folded lines; the first line that does not
        // begin with a blank ends it.
        inCredentials = inCredentials && folded;
        // A header name holds no blank, so the request line never counts as one; blanks around a name
        // do not make it another.
        const qsizetype colon = line.indexOf(u':');
        const QStringView name = colon < 0 ? QStringView() : line.first(colon).trimmed();
        if (!name.endsWith(u"authorization", Qt::CaseInsensitive) || name.contains(u' ') ||
            name.contains(u'\t')) {
            if (inCredentials) {
                qsizetype blanks = 0;
                while (blanks < valueEnd && (line.at(blanks) == u' ' || line.at(blanks) == u'\t'))
                    ++blanks;
                result += line.first(blanks) + line.sliced(valueEnd);
            } else {
                result += line;
            }
            continue;
        }
        inCredentials = true;
        // Keep the name and the scheme word ("Authorization: Basic "); the rest is the secret.
        const QStringView value = line.sliced(colon + 1, valueEnd - colon - 1);
        qsizetype start = 0;
        while (start < value.size() && (value.at(start) == u' ' || value.at(start) == u'\t'))
            ++start;
        // Without a space after the first word, that word may be the secret itself, so only the
        // blanks before it are kept.
        const qsizetype space = value.indexOf(u' ', start);
        result += line.first(colon + 1) + value.first(space < 0 ? start : space + 1) + line.sliced(valueEnd);
    }
    return result;
}

// A negative maxBytes means no limit. The closing " [cut]" is not counted, so a shortened result
// may be 6 bytes over it.
QString oneLine(const QString& text, qsizetype maxBytes) {
    QString result;
    result.reserve(maxBytes < 0 ? text.size() + text.size() / 8 : std::min(text.size(), maxBytes));
    qsizetype bytes = 0;
    // Counts a piece of that many UTF-8 bytes in, when it still fits.
    const auto fits = [&](qsizetype size) {
        if (maxBytes >= 0 && bytes + size > maxBytes)
            return false;
        bytes += size;
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        const QString escape = common::journalEscape(c);
        bool kept = false;
        if (!escape.isEmpty()) {
            // An escape goes in whole or not at all, so the cut never leaves half of one.
            if ((kept = fits(escape.size())))
                result += escape;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is one character of 4 UTF-8 bytes; both halves are added together
            // and the index moves past the second.
            if ((kept = fits(4))) {
                result += c;
                result += text.at(++i);
            }
        } else if ((kept = fits(u < 0x80 ? 1 : u < 0x800 ? 2 : 3))) {
            result += c;
        }
        // The first piece that does not fit ends the text, even if a shorter one follows. With a
        // limit of 5, "aé€" counts 1, then 3, and the euro sign would make 6, so "aé [cut]" is
        // returned.
        if (!kept)
            return result + u" [cut]";
    }
    return result;
}

} // namespace svc::http
