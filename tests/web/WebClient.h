#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

// The tests' HTTP client: one request per connection, the reply read until the server closes.
namespace webtest {

struct Response {
    // A reply arrived and the server closed the connection before the deadline.
    bool complete = false;
    int status = 0;
    QByteArray head; // status line and header lines
    QByteArray body;
    QByteArray raw;

    // The first header of that name (without regard to case); empty when missing.
    QByteArray header(const QByteArray& name) const;
};

// Sends the bytes to 127.0.0.1:port as they stand and reads the reply, running the event loop (so a
// server in this process is served) until the server closes or the deadline passes.
Response exchange(quint16 port, const QByteArray& request, int deadlineMs = 20000);
// "GET <target> HTTP/1.0" with the extra header lines.
Response get(quint16 port, const QByteArray& target, const QList<QByteArray>& headers = {});
// A form POST with Content-Length.
Response post(quint16 port, const QByteArray& target, const QByteArray& body);

// Runs the event loop until done() holds or the deadline passes; true when it holds. Unlike
// QTest::qWaitFor it never sleeps between events, so a server in this process runs at full pace.
bool waitFor(const std::function<bool()>& done, int deadlineMs = 20000);

// A TCP port nothing listens on right now.
quint16 freePort();

} // namespace webtest
