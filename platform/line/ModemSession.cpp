// One voice-modem line: its port, opening and closing it, the AT commands one at a time, what the
// modem writes taken apart, and a modem that stops answering or goes away.
#include "ModemSession.h"

#include <QDeadlineTimer>
#include <QThread>

#include "ModemAudio.h"
#include "SerialPorts.h"

namespace EzTapi::modem {

namespace {

// The modem's silence report (DLE s, DLE q) ends a call; asked for only after a long silence, so a
// caller who pauses is not cut off.
constexpr QByteArrayView SilenceSetting = "AT+VSD=128,255";
// A port that another program holds is tried again for this long.
constexpr int InUseMs = 2000;
// Resets in a row that did not bring the modem back: the line is given up.
constexpr int MaxResets = 3;

} // namespace

ModemSession::ModemSession(ModemInfo info, std::shared_ptr<ModemAudio> audio, SessionTiming timing)
    : m_info(std::move(info)), m_audio(std::move(audio)), m_timing(timing),
      m_encoding(m_info.format && m_info.format->encoding ? *m_info.format->encoding : Encoding::Linear16),
      m_decoder(m_encoding) {
    m_commandTimer.setSingleShot(true);
    m_ringTimer.setSingleShot(true);
    m_callerIdTimer.setSingleShot(true);
    m_stopTimer.setSingleShot(true);
    m_pump.setTimerType(Qt::PreciseTimer);
    connect(&m_commandTimer, &QTimer::timeout, this, &ModemSession::commandTimedOut);
    connect(&m_ringTimer, &QTimer::timeout, this, &ModemSession::ringsStopped);
    connect(&m_callerIdTimer, &QTimer::timeout, this, &ModemSession::flushCallerId);
    connect(&m_pump, &QTimer::timeout, this, &ModemSession::pump);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        ++m_stopTries;
        stopStream({});
    });
    m_audio->setOutputWake(
        [this] { QMetaObject::invokeMethod(this, &ModemSession::pump, Qt::QueuedConnection); });
    m_clock.start();
    m_repeatTimer.setInterval(RepeatedLines::QuietMs / 2);
    connect(&m_repeatTimer, &QTimer::timeout, this, [this] { settleRepeats(false); });
}

void ModemSession::journal(const QString& text) {
    if (m_repeats.admit(text, m_clock.elapsed())) {
        emit journalled(text);
        return;
    }
    if (!m_repeatTimer.isActive())
        m_repeatTimer.start();
}

void ModemSession::settleRepeats(bool all) {
    for (const QString& line : m_repeats.settle(m_clock.elapsed(), all))
        emit journalled(line);
    if (!m_repeats.counting())
        m_repeatTimer.stop();
}

bool ModemSession::roomForEvent() {
    if (m_inFlight->load() >= MaxEventsInFlight) {
        journal(QStringLiteral("the modem's events come faster than the line takes them: dropped"));
        return false;
    }
    ++*m_inFlight;
    return true;
}

ModemSession::~ModemSession() {
    m_audio->setOutputWake({});
}

void ModemSession::open() {
    emit opened(openPort());
}

QString ModemSession::openPort() {
    if (!m_info.format)
        return QStringLiteral("the modem offers no voice format the line can use (16-bit or 8-bit linear, "
                              "mu-law or A-law at 8000 Hz)");
    m_port = new QSerialPort(this);
    QElapsedTimer clock;
    clock.start();
    MSCommLib::SerialOpenResult opened = MSCommLib::openSerialPort(*m_port, m_info.path);
    while (opened.error == MSCommLib::SerialOpenError::InUse && clock.elapsed() < InUseMs) {
        QThread::msleep(100);
        opened = MSCommLib::openSerialPort(*m_port, m_info.path);
    }
    if (!opened.ok()) {
        if (opened.error == MSCommLib::SerialOpenError::InUse)
            emit portBusy();
        return opened.text;
    }
    configurePort(*m_port, m_info.flow);
    QString why;
    if (!readyForCalls(&why)) {
        m_port->close();
        return why;
    }
    connect(m_port, &QSerialPort::readyRead, this, &ModemSession::readPort);
    connect(m_port, &QSerialPort::errorOccurred, this, &ModemSession::portError);
    if (m_port->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ModemSession::readPort, Qt::QueuedConnection);
    return {};
}

