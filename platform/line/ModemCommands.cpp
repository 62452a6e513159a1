// The AT commands of an open voice-modem line, one at a time, and a modem that is slow or stops
// answering: found again while it still answers, reset when it does not.
#include "ModemSession.h"

namespace EzTapi::modem {

namespace {

// Resets in a row that did not bring the modem back: the line is given up.
constexpr int MaxResets = 3;
// A command of a call that went unanswered is sent again this often while the modem still answers.
constexpr int MaxRetries = 2;

bool isDial(const QByteArray& command) {
    return command.startsWith("ATD");
}

} // namespace

void ModemSession::send(const QByteArray& text, std::function<void(Result, const QStringList&)> done,
                        int timeoutMs) {
    if (isLost())
        return;
    Command command{text, timeoutMs > 0 ? timeoutMs : m_timing.commandMs, std::move(done)};
    command.queuedAt = m_clock.elapsed();
    m_queue.push_back(std::move(command));
    sendNext();
}

void ModemSession::sendNext() {
    if (m_current || m_queue.empty() || m_phase != Phase::Command || isLost())
        return;
    m_current = std::make_unique<Command>(std::move(m_queue.front()));
    m_queue.pop_front();
    m_answer.clear();
    m_settling.reset();
    m_setAside = 0;
    m_current->writtenAt = m_clock.elapsed();
    m_port->write(m_current->text + '\r');
    // Counted from the write until the command has left the port, then from then on.
    m_commandTimer.start(m_current->timeoutMs);
}

void ModemSession::commandLeft() {
    if (!m_current || m_current->leftAt >= 0 || m_port->bytesToWrite() > 0 || m_settling)
        return;
    m_current->leftAt = m_clock.elapsed();
    m_commandTimer.start(m_current->timeoutMs);
}

void ModemSession::finishCommand(Result result) {
    m_commandTimer.stop();
    m_settleTimer.stop();
    const std::unique_ptr<Command> done = std::move(m_current);
    m_settling.reset();
    if (done->done)
        done->done(result, m_answer);
    sendNext();
}

void ModemSession::settled() {
    if (!m_current || !m_settling)
        return;
    if (m_setAside > 0)
        emit journal(QStringLiteral("set aside %1 late answer(s) of the modem before its answer to %2")
                         .arg(m_setAside)
                         .arg(QString::fromLatin1(m_current->text)));
    m_answer = std::exchange(m_settlingAnswer, {});
    finishCommand(*m_settling);
}

bool ModemSession::retryOnTimeout(const Command& command) const {
    return command.kind == Command::Kind::Plain && command.retries < MaxRetries && !isDial(command.text) &&
           (m_call == CallState::Offered || m_call == CallState::Connected);
}

void ModemSession::commandTimedOut() {
    if (!m_current)
        return;
    const Command& command = *m_current;
    const qint64 now = m_clock.elapsed();
    const auto at = [&](qint64 stamp) {
        return stamp < 0 ? QStringLiteral("never") : QStringLiteral("at %1 ms").arg(stamp - command.queuedAt);
    };
    // Where the time went, counted from when the command was queued.
    const QString why =
        QStringLiteral("the modem did not answer %1 within %2 ms (written %3, left the port %4, "
                       "given up %5; the modem last sent something %6)")
            .arg(QString::fromLatin1(command.text))
            .arg(command.timeoutMs)
            .arg(at(command.writtenAt), at(command.leftAt), at(now),
                 m_heardAt < command.queuedAt ? QStringLiteral("before it was queued") : at(m_heardAt));
    switch (command.kind) {
    case Command::Kind::Reset:
        goLost(why + QStringLiteral(": the modem does not answer, not even to ATZ"));
        return;
    case Command::Kind::Resync:
        resetModem(QStringLiteral("the modem answers nothing: ") + why);
        return;
    case Command::Kind::Plain:
        break;
    }
    if (retryOnTimeout(command)) {
        resynchronise(std::move(m_current), why);
        return;
    }
    if (command.kind == Command::Kind::Plain && !isDial(command.text) &&
        (m_call == CallState::Offered || m_call == CallState::Connected)) {
        // It answers AT, but not this: a reset now would end the call; it waits until the call is over.
        emit journal(why + QStringLiteral("; the modem still answers AT: it is reset once the call is over"));
        m_resetDue = true;
        m_commandTimer.stop();
        const std::unique_ptr<Command> failed = std::move(m_current);
        if (failed->done)
            failed->done(Result::None, {});
        sendNext();
        return;
    }
    resetModem(why);
}

void ModemSession::resynchronise(std::unique_ptr<Command> failed, const QString& why) {
    // A reset would end the call: a modem that still answers is only slow, and is asked again.
    emit journal(why +
                 QStringLiteral("; the call goes on: the modem is asked whether it answers (AT), then %1 "
                                "is sent again")
                     .arg(QString::fromLatin1(failed->text)));
    m_commandTimer.stop();
    ++failed->retries;
    failed->writtenAt = -1;
    failed->leftAt = -1;
    failed->queuedAt = m_clock.elapsed();
    m_queue.push_front(std::move(*failed));
    Command probe{"AT", m_timing.commandMs, {}, Command::Kind::Resync};
    probe.queuedAt = m_clock.elapsed();
    m_queue.push_front(std::move(probe));
    sendNext();
}

void ModemSession::resetModem(const QString& why) {
    emit journal(why + QStringLiteral(": resetting it (ATZ)"));
    m_resetDue = false;
    const bool inCall = m_call != CallState::Idle && m_call != CallState::Gone;
    m_commandTimer.stop();
    m_settleTimer.stop();
    m_stopTimer.stop();
    m_stallTimer.stop();
    m_current.reset();
    m_queue.clear();
    m_afterStop.clear();
    m_settling.reset();
    m_phase = Phase::Command;
    m_stream = Stream::None;
    m_lines.reset();
    m_data.reset();
    // Whatever state it is in: out of voice data first. What it answers to these comes before its
    // answer to ATZ, which settles.
    m_port->write(dleCode(DC4) + dleCode('!') + dleCode('^') + "\r");
    if (++m_resets > MaxResets) {
        goLost(QStringLiteral("the modem keeps failing: given up after %1 resets").arg(MaxResets));
        return;
    }
    // It may answer in numbers until it is told to answer in words again.
    m_numeric = true;
    Command reset{"ATZ", m_timing.resetMs,
                  [this](Result result, const QStringList&) {
                      if (result != Result::Ok) {
                          goLost(QStringLiteral("the modem answered ATZ with ") + resultText(result));
                          return;
                      }
                      // Reset, the modem is on hook: the call it was in is over, whatever the owner
                      // does next. The rings of one that had ended are still no new call.
                      if (m_call != CallState::Gone)
                          m_call = CallState::Idle;
                      for (const Step& step : voiceSetup())
                          send(step.command);
                      send("AT", [this](Result result, const QStringList&) {
                          if (result == Result::Ok) {
                              m_resets = 0;
                              emit journal(QStringLiteral("the modem answers again"));
                          }
                      });
                  },
                  Command::Kind::Reset};
    reset.queuedAt = m_clock.elapsed();
    m_queue.push_back(std::move(reset));
    sendNext();
    if (inCall)
        farEnd(QStringLiteral("the call ends: the modem was reset"));
}

void ModemSession::voiceCommand(const QByteArray& text, std::function<void(Result, bool)> done) {
    send(text, [this, text, done](Result result, const QStringList&) {
        const bool inCall = m_call == CallState::Offered || m_call == CallState::Connected;
        if (result != Result::Error || m_setupResent || !inCall) {
            done(result, false);
            return;
        }
        m_setupResent = true;
        emit journal(QString::fromLatin1(text) +
                     QStringLiteral(" answered ERROR, though the modem took voice commands before (reset or "
                                    "switched off and on since?): its voice set-up is sent again"));
        // Ahead of anything queued meanwhile; without the last step, which would hang up.
        std::vector<Step> steps = voiceSetup();
        steps.pop_back();
        Command again{text, m_timing.commandMs,
                      [done](Result result, const QStringList&) { done(result, true); }};
        again.queuedAt = m_clock.elapsed();
        m_queue.push_front(std::move(again));
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            Command setup{step->command, m_timing.commandMs, {}};
            setup.queuedAt = m_clock.elapsed();
            m_queue.push_front(std::move(setup));
        }
    });
}

} // namespace EzTapi::modem
