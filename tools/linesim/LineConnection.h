#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QString>

// linesim's end of a simulated line's socket: connects (retrying while the line is not there yet),
// sends command lines and hands over every event line.
class LineConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineConnection)

public:
    explicit LineConnection(int line, QObject* parent = nullptr);

    QString path() const { return m_path; }
    // Tries until connected or the time is over (blocking).
    bool connectWithin(int ms);
    void send(const QString& command);
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

signals:
    // raw: the line as received; event: without the time prefix.
    void eventLine(const QString& raw, const QString& event);
    // A command line has gone to the line.
    void sent(const QString& command);
    void disconnected();

private:
    void readLines();

    const QString m_path;
    QLocalSocket m_socket;
};
