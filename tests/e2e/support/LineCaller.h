#pragma once

#include <optional>

#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace e2e {

// The far end of a simulated line (the caller), as a test plays it. Connects to the line's socket,
// and keeps trying while the socket is not there yet or after its holder let it go (or refused it as
// busy), so it may be made before the line opens. Every event line is recorded.
class LineCaller {
    Q_DISABLE_COPY_MOVE(LineCaller)

public:
    struct Event {
        qint64 ms = 0;      // the line's time prefix: milliseconds since this connection began
        QString text;       // the event without its prefix ("PLAY /path/Greets/Hello.wav")
        int connection = 0; // which connection it came on (1 = first); each starts with OPENED or CLOSED
        QString raw;        // the line as received, time prefix included
    };

    // The socket of line `line` in the program folder named by VELLUMOR_HOME, or in `programFolder`.
    explicit LineCaller(int line = 0, const QString& programFolder = QString());
    ~LineCaller();

    QString socketPath() const { return m_path; }
    static QString socketPathFor(int line, const QString& programFolder = QString());
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // Waits until connected; true when it is.
    bool waitConnected(int deadlineMs = 10000);

    // One command line to the line ("OFFER", "RING", "CID 5551234\tAnn", "AUDIO /tmp/x.wav",
    // "HANGUP"); false when not connected. The bytes form sends them as they stand (UTF-8 or not).
    bool send(const QString& command);
    bool send(const QByteArray& command);
    bool send(const char* command) { return send(QByteArray(command)); }

    // A marker: a command the line refuses at once, and its refusal. The line handles commands in
    // order and writes its events in order, so once the refusal is here, every event of what the
    // line did before it took the marker has arrived too. Returns the events received before the
    // refusal (consumed, as by waitFor); nothing when it did not come by the deadline.
    std::optional<QStringList> sync(int deadlineMs = 10000);

    // The first event not consumed yet (in arrival order) that is `eventPrefix` or starts with it
    // followed by a blank: "PLAY" matches "PLAY /a.wav" but not "PLAYEND /a.wav". Everything before
    // the match is consumed too. Waits until the deadline; empty on timeout.
    QString waitFor(const QString& eventPrefix, int deadlineMs = 10000);
    // As waitFor, for the first event that matches any of the prefixes: which of them comes next.
    QString waitForAny(const QStringList& eventPrefixes, int deadlineMs = 10000);
    // The line's time prefix of the event last returned by waitFor; 0 when none.
    qint64 lastMs() const { return m_lastMs; }

    // Event texts received so far, in order.
    QStringList events() const;
    const QList<Event>& received() const { return m_received; }
    // The line's state as last announced: true after OPENED, false after CLOSED or before any.
    bool lineOpen() const { return m_open; }

private:
    void tryConnect();
    void readLines();

    const QString m_path;
    QLocalSocket m_socket;
    QTimer m_retry;
    QList<Event> m_received;
    qsizetype m_next = 0;
    qint64 m_lastMs = 0;
    int m_connection = 0;
    bool m_open = false;
};

} // namespace e2e