Result ModemSession::sendNow(const QByteArray& text, int timeoutMs, QStringList* lines) {
    m_port->write(text + '\r');
    const QDeadlineTimer deadline(timeoutMs);
    m_port->waitForBytesWritten(int(deadline.remainingTime()));
    Result result = Result::None;
    auto onLine = [&](const QByteArray& line) {
        if (result != Result::None || line.trimmed().compare(text, Qt::CaseInsensitive) == 0)
            return;
        if (const Result final = resultOf(line, m_numeric); final != Result::None) {
            result = final;
            if (resultOf(line, false) != Result::None)
                m_numeric = false;
        } else if (isRing(line, m_numeric))
            ringArrived();
        else if (const CallerIdLine callerId = parseCallerIdLine(line); callerId.recognised)
            callerIdLine(callerId);
        else if (lines)
            *lines << QString::fromLatin1(line);
    };
    while (result == Result::None && !deadline.hasExpired()) {
        if (!m_port->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        m_lines.feed(m_port->readAll(), onLine, [this](char code) { dleEvent(code); });
    }
    return result;
}

std::vector<ModemSession::Step> ModemSession::voiceSetup() const {
    std::vector<Step> steps{{"ATE0", true}, {"ATV1", true}, {"AT+FCLASS=8", true}};
    if (!m_info.callerIdCommand.isEmpty())
        steps.push_back({m_info.callerIdCommand.toLatin1(), false});
    steps.push_back({"AT+VSM=" + QByteArray::number(m_info.format->code) + ",8000", true});
    if (m_info.flow == FlowControl::Hardware)
        steps.push_back({"AT+IFC=2,2", false});
    else if (m_info.flow == FlowControl::Software)
        steps.push_back({"AT+IFC=1,1", false});
    steps.push_back({SilenceSetting.toByteArray(), false});
    for (const QByteArray& command : quirksFor(m_info.model).setupCommands)
        steps.push_back({command, false});
    steps.push_back({"AT+VLS=0", true});
    return steps;
}

bool ModemSession::readyForCalls(QString* why) {
    std::vector<Step> steps{{"ATZ", true}};
    for (const Step& step : voiceSetup())
        steps.push_back(step);
    for (const Step& step : steps) {
        const bool reset = step.command == "ATZ";
        if (reset)
            m_numeric = true;
        const Result result = sendNow(step.command, reset ? m_timing.resetMs : m_timing.commandMs);
        if (result == Result::Ok)
            continue;
        const QString answered =
            QString::fromLatin1(step.command) + QStringLiteral(" answered ") + resultText(result);
        if (step.required) {
            *why = answered;
            return false;
        }
        emit journal(answered + QStringLiteral("; the line goes on without it"));
    }
    emit journal(
        QStringLiteral("ready for calls: voice format %1 (%2), %3, caller ID by %4")
            .arg(describe(*m_info.format), encodingName(m_encoding),
                 m_info.fullDuplex ? QStringLiteral("full duplex") : QStringLiteral("half duplex"),
                 m_info.callerIdCommand.isEmpty() ? QStringLiteral("nothing") : m_info.callerIdCommand));
    return true;
}

void ModemSession::close() {
    settleRepeats(true);
    m_pump.stop();
    m_commandTimer.stop();
    m_ringTimer.stop();
    m_callerIdTimer.stop();
    m_stopTimer.stop();
    if (!m_port || !m_port->isOpen() || isLost())
        return;
    disconnect(m_port, nullptr, this, nullptr);
    m_lines.reset();
    if (m_phase != Phase::Command)
        m_port->write(dleCode(DC4) + dleCode('!') + dleCode('^'));
    if (offHook() || m_phase != Phase::Command)
        sendNow("ATH", 1000);
    // Back to data mode, as other programs of the port (the caller-ID scenario) expect it.
    sendNow("ATZ", 1000);
    m_port->close();
    m_audio->clear();
}

void ModemSession::send(const QByteArray& text, std::function<void(Result, const QStringList&)> done,
                        int timeoutMs) {
    if (isLost())
        return;
    m_queue.push_back(Command{text, timeoutMs > 0 ? timeoutMs : m_timing.commandMs, std::move(done)});
    sendNext();
}

void ModemSession::sendNext() {
    if (m_current || m_queue.empty() || m_phase != Phase::Command || isLost())
        return;
    m_current = std::make_unique<Command>(std::move(m_queue.front()));
    m_queue.pop_front();
    m_answer.clear();
    m_port->write(m_current->text + '\r');
    m_commandTimer.start(m_current->timeoutMs);
}

void ModemSession::finishCommand(Result result) {
    m_commandTimer.stop();
    const std::unique_ptr<Command> done = std::move(m_current);
    if (done->done)
        done->done(result, m_answer);
    sendNext();
}

void ModemSession::commandTimedOut() {
    if (!m_current)
        return;
    const QString command = QString::fromLatin1(m_current->text);
    if (m_resetting) {
        goLost(QStringLiteral("the modem does not answer, not even to ATZ"));
        return;
    }
    resetModem(
        QStringLiteral("the modem did not answer %1 within %2 ms").arg(command).arg(m_current->timeoutMs));
}

void ModemSession::resetModem(const QString& why) {
    emit journal(why + QStringLiteral(": resetting it (ATZ)"));
    const bool inCall = m_call != CallState::Idle;
    m_commandTimer.stop();
    m_stopTimer.stop();
    m_current.reset();
    m_queue.clear();
    m_afterStop.clear();
    m_phase = Phase::Command;
    m_stream = Stream::None;
    m_lines.reset();
    m_data.reset();
    m_resetting = true;
    // Whatever state it is in: out of voice data first.
    m_port->write(dleCode(DC4) + dleCode('!') + dleCode('^') + "\r");
    if (++m_resets > MaxResets) {
        goLost(QStringLiteral("the modem keeps failing: given up after %1 resets").arg(MaxResets));
        return;
    }
    m_numeric = true;
    send("ATZ", [this](Result result, const QStringList&) {
        m_resetting = false;
        if (result != Result::Ok) {
            goLost(QStringLiteral("the modem answered ATZ with ") + resultText(result));
            return;
        }
        // Reset, the modem is on hook: the call it was in is over, whatever the owner does next.
        m_call = CallState::Idle;
        for (const Step& step : voiceSetup())
            send(step.command);
        send("AT", [this](Result result, const QStringList&) {
            if (result == Result::Ok) {
                m_resets = 0;
                emit journal(QStringLiteral("the modem answers again"));
            }
        });
    });
    if (inCall)
        farEnd(QStringLiteral("the call ends: the modem was reset"));
}

void ModemSession::readPort() {
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    const QByteArrayView view(bytes);
    auto onLine = [this](const QByteArray& line) { commandLine(line); };
    auto onEvent = [this](char code) { dleEvent(code); };
    qsizetype at = 0;
    while (at < view.size() && !isLost()) {
        const bool dataIn = (m_phase == Phase::Streaming || m_phase == Phase::Stopping) &&
                            (m_stream == Stream::Receive || m_stream == Stream::Duplex) && !m_dataEnded;
        if (dataIn) {
            // CONNECT ends with CR LF: the data begins after the LF.
            if (std::exchange(m_afterConnect, false) && view.at(at) == '\n') {
                ++at;
                continue;
            }
            QByteArray data;
            bool ended = false;
            at += m_data.feed(view.sliced(at), data, onEvent, ended);
            takeData(data);
            if (ended)
                m_dataEnded = true;
        } else {
            m_lines.feed(view.sliced(at, 1), onLine, onEvent);
            ++at;
        }
    }
    if (const int cut = m_lines.takeOverlong(); cut > 0 && m_overlongReported++ % 100 == 0)
        emit journal(QStringLiteral("the modem sent a line longer than %1 bytes: cut").arg(MaxLineBytes));
}

void ModemSession::portError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    default:
        break;
    }
    goLost(QStringLiteral("the port failed: ") + m_port->errorString());
}

