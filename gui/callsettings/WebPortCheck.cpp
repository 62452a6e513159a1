#include "WebPortCheck.h"

#include <cerrno>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WebServerName.h"

namespace gui {

namespace {

// A request the line service answers at once, whatever its settings: its logo (or "not found"), or the
// request for its credentials.
constexpr char Request[] = "GET /img/logo.gif HTTP/1.0\r\n\r\n";
// A server that has not answered by then is not the line service's.
constexpr int AnswerMs = 3000;

// Someone listens on the port on some address of the machine: it cannot be bound on all of them, as
// the line service binds it (IPv6 and IPv4 together where the machine has IPv6).
bool portHeld(quint16 port) {
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int bound = -1;
    const int on = 1;
    if (fd >= 0) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_any;
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const bool held = bound != 0 && errno == EADDRINUSE;
    ::close(fd);
    return held;
}

} // namespace

WebPortCheck::WebPortCheck(quint16 port, QObject* parent) : QObject(parent), m_port(port) {
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(AnswerMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] { Finish(Holder::OtherProgram); });
    connect(&m_socket, &common::StreamSocket::connected, this, [this] { m_socket.write(Request); });
    connect(&m_socket, &common::StreamSocket::readyRead, this, &WebPortCheck::Read);
    connect(&m_socket, &common::StreamSocket::errorOccurred, this, &WebPortCheck::Read);
    connect(&m_socket, &common::StreamSocket::disconnected, this, &WebPortCheck::Read);

    // Taken as the line service takes it: on every address of the machine.
    if (portHeld(m_port))
        QMetaObject::invokeMethod(this, &WebPortCheck::Ask, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            this, [this] { Finish(Holder::Nobody); }, Qt::QueuedConnection);
}

void WebPortCheck::Ask() {
    m_deadline.start();
    m_socket.connectToLocalPort(m_port);
}

void WebPortCheck::Read() {
    if (m_socket.isOpen())
        m_reply += m_socket.readAll();
    const qsizetype headEnd = m_reply.indexOf("\r\n\r\n");
    if (headEnd < 0 && m_socket.isConnected())
        return;
    const QByteArray mark = QByteArray("\r\nServer: ") + common::WebServerName + "\r\n";
    const QByteArray head = (headEnd < 0 ? m_reply : m_reply.first(headEnd)) + "\r\n";
    Finish(head.contains(mark) ? Holder::LineService : Holder::OtherProgram);
}

void WebPortCheck::Finish(Holder holder) {
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    m_socket.abort();
    emit done(holder);
}

} // namespace gui
