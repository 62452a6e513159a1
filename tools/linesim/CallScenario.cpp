#include "CallScenario.h"

#include "LineConnection.h"
#include "LineText.h"

namespace {

// Time the line gets after the message before the caller hangs up, and between keyed digits.
constexpr int AfterMessageMs = 1500;
constexpr int DigitGapMs = 300;
// How long a caller whose line changed hands before it opened waits for the new holder.
constexpr int RejoinMs = 10000;

} // namespace

CallScenario::CallScenario(LineConnection& line, Options options, QObject* parent)
    : QObject(parent), m_line(line), m_options(std::move(options)) {
    m_ringTimer.setInterval(m_options.ringIntervalMs);
    connect(&m_ringTimer, &QTimer::timeout, this, &CallScenario::ring);
    m_hangupTimer.setSingleShot(true);
    connect(&m_hangupTimer, &QTimer::timeout, this, &CallScenario::hangUp);
    connect(&m_line, &LineConnection::eventLine, this,
            [this](const QString&, const QString& event) { onEvent(event); });
    // A program that held the line closed lets it go to the line service as it starts: the caller
    // dials again on the new holder, which opens it; once the call has started, a lost line ends it.
    connect(&m_line, &LineConnection::disconnected, this, [this] {
        if (m_started)
            return emit finished(1);
        // Out of the socket's own signal before it is used again.
        QTimer::singleShot(0, this, [this] {
            if (!m_line.connectWithin(RejoinMs))
                emit finished(1);
        });
    });
}

void CallScenario::start() {
    m_started = true;
    m_line.send(QStringLiteral("OFFER"));
    ring();
    m_ringTimer.start();
}

void CallScenario::ring() {
    if (m_answered || m_hungUp)
        return m_ringTimer.stop();
    if (m_ringsSent >= m_options.rings) {
        // Nobody answered: the caller gives up one ring interval after the last ring.
        m_ringTimer.stop();
        return hangUpIn(m_options.ringIntervalMs);
    }
    m_line.send(QStringLiteral("RING"));
    if (++m_ringsSent == 1 && !(m_options.number.isEmpty() && m_options.name.isEmpty()))
        m_line.send(QStringLiteral("CID ") + EzTapi::LineText::encodeEscapes(m_options.number) +
                    QLatin1Char('\t') + EzTapi::LineText::encodeEscapes(m_options.name));
}

void CallScenario::onEvent(const QString& event) {
    // A line still closed when the caller dials (its service starting, or switched off) is waited
    // for until the time-out; one that closes during the call ends it.
    if (event == QLatin1String("CLOSED") && !m_started)
        return;
    // Busy before the call: the holder is answering another connection, most often the program
    // taking the line over asking for it. It lets the line go, or drops this connection soon, and the
    // caller dials again; a line busy for longer has a call on it.
    if (event == QLatin1String("ERROR busy") && !m_started) {
        if (!m_busyFor.isValid())
            m_busyFor.start();
        if (m_busyFor.elapsed() < RejoinMs)
            return;
    }
    if (event == QLatin1String("CLOSED") || event == QLatin1String("ERROR busy"))
        return emit finished(2);
    if (event == QLatin1String("IDLE"))
        return emit finished(0);
    if (event == QLatin1String("ANSWERED") && !m_answered) {
        m_answered = true;
        m_ringTimer.stop();
        m_hangupTimer.stop();
        if (m_options.hangupAfterMs >= 0)
            hangUpIn(m_options.hangupAfterMs);
        return;
    }
    if (!m_answered)
        return;
    if (event == QLatin1String("MONITOR ON") && !m_digitsSent && !m_options.digits.isEmpty()) {
        m_digitsSent = true;
        return sendDigits();
    }
    if (event.startsWith(QLatin1String("RECORD ")) && !m_said) {
        // The greeting and the beep are over: the caller speaks now.
        m_said = true;
        if (!m_options.sayPath.isEmpty())
            m_line.send(QStringLiteral("AUDIO ") + m_options.sayPath);
        if (m_options.hangupAfterMs < 0)
            hangUpIn(m_options.sayMs + AfterMessageMs);
    }
}

void CallScenario::sendDigits() {
    for (qsizetype i = 0; i < m_options.digits.size(); ++i) {
        const QString digit = m_options.digits.mid(i, 1);
        QTimer::singleShot(int(i) * DigitGapMs, this, [this, digit] {
            if (!m_hungUp)
                m_line.send(QStringLiteral("DIGIT ") + digit);
        });
    }
}

void CallScenario::hangUpIn(int ms) {
    m_hangupTimer.start(ms);
}

void CallScenario::hangUp() {
    if (m_hungUp)
        return;
    m_hungUp = true;
    m_line.send(QStringLiteral("HANGUP"));
}