void ModemSession::goLost(const QString& why) {
    if (isLost())
        return;
    m_call = CallState::Lost;
    m_pump.stop();
    m_commandTimer.stop();
    m_ringTimer.stop();
    m_callerIdTimer.stop();
    m_stopTimer.stop();
    m_current.reset();
    m_queue.clear();
    if (m_port) {
        disconnect(m_port, nullptr, this, nullptr);
        m_port->close();
    }
    settleRepeats(true);
    emit lost(why);
}

void ModemSession::commandLine(const QByteArray& line) {
    const Result result = resultOf(line, m_numeric);
    if (result != Result::None && resultOf(line, false) != Result::None)
        m_numeric = false;
    if (m_current) {
        if (line.trimmed().compare(m_current->text, Qt::CaseInsensitive) == 0)
            return; // an echo
        if (result != Result::None) {
            finishCommand(result);
            return;
        }
    }
    if (result != Result::None) {
        // The end of a voice data state: the modem is back in command state.
        if (m_phase == Phase::Streaming || m_phase == Phase::Stopping)
            streamEnded();
        return;
    }
    if (isRing(line, m_numeric)) {
        ringArrived();
        return;
    }
    if (const CallerIdLine callerId = parseCallerIdLine(line); callerId.recognised) {
        callerIdLine(callerId);
        return;
    }
    if (m_current)
        m_answer << QString::fromLatin1(line);
}

} // namespace EzTapi::modem
