#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace e2e {

// An end of a channel in a process of its own (the channel tool), for tests that run a program's
// windows in the test's own process: a channel carries nothing between two ends of one process.
class ChannelPeer {
    Q_DISABLE_COPY_MOVE(ChannelPeer)

public:
    struct Text {
        QString text;     // as sent, escapes undone
        qint64 arrivedMs; // since the peer started listening
    };

    // Listens on the channel under the program's name ("Dunlivo" stands in for the line service).
    ChannelPeer(const QString& program, int channel);
    ~ChannelPeer();

    // True once the receiving end is there; false when it could not listen (held by another live
    // process) or the deadline passed.
    bool waitListening(int deadlineMs = 10000);

    // Waits for a text; true when one equal to `text` has arrived.
    bool waitFor(const QString& text, int deadlineMs = 10000);
    const QList<Text>& received();

    // Sends one text on the channel from a process of its own under the program's name; true when a
    // receiving end took it.
    static bool send(const QString& program, int channel, const QString& text);

private:
    void readLines();

    QProcess m_process;
    QByteArray m_pending;
    QByteArray m_errors;
    QElapsedTimer m_clock;
    QList<Text> m_received;
};

} // namespace e2e
