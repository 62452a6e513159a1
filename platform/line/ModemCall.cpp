// The calls of a voice-modem line: rings and caller ID, answering, dialling and dropping, the events
// in the voice streams, and the streams themselves.
#include "ModemSession.h"

#include "ModemAudio.h"

namespace EzTapi::modem {

namespace {

// A stream that will not start is tried this often per call.
constexpr int MaxStreamStarts = 3;

bool isDigitCode(char code) {
    return (code >= '0' && code <= '9') || code == '*' || code == '#' || (code >= 'A' && code <= 'D');
}

} // namespace

void ModemSession::dleEvent(char code) {
    if (isDigitCode(code)) {
        if (roomForEvent())
            emit digit(QString(QLatin1Char(code)));
        return;
    }
    switch (code) {
    case 'b':
        endCall(QStringLiteral("busy tone: the caller hung up"));
        break;
    case 'd':
        endCall(QStringLiteral("dial tone: the caller hung up"));
        break;
    case 'l':
        endCall(QStringLiteral("loop current break: the caller hung up"));
        break;
    case 's':
    case 'q':
        endCall(QStringLiteral("silence on the line: the caller hung up"));
        break;
    case 'h':
        emit journal(QStringLiteral("the local handset went on hook"));
        break;
    case 'H':
        emit journal(QStringLiteral("the local handset went off hook"));
        break;
    case 'u':
        if (m_underruns++ == 0)
            emit journal(
                QStringLiteral("the modem ran out of audio to send (transmit underrun); the call goes on"));
        break;
    case 'o':
        if (m_overruns++ == 0)
            emit journal(QStringLiteral("the modem lost audio it heard (receive overrun); the call goes on"));
        break;
    case 'R':
        ringArrived();
        break;
    default:
        break; // tone starts and ends, fax and data tones
    }
}

void ModemSession::endCall(const QString& why) {
    if (offHook())
        farEnd(why);
}

void ModemSession::farEnd(const QString& why) {
    if (m_farEndGone)
        return;
    m_farEndGone = true;
    emit journal(why);
    emit farEndGone(why);
}

void ModemSession::ringArrived() {
    if (offHook() || isLost())
        return;
    flushCallerId();
    m_call = CallState::Offered;
    m_ringTimer.start(m_timing.ringGapMs);
    if (roomForEvent())
        emit ring();
}

void ModemSession::callerIdLine(const CallerIdLine& line) {
    if (offHook() || isLost() || m_callerIdSent)
        return;
    if (line.number)
        m_number = line.number;
    if (line.name)
        m_name = line.name;
    if (!line.number && !line.name)
        return;
    if (m_call == CallState::Idle) {
        // Caller ID before the first ring, as some lines send it.
        m_call = CallState::Offered;
        m_ringTimer.start(m_timing.ringGapMs);
    }
    if (m_number && m_name)
        flushCallerId();
    else
        m_callerIdTimer.start(m_timing.callerIdMs);
}

void ModemSession::flushCallerId() {
    m_callerIdTimer.stop();
    if (m_callerIdSent || (!m_number && !m_name))
        return;
    m_callerIdSent = true;
    const QString number = m_number.value_or(QString());
    const QString name = m_name.value_or(QString());
    // Withheld and out of area give nothing to tell.
    if (!number.isEmpty() || !name.isEmpty())
        emit callerId(number, name);
}

void ModemSession::ringsStopped() {
    if (m_call != CallState::Offered)
        return;
    m_call = CallState::Idle;
    m_callerIdSent = false;
    m_number.reset();
    m_name.reset();
    farEnd(QStringLiteral("the rings stopped: the caller gave up"));
}

void ModemSession::answer() {
    if (isLost() || offHook())
        return;
    m_ringTimer.stop();
    flushCallerId();
    send("AT+VLS=1", [this](Result result, const QStringList&) {
        if (result == Result::Ok || result == Result::Vcon) {
            callConnected();
            return;
        }
        farEnd(QStringLiteral("AT+VLS=1 answered ") + resultText(result) +
               QStringLiteral(": the call is lost"));
    });
}

void ModemSession::dial(const QString& number) {
    if (isLost())
        return;
    QByteArray digits;
    for (const QChar c : number) {
        if (c.isDigit() || QStringLiteral("*#ABCD,W").contains(c.toUpper()))
            digits += char(c.toUpper().toLatin1());
    }
    m_ringTimer.stop();
    m_call = CallState::OffHook;
    if (digits.isEmpty()) {
        endCall(QStringLiteral("nothing to dial in \"%1\"").arg(number));
        return;
    }
    m_call = CallState::Dialing;
    send(
        "ATDT" + digits + ';',
        [this](Result result, const QStringList&) {
            if (m_call != CallState::Dialing)
                return; // dropped meanwhile
            if (result == Result::Ok || result == Result::Vcon) {
                emit answered();
                callConnected();
                return;
            }
            m_call = CallState::OffHook;
            endCall(QStringLiteral("the dialled call was not answered: ") + resultText(result));
        },
        m_timing.dialMs);
}

void ModemSession::drop() {
    if (isLost())
        return;
    if (m_call == CallState::Connected)
        m_call = CallState::OffHook;
    m_pump.stop();
    m_ringTimer.stop();
    m_callerIdTimer.stop();
    if (m_call == CallState::Dialing && m_current) {
        // Any character ends the dialling; the dial's result then comes at once.
        m_call = CallState::OffHook;
        m_port->write("\r");
    }
    auto hangUp = [this] { send("ATH", [this](Result, const QStringList&) { callOver(); }); };
    if (m_phase == Phase::Streaming || m_phase == Phase::Stopping)
        stopStream(hangUp);
    else
        hangUp();
}

void ModemSession::callConnected() {
    m_call = CallState::Connected;
    m_streamStarts = 0;
    m_pump.start(m_timing.tickMs);
    pump();
}

void ModemSession::callOver() {
    // A call dialled since the hang-up was sent is not this one's to end.
    if (m_call != CallState::Dialing)
        m_call = CallState::Idle;
    m_farEndGone = false;
    m_callerIdSent = false;
    m_number.reset();
    m_name.reset();
    m_underruns = 0;
    m_overruns = 0;
    m_audio->clear();
}

void ModemSession::pump() {
    if (m_call != CallState::Connected)
        return;
    if (m_phase == Phase::Command) {
        if (!commandsIdle() || m_streamStarts >= MaxStreamStarts)
            return;
        if (m_info.fullDuplex && m_info.flow != FlowControl::Software)
            startStream(Stream::Duplex);
        else if (m_audio->outputActive())
            startStream(Stream::Transmit);
        else
            startStream(Stream::Receive);
        return;
    }
    if (m_phase != Phase::Streaming)
        return;
    std::vector<int16_t> samples;
    switch (m_stream) {
    case Stream::Duplex: {
        m_audio->takeOutput(samples, ModemAudio::Rate);
        // The modem's buffer is kept filled with silence while nothing plays; what plays comes in real
        // time, and silence between its blocks would be heard as gaps.
        if (!m_audio->outputActive()) {
            const qint64 lead =
                m_sent + qint64(samples.size()) - m_streamClock.elapsed() * ModemAudio::Rate / 1000;
            const qint64 floor = qint64(m_timing.duplexLeadMs) * ModemAudio::Rate / 1000;
            if (lead < floor)
                samples.resize(samples.size() + size_t(floor - lead), 0);
        }
        sendSamples(samples);
        break;
    }
    case Stream::Transmit:
        m_audio->takeOutput(samples, ModemAudio::Rate);
        if (!samples.empty()) {
            sendSamples(samples);
            m_quiet.start();
        } else if (!m_audio->outputActive() && m_quiet.elapsed() >= m_timing.transmitIdleMs) {
            stopStream({});
        }
        break;
    case Stream::Receive:
        if (m_audio->outputActive())
            stopStream({});
        break;
    case Stream::None:
        break;
    }
}

void ModemSession::startStream(Stream stream) {
    ++m_streamStarts;
    const QByteArray command = stream == Stream::Duplex     ? QByteArrayLiteral("AT+VTR")
                               : stream == Stream::Transmit ? QByteArrayLiteral("AT+VTX")
                                                            : QByteArrayLiteral("AT+VRX");
    send(command, [this, stream, command](Result result, const QStringList&) {
        if (result != Result::Connect) {
            if (m_streamStarts >= MaxStreamStarts)
                emit journal(QString::fromLatin1(command) + QStringLiteral(" answered ") +
                             resultText(result) + QStringLiteral(": no more voice on this call"));
            return;
        }
        m_streamStarts = 0;
        m_stream = stream;
        m_phase = Phase::Streaming;
        m_afterConnect = true;
        // XON and XOFF are flow control only while the modem sends no audio: in received audio they
        // are samples like any other.
        if (m_info.flow == FlowControl::Software)
            m_port->setFlowControl(stream == Stream::Transmit ? QSerialPort::SoftwareControl
                                                              : QSerialPort::NoFlowControl);
        m_dataEnded = false;
        m_data.reset();
        m_decoder.reset(m_encoding);
        m_sent = 0;
        m_streamClock.start();
        m_quiet.start();
        if (m_call != CallState::Connected)
            stopStream({});
        else
            // The modem plays by its own clock from CONNECT on: a gap before the first samples would
            // stay in its buffer as extra delay for every play on this stream.
            pump();
    });
}

void ModemSession::stopStream(std::function<void()> then) {
    if (then)
        m_afterStop.push_back(std::move(then));
    if (m_phase == Phase::Command) {
        // Nothing to stop: the stream already ended.
        auto waiting = std::exchange(m_afterStop, {});
        for (const auto& next : waiting)
            next();
        return;
    }
    if (m_phase == Phase::Streaming) {
        m_phase = Phase::Stopping;
        m_stopTries = 0;
    } else if (m_stopTimer.isActive()) {
        return; // already on its way
    }
    // The codes that end each stream, tried in turn: modems differ in which they take.
    static const QList<QByteArray> transmit{dleCode(ETX), dleCode(DC4)};
    static const QList<QByteArray> receive{dleCode('!'), dleCode(DC4)};
    static const QList<QByteArray> duplex{dleCode('^'), dleCode('!'), dleCode(DC4)};
    const QList<QByteArray>& codes = m_stream == Stream::Transmit  ? transmit
                                     : m_stream == Stream::Receive ? receive
                                                                   : duplex;
    if (m_stopTries >= codes.size()) {
        resetModem(QStringLiteral("the modem did not end its voice data"));
        return;
    }
    m_port->write(codes.at(m_stopTries));
    // A transmission ends once the modem has played what it holds.
    const bool draining = m_stream == Stream::Transmit && m_stopTries == 0;
    m_stopTimer.start(draining ? m_timing.commandMs : m_timing.stopMs);
}

void ModemSession::streamEnded() {
    m_stopTimer.stop();
    m_phase = Phase::Command;
    m_stream = Stream::None;
    m_dataEnded = false;
    auto waiting = std::exchange(m_afterStop, {});
    for (const auto& next : waiting)
        next();
    sendNext();
    // A stream the modem ended by itself starts again on the next tick while the call lasts.
}

void ModemSession::sendSamples(const std::vector<int16_t>& samples) {
    if (samples.empty())
        return;
    m_port->write(shieldDle(encodeSamples(samples.data(), int(samples.size()), m_encoding)));
    m_sent += qint64(samples.size());
}

void ModemSession::takeData(const QByteArray& data) {
    if (data.isEmpty())
        return;
    m_samples.clear();
    m_decoder.decode(data.constData(), data.size(), m_samples);
    if (m_call == CallState::Connected && !m_samples.empty())
        m_audio->putInput(m_samples.data(), m_samples.size());
}

} // namespace EzTapi::modem
