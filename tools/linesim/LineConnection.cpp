/*
 * Wraps a local socket in a line-based protocol: connectWithin blocks until a connection stands,
 * send writes one command per line and announces it, and incoming data is split into eventLine
 * signals.
 */
#include "LineConnection.h"

#include <QDeadlineTimer>
#include <QThread>

#include "AppPaths.h"

LineConnection::LineConnection(int line, QObject* parent)
    : QObject(parent), m_path(common::appPath() + QStringLiteral("/.linesim/%1.sock").arg(line)) {
    connect(&m_socket, &QLocalSocket::readyRead, this, &LineConnection::readLines);
    connect(&m_socket, &QLocalSocket::disconnected, this, &LineConnection::disconnected);
}

bool LineConnection::connectWithin(int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        // Each attempt starts from a reset socket. The deadline is checked after the attempt, so 0
        // ms still gives one try and -1 never expires.
        m_socket.abort();
        m_socket.connectToServer(m_path);
        if (m_socket.waitForConnected(500))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
}

void LineConnection::send(const QString& command) {
    m_socket.write(command.toUtf8() + '\n');
    m_socket.flush();
    emit sent(command);
}

void LineConnection::readLines() {
    // An incomplete line stays buffered until more data arrives.
    while (m_socket.canReadLine()) {
        QString raw = QString::fromUtf8(m_socket.readLine());
        while (raw.endsWith(QLatin1Char('\n')) || raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const qsizetype space = raw.indexOf(QLatin1Char(' '));
        emit eventLine(raw, space < 0 ? raw : raw.mid(space + 1));
    }
}
