/*
 * Plays both ends of a line service on one event loop and times what comes back. Signal handlers
 * fill two queues, reports with their arrival time and socket lines as plain text; the waiting
 * methods turn the loop with runUntil until a queue holds what they look for. Report times and
 * now() come from one timer, so they can be subtracted from each other.
 */
#include "LineProbe.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include "ChannelProtocol.h"
#include "LineCaller.h"

namespace bench {

namespace {

const QString Desktop = ChannelProtocol::ProgramVellumor.toString();

// Starts at the first call, so a time means something only against another one from this process.
QElapsedTimer& clock() {
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}

} // namespace

qint64 now() {
    return clock().nsecsElapsed();
}

// done() is tested before the deadline, so a condition that already holds succeeds even with 0 ms
// left.
bool runUntil(const std::function<bool()>& done, int deadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    // Wakes the loop at the deadline when nothing else does; a timer may fire a little early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // An early wake leaves the timer inactive, so it is started again for the rest; without it
        // the blocking call below could outlast the deadline.
        if (!wake.isActive())
            wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(int milliseconds) {
    runUntil([] { return false; }, milliseconds);
}

LineProbe::LineProbe() : m_reports(channels::ChannelControl::Role::Receiving, Desktop) {
    QObject::connect(&m_reports, &channels::ChannelControl::Received, &m_reports,
                     [this](const QString& text) {
                         m_received.append({text, now()});
                     });
    m_reports.Connect(ChannelProtocol::ReportChannel);
    // One signal can bring several lines or part of one; an unfinished line stays in the socket's
    // buffer for a later signal.
    QObject::connect(&m_line, &QLocalSocket::readyRead, &m_line, [this] {
        while (m_line.canReadLine())
            m_lineEvents.append(QString::fromUtf8(m_line.readLine()).trimmed());
    });
}

// A match is taken together with every report before it: with A, B, C queued, waiting for B leaves
// only C. Wait for keywords in the order they arrive.
qint64 LineProbe::waitReport(QStringView keyword, int deadlineMs) {
    qint64 at = -1;
    runUntil(
        [&] {
            for (qsizetype i = 0; i < m_received.size(); ++i) {
                if (ChannelProtocol::keyword(m_received[i].text) == keyword) {
                    at = m_received[i].at;
                    m_received.remove(0, i + 1);
                    return true;
                }
            }
            return false;
        },
        deadlineMs);
    return at;
}

bool LineProbe::send(int channel, const QString& text) {
    channels::ChannelControl* sender = nullptr;
    for (const auto& [number, control] : m_senders)
        if (number == channel)
            sender = control.get();
    if (!sender) {
        m_senders.emplace_back(channel, std::make_unique<channels::ChannelControl>(
                                            channels::ChannelControl::Role::Sending, Desktop));
        sender = m_senders.back().second.get();
    }
    return sender->Connect(channel) && sender->Send(text);
}

bool LineProbe::sync(int deadlineMs) {
    // An old LineStatus still queued would end the wait before the HELLO is answered.
    clearReports();
    return send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString()) &&
           waitReport(ChannelProtocol::LineStatus, deadlineMs) >= 0;
}

bool LineProbe::connectLine(int deadlineMs) {
    const QString path = e2e::LineCaller::socketPathFor(0);
    const QDeadlineTimer deadline(deadlineMs);
    while (m_line.state() != QLocalSocket::ConnectedState) {
        if (deadline.hasExpired())
            return false;
        m_line.connectToServer(path);
        // abort() puts the socket back to unconnected, so the next round can start a new attempt.
        if (!m_line.waitForConnected(200))
            m_line.abort();
    }
    return runUntil([this] { return !m_lineEvents.isEmpty(); }, int(deadline.remainingTime()));
}

void LineProbe::lineCommand(const QByteArray& command) {
    m_line.write(command + '\n');
    m_line.flush();
}

bool EchoPeer::connectTo(const QString& path, int deadlineMs) {
    m_socket.connectToServer(path);
    return m_socket.waitForConnected(deadlineMs);
}

qint64 EchoPeer::roundTrip() {
    const QByteArray ping("PING\n");
    const qint64 start = now();
    m_socket.write(ping);
    m_socket.flush();
    QByteArray back;
    // The reply may come in pieces, so it is complete by size, 5 bytes; its content is not
    // compared.
    const bool answered = runUntil(
        [&] {
            back += m_socket.readAll();
            return back.size() >= ping.size();
        },
        20000);
    return answered ? now() - start : -1;
}

} // namespace bench
