/*
 * Sends raw HTTP requests over a fresh socket each and collects the reply while the event loop
 * runs, so that a server living in the same thread can answer. get() and post() only build the
 * request text and pass it to exchange(), which waits twice with waitFor(): for the connection,
 * then for the server to close it.
 */
#include "WebClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace webtest {

QByteArray Response::header(const QByteArray& name) const {
    // Splitting at the line feed leaves a carriage return, which trimmed() takes off. Only the
    // first colon divides, so "Host: a:80" gives "a:80".
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed();
    }
    return {};
}

Response exchange(quint16 port, const QByteArray& request, int deadlineMs) {
    Response response;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { response.raw += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    // A refused connection never emits disconnected, so without this the wait would run to its
    // deadline.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            closed = true;
    });
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState || closed; }, deadlineMs) ||
        closed)
        return response;
    socket.write(request);
    (void)waitFor([&] { return closed; }, deadlineMs); // a reply cut short shows as not complete
    // Takes what may still lie in the socket's buffer after the last readyRead.
    response.raw += socket.readAll();
    const qsizetype end = response.raw.indexOf("\r\n\r\n");
    // Without a close or a blank line only raw is filled, and status stays 0.
    if (!closed || end < 0)
        return response;
    response.complete = true;
    response.head = response.raw.first(end);
    response.body = response.raw.sliced(end + 4);
    const QList<QByteArray> words = response.head.split(' ');
    // "HTTP/1.0 200 OK" splits into words with 200 at index 1.
    response.status = words.size() > 1 ? words.at(1).toInt() : 0;
    return response;
}

// Header lines are given without line ends. HTTP/1.0 has the server close after its reply, which
// exchange() takes as the end.
Response get(quint16 port, const QByteArray& target, const QList<QByteArray>& headers) {
    QByteArray request = "GET " + target + " HTTP/1.0\r\n";
    for (const QByteArray& line : headers)
        request += line + "\r\n";
    return exchange(port, request + "\r\n");
}

// The body goes out as it stands, so the caller encodes the form fields; Content-Length counts its
// bytes.
Response post(quint16 port, const QByteArray& target, const QByteArray& body) {
    return exchange(port, "POST " + target +
                              " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

bool waitFor(const std::function<bool()>& done, int deadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    QTimer tick; // wakes the loop now and then, so the deadline is seen without events
    tick.start(50);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // deadline of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the system choose. The probe stops listening on return, which frees the port for
    // the server; a failed listen gives 0.
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

} // namespace webtest
