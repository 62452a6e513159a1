#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Reading one HTTP request off a connection: the head up to its empty line, then a body of the
// length the head announces. Nothing here touches a socket, so it can be driven by any input.
namespace svc::http {

struct HttpRequest {
    // Everything the request took, head and body, as received.
    QByteArray text;
    // The request line's first word ("GET").
    QByteArray method;
    // The request line's second word ("/calls"); empty when the line has none.
    QByteArray target;
    // A blank followed the target (the line goes on with the protocol version).
    bool targetEnded = false;
    // The header lines after the request line, name and value (leading blanks of the value removed).
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class RequestReader {
public:
    static constexpr qsizetype MaxHeadBytes = 16 * 1024;
    static constexpr qsizetype MaxBodyBytes = 16 * 1024;

    enum class Status { Incomplete, Complete, HeadTooLarge, BodyTooLarge, BadRequest };

    // Takes the next bytes that arrived. Once the status is no longer Incomplete, further bytes are
    // ignored until next().
    Status feed(QByteArrayView bytes);
    Status status() const { return m_status; }
    // The request read; meaningful while the status is Complete.
    const HttpRequest& request() const { return m_request; }
    // Starts over on whatever arrived after the complete request.
    void next();

private:
    Status readHead();
    Status readBody();

    QByteArray m_buffer;
    qsizetype m_scanned = 0;  // bytes of m_buffer already searched for the end of the head
    qsizetype m_headEnd = -1; // length of the head with its empty line, once found
    qsizetype m_bodyLength = 0;
    Status m_status = Status::Incomplete;
    HttpRequest m_request;
};

// The request text as the journal and the form's text box may show it: the value of every
// Authorization header line (any name ending so, blanks around it trimmed, in any letter case:
// Proxy-Authorization too) cut after its scheme word, and the lines that fold its value on (those
// beginning with a blank) cut to their blanks, so credentials are never kept.
QString withoutCredentials(const QString& text);

// Text on one journal line, escaped as common::journalEscape says (backslash, control characters, line
// and paragraph separators, direction controls). At most maxBytes of it in UTF-8; a text cut there ends
// with " [cut]".
QString oneLine(const QString& text, qsizetype maxBytes = -1);

} // namespace svc::http
