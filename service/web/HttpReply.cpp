#include "HttpReply.h"

#include <QFileInfo>

#include "CodePage.h"

namespace svc::http {
namespace {

QByteArray textType(const char* type) {
    return QByteArray(type) + "; charset=" + common::codePageName();
}

QByteArray contentTypeOf(const QString& path) {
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
    head += "X-Content-Type-Options: nosniff\r\n";
    for (const QByteArray& line : extraHeaders)
        head += line + "\r\n";
    return head + "\r\n";
}

Reply page(const QString& html) {
    Reply reply;
    reply.contentType = textType("text/html");
    reply.body = common::toAnsi(html);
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
    reply.body = reason + "\r\n";
    return reply;
}

Reply notFound() {
    return status(404, QByteArrayLiteral("Not Found"));
}

} // namespace svc::http
