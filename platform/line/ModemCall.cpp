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
        silenceReported(code);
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

void ModemSession::silenceReported(char code) {
    // A caller listening to a long message is quiet too: whether silence ends the call is the line's
    // silence rule's to say, which hears the same audio.
    if (m_silences++ == 0)
        emit journal(QStringLiteral("the modem reports silence on the line (DLE %1); the call goes on")
                         .arg(QLatin1Char(code)));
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
    if (m_call == CallState::Gone) {
        // Another ring of the call that ended: not a new call.
        m_ringTimer.start(m_timing.ringGapMs);
        if (m_ringsAfterEnd++ == 0)
            emit journal(QStringLiteral("the modem rings on for the call that ended: not a new call"));
        return;
    }
    flushCallerId();
    m_call = CallState::Offered;
    m_ringTimer.start(m_timing.ringGapMs);
    if (roomForEvent())
        emit ring();
}

void ModemSession::callerIdLine(const CallerIdLine& line) {
    if (offHook() || isLost() || m_callerIdSent || (!line.number && !line.name))
        return;
    if (m_call == CallState::Gone) {
        // Caller ID comes once per call: this is a new one.
        m_ringTimer.stop();
        m_call = CallState::Idle;
    }
    if (line.number)
        m_number = line.number;
    if (line.name)
        m_name = line.name;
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
    if (m_call == CallState::Gone) {
        m_call = CallState::Idle;
        return;
    }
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
    voiceCommand("AT+VLS=1", [this](Result result, bool) {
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
    if (m_call == CallState::Offered) {
        // Ended before it was connected, the call may ring on for a while: one call, not one per ring.
        m_call = CallState::Gone;
        m_ringsAfterEnd = 0;
        m_ringTimer.start(m_timing.ringGapMs);
    } else if (m_call != CallState::Dialing) {
        // A call dialled since the hang-up was sent is not this one's to end.
        m_call = CallState::Idle;
    }
    m_farEndGone = false;
    m_setupResent = false;
    m_halfThisCall = false;
    m_silences = 0;
    m_callerIdSent = false;
    m_number.reset();
    m_name.reset();
    m_underruns = 0;
    m_overruns = 0;
    m_audio->clear();
    if (m_resetDue && m_call != CallState::Dialing)
        resetModem(QStringLiteral("the call is over, and the modem did not carry out a command of it"));
}

void ModemSession::pump() {
    if (m_call != CallState::Connected)
        return;
    if (m_phase == Phase::Command) {
        if (!commandsIdle() || m_streamStarts >= MaxStreamStarts)
            return;
        if (m_fullDuplex && !m_halfThisCall && m_info.flow != FlowControl::Software)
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
    auto started = [this, stream, command](Result result, bool setupResent) {
        if (result != Result::Connect) {
            if (stream == Stream::Duplex && result == Result::Error && m_call == CallState::Connected) {
                // Offered by AT+VTR=? and refused now, as some chipsets do with some formats.
                emit journal(QStringLiteral("AT+VTR answered ERROR, though the modem offers full duplex: the "
                                            "call goes on in half duplex (AT+VTX, AT+VRX)"));
                m_halfThisCall = true;
                m_streamStarts = 0;
                pump();
                return;
            }
            if (m_streamStarts >= MaxStreamStarts)
                emit journal(QString::fromLatin1(command) + QStringLiteral(" answered ") +
                             resultText(result) + QStringLiteral(": no more voice on this call"));
            return;
        }
        // Half duplex works where full duplex was refused, with the modem as it was set up: it is
        // refused for good.
        if (m_halfThisCall && m_fullDuplex && !setupResent) {
            m_fullDuplex = false;
            emit journal(
                QStringLiteral("the modem refuses full duplex: this port runs half duplex from now on"));
            emit fullDuplexRefused();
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
        if (stream != Stream::Transmit)
            m_stallTimer.start(m_timing.stallMs);
        if (m_call != CallState::Connected)
            stopStream({});
        else
            // The modem plays by its own clock from CONNECT on: a gap before the first samples would
            // stay in its buffer as extra delay for every play on this stream.
            pump();
    };
    if (stream == Stream::Duplex)
        send(command, [started](Result result, const QStringList&) { started(result, false); });
    else
        voiceCommand(command, started);
}

void ModemSession::streamStalled() {
    const bool listening = m_stream == Stream::Receive || m_stream == Stream::Duplex;
    if (m_phase != Phase::Streaming || !listening || m_call != CallState::Connected)
        return;
    // A firmware hang keeps the port open and sends nothing: the recording would fill with silence.
    const QString why =
        QStringLiteral("the modem sent nothing for %1 ms while the line listened: it has stalled")
            .arg(m_timing.stallMs);
    farEnd(why + QStringLiteral("; the call ends with what was recorded"));
    resetModem(why);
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
        m_stallTimer.stop();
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
    m_stallTimer.stop();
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
