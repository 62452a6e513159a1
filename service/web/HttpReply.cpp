/*
 * Turns a result into an HTTP/1.0 message in two steps. A free function fills a Reply with its
 * status, content type and either body parts or a file path, and the head is then written from it
 * as text. The content's length is handed in by the caller, because a Reply that names a file
 * holds no size itself. Text types carry the current code page's name, so their content has to be
 * in that code page.
 */
#include "HttpReply.h"

#include <numeric>
#include <utility>

#include <QFileInfo>

#include "CodePage.h"
#include "WebServerName.h"

namespace svc::http {
namespace {

QByteArray textType(const char* type) {
    return QByteArray(type) + "; charset=" + common::codePageName();
}

QByteArray contentTypeOf(const QString& path) {
    // Only what follows the last dot counts, in either case: CALL.WAV gives audio/wav.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"wav")
        return "audio/wav";
    if (suffix == u"gif")
        return "image/gif";
    if (suffix == u"png")
        return "image/png";
    if (suffix == u"jpg" || suffix == u"jpeg")
        return "image/jpeg";
    if (suffix == u"ico")
        return "image/x-icon";
    if (suffix == u"htm" || suffix == u"html")
        return textType("text/html");
    if (suffix == u"css")
        return textType("text/css");
    if (suffix == u"js")
        return textType("text/javascript");
    if (suffix == u"txt")
        return textType("text/plain");
    return "application/octet-stream";
}

} // namespace

QByteArray Reply::head(qint64 contentLength) const {
    QByteArray head = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += "Connection: close\r\n";
    head += QByteArray("Server: ") + common::WebServerName + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    // The owner's calls and settings: kept by no cache, shown in no other site's frame.
    head += "Cache-Control: no-store\r\n";
    head += "X-Frame-Options: DENY\r\n";
    head += "Content-Security-Policy: frame-ancestors 'none'\r\n";
    for (const QByteArray& line : extraHeaders)
        head += line + "\r\n";
    return head + "\r\n";
}

qint64 Reply::bodySize() const {
    // The 64-bit start value makes the whole sum 64-bit. The path in file is not looked at, so a
    // Reply made for a file counts 0.
    return std::accumulate(body.begin(), body.end(), qint64(0),
                           [](qint64 size, const QByteArray& part) { return size + part.size(); });
}

Reply page(const QString& html) {
    return utf8Page({html.toUtf8()});
}

Reply utf8Page(QByteArrayList html) {
    Reply reply;
    reply.contentType = textType("text/html");
    // Another code page may keep a state from one character to the next: the page is converted whole.
    if (common::codePageName() == "UTF-8")
        reply.body = std::move(html);
    else
        reply.body = {common::utf8ToAnsi(html.join())};
    return reply;
}

Reply file(const QString& realPath) {
    Reply reply;
    reply.contentType = contentTypeOf(realPath);
    reply.file = realPath;
    return reply;
}

Reply status(int code, const QByteArray& reason) {
    Reply reply;
    reply.status = code;
    reply.reason = reason;
    reply.contentType = textType("text/plain");
    // The reason doubles as the text shown: 404 sends "Not Found" and a line end, 11 bytes.
    reply.body = {reason + "\r\n"};
    return reply;
}

Reply notFound() {
    return status(404, QByteArrayLiteral("Not Found"));
}

} // namespace svc::http
