#include "WebPortCheck.h"

#include <QHostAddress>
#include <QTcpServer>

#include "WebServerName.h"

namespace gui {

namespace {

// A request the line service answers at once, whatever its settings: its logo (or "not found"), or the
// request for its credentials.
constexpr char Request[] = "GET /img/logo.gif HTTP/1.0\r\n\r\n";
// A server that has not answered by then is not the line service's.
constexpr int AnswerMs = 3000;

} // namespace

WebPortCheck::WebPortCheck(quint16 port, QObject* parent) : QObject(parent), m_port(port) {
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(AnswerMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] { Finish(Holder::OtherProgram); });
    connect(&m_socket, &QTcpSocket::connected, this, [this] { m_socket.write(Request); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &WebPortCheck::Read);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { Read(); });

    // Taken as the line service takes it: on every address of the machine.
    QTcpServer probe;
    const bool free = probe.listen(QHostAddress::Any, m_port);
    const bool held = !free && probe.serverError() == QAbstractSocket::AddressInUseError;
    probe.close();
    if (held)
        QMetaObject::invokeMethod(this, &WebPortCheck::Ask, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            this, [this] { Finish(Holder::Nobody); }, Qt::QueuedConnection);
}

void WebPortCheck::Ask() {
    m_deadline.start();
    m_socket.connectToHost(QHostAddress::LocalHost, m_port);
}

void WebPortCheck::Read() {
    m_reply += m_socket.readAll();
    const qsizetype headEnd = m_reply.indexOf("\r\n\r\n");
    if (headEnd < 0 && m_socket.state() == QAbstractSocket::ConnectedState)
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
