#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

// The replies the web server sends: HTTP/1.0, one per connection, with a status line and headers.
namespace svc::http {

struct Reply {
    int status = 200;
    QByteArray reason = QByteArrayLiteral("OK");
    QByteArray contentType;
    // The content in parts sent one after the other, unless file is set. A part may be shared with
    // what the server keeps between requests: it is sent as it is, never copied.
    QByteArrayList body;
    // A file sent piece by piece as stored; its length is taken when it is opened.
    QString file;
    // Further header lines, without their line end.
    QList<QByteArray> extraHeaders;

    // The status line and the header lines, with the empty line that ends them.
    QByteArray head(qint64 contentLength) const;
    qint64 bodySize() const;
};

// An HTML page in the text code page.
Reply page(const QString& html);
// The same from the page's UTF-8 bytes, in parts.
Reply utf8Page(QByteArrayList html);
// A file by its real path; the content type follows its extension.
Reply file(const QString& realPath);
// A short text reply for a status other than 200.
Reply status(int code, const QByteArray& reason);
Reply notFound();

} // namespace svc::http
