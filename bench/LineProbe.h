#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

#include "ChannelControl.h"

// The desktop program's and the caller's ends of a running line service, for timing: every report on
// 107 and every line event is stamped on one clock the moment the event loop hands it over, and the
// waits wake on events, never on a polling interval.
namespace bench {

// Nanoseconds on the benchmark's one clock.
qint64 now();

// Runs the event loop until done() holds; false when the deadline passed first.
bool runUntil(const std::function<bool()>& done, int deadlineMs);
// Runs the event loop for a while.
void runFor(int milliseconds);

class LineProbe {
    Q_DISABLE_COPY_MOVE(LineProbe)

public:
    LineProbe();

    bool isListening() const { return m_reports.isListening(); }

    // Forgets every report received so far.
    void clearReports() { m_received.clear(); }
    // The arrival time of the first report with this keyword not taken yet, taken now; -1 when none
    // came before the deadline.
    qint64 waitReport(QStringView keyword, int deadlineMs = 20000);

    // A text on one of the desktop program's sending ends (105, 106, 108).
    bool send(int channel, const QString& text);
    // "HELLO" and its "LineStatus": the line service has handled everything sent before.
    bool sync(int deadlineMs = 20000);

    // Connects as the caller on line 0 and waits for the line's first event.
    bool connectLine(int deadlineMs = 20000);
    void lineCommand(const QByteArray& command);
    // Line events received so far, for messages.
    QStringList lineEvents() const { return m_lineEvents; }

private:
    struct Report {
        QString text;
        qint64 at = 0;
    };

    channels::ChannelControl m_reports;
    QList<Report> m_received;
    std::vector<std::pair<int, std::unique_ptr<channels::ChannelControl>>> m_senders;
    QLocalSocket m_line;
    QStringList m_lineEvents;
};

// A peer on a Unix socket that sends every byte back (bare_qt echo): the bare round trip.
class EchoPeer {
    Q_DISABLE_COPY_MOVE(EchoPeer)

public:
    EchoPeer() = default;
    bool connectTo(const QString& path, int deadlineMs = 20000);
    // One short line there and back, in nanoseconds; -1 on failure.
    qint64 roundTrip();

private:
    QLocalSocket m_socket;
};

} // namespace bench
