#pragma once

#include <QLocalSocket>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include "AppPaths.h"

// The far end of a simulated line, as a test drives it: sends command lines, collects event lines.
class LineCaller {
public:
    explicit LineCaller(int line = 0) {
        QObject::connect(&m_socket, &QLocalSocket::readyRead, &m_socket, [this] {
            while (m_socket.canReadLine()) {
                const QString raw = QString::fromUtf8(m_socket.readLine()).chopped(1);
                rawLines << raw;
                static const QRegularExpression timed(QStringLiteral("^(\\d+) (.*)$"));
                const auto match = timed.match(raw);
                events << (match.hasMatch() ? match.captured(2) : QStringLiteral("UNTIMED ") + raw);
            }
        });
        m_socket.connectToServer(socketPath(line));
    }

    static QString socketPath(int line) {
        return common::appPath() + QStringLiteral("/.linesim/%1.sock").arg(line);
    }

    bool connected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    void send(const QByteArray& line) {
        m_socket.write(line + '\n');
        m_socket.flush();
    }

    // Waits until the event has arrived (at any position so far).
    bool waitFor(const QString& event, int ms = 5000) {
        return QTest::qWaitFor([&] { return events.contains(event); }, ms);
    }

    QStringList events;
    QStringList rawLines;

private:
    QLocalSocket m_socket;
};
