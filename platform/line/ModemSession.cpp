// One voice-modem line: its port, opening and closing it, what the modem writes taken apart, and a port
// that goes away.
#include "ModemSession.h"

#include <QDeadlineTimer>
#include <QThread>

#include "ModemAudio.h"
#include "SerialPorts.h"

namespace EzTapi::modem {

namespace {

// The modem's silence reports (DLE s, DLE q) are asked for only after a long silence: the line's own
// silence rule decides when a quiet call ends, and a report is only journalled.
constexpr QByteArrayView SilenceSetting = "AT+VSD=128,255";
// A port that another program holds is tried again for this long.
constexpr int InUseMs = 2000;

} // namespace

// Without a format the encoding falls back to Linear16 just so the decoder can be built; openPort
// refuses such a modem before any audio flows. The timers are only set up here, and the port is
// not touched until open.
ModemSession::ModemSession(ModemInfo info, std::shared_ptr<ModemAudio> audio, SessionTiming timing)
    : m_info(std::move(info)), m_audio(std::move(audio)), m_timing(timing),
      m_encoding(m_info.format && m_info.format->encoding ? *m_info.format->encoding : Encoding::Linear16),
      m_decoder(m_encoding), m_fullDuplex(m_info.fullDuplex) {
    m_clock.start();
    m_commandTimer.setSingleShot(true);
    m_settleTimer.setSingleShot(true);
    m_stallTimer.setSingleShot(true);
    m_ringTimer.setSingleShot(true);
    m_callerIdTimer.setSingleShot(true);
    m_stopTimer.setSingleShot(true);
    // A coarse timer, the default, may be off by about 5%, too loose for pacing audio.
    m_pump.setTimerType(Qt::PreciseTimer);
    connect(&m_commandTimer, &QTimer::timeout, this, &ModemSession::commandTimedOut);
    connect(&m_settleTimer, &QTimer::timeout, this, &ModemSession::settled);
    connect(&m_stallTimer, &QTimer::timeout, this, &ModemSession::streamStalled);
    connect(&m_ringTimer, &QTimer::timeout, this, &ModemSession::ringsStopped);
    connect(&m_callerIdTimer, &QTimer::timeout, this, &ModemSession::flushCallerId);
    connect(&m_pump, &QTimer::timeout, this, &ModemSession::pump);
    // Each expiry counts as another try and asks for the stop again.
    connect(&m_stopTimer, &QTimer::timeout, this, [this] {
        ++m_stopTries;
        stopStream({});
    });
    // Queued, so pump runs from this object's event loop whatever thread the audio side calls
    // from, and not inside that call.
    m_audio->setOutputWake(
        [this] { QMetaObject::invokeMethod(this, &ModemSession::pump, Qt::QueuedConnection); });
    m_repeatTimer.setInterval(RepeatedLines::QuietMs / 2);
    connect(&m_repeatTimer, &QTimer::timeout, this, [this] { settleRepeats(false); });
}

// A line that m_repeats does not admit is held back and counted, to be told later by
// settleRepeats. The timer is started only when idle: restarting it at each repeat would keep
// pushing its tick away while the flood lasts.
void ModemSession::journal(const QString& text) {
    if (m_repeats.admit(text, m_clock.elapsed())) {
        emit journalled(text);
        return;
    }
    if (!m_repeatTimer.isActive())
        m_repeatTimer.start();
}

// Tells the repeats that are due, or all of them when the line closes or is lost and no later tick
// will come. The timer stops once nothing is being counted.
void ModemSession::settleRepeats(bool all) {
    for (const QString& line : m_repeats.settle(m_clock.elapsed(), all))
        emit journalled(line);
    if (!m_repeats.counting())
        m_repeatTimer.stop();
}

// A true answer has already counted the event in m_inFlight, so ask only when the event will
// really be sent. The check and the increment are two steps: the limit holds as long as one thread
// adds, while a decrease in between merely leaves more room.
bool ModemSession::roomForEvent() {
    if (m_inFlight->load() >= MaxEventsInFlight) {
        journal(QStringLiteral("the modem's events come faster than the line takes them: dropped"));
        return false;
    }
    ++*m_inFlight;
    return true;
}

// The wake function holds a bare pointer to this object, and the shared audio may outlive it.
ModemSession::~ModemSession() {
    m_audio->setOutputWake({});
}

// Blocks while the modem is set up, then reports with opened, whose text is empty on success.
// Leftovers of an earlier opening are cleared first, so an old ring is not told as a new one.
void ModemSession::open() {
    m_early.clear();
    m_pending.clear();
    const QString why = openPort();
    emit opened(why);
    if (!why.isEmpty())
        return;
    // What the modem said of a call while it was readied (a first ring) is the open line's, told after
    // the line is open.
    for (const QByteArray& line : std::exchange(m_early, {}))
        commandLine(line);
    // These bytes arrived before readyRead was connected, so no signal may come for them; without
    // this call they would wait until the modem writes again.
    if (!m_pending.isEmpty() || m_port->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ModemSession::readPort, Qt::QueuedConnection);
}

QString ModemSession::openPort() {
    if (!m_info.format)
        return QStringLiteral("the modem offers no voice format the line can use (16-bit or 8-bit linear, "
                              "mu-law or A-law at 8000 Hz)");
    m_port = new QSerialPort(this);
    QElapsedTimer clock;
    clock.start();
    MSCommLib::SerialOpenResult opened = MSCommLib::openSerialPort(*m_port, m_info.path);
    // The time is checked before the sleep, so the last try can come about 100 ms after the limit:
    // at 1990 ms it still sleeps and tries once more near 2090.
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
    // Connected only after the set-up, because sendNow's blocking waits also emit readyRead, and
    // readPort would then take the answers sendNow is waiting for.
    connect(m_port, &QSerialPort::readyRead, this, &ModemSession::readPort);
    connect(m_port, &QSerialPort::errorOccurred, this, &ModemSession::portError);
    connect(m_port, &QSerialPort::bytesWritten, this, &ModemSession::commandLeft);
    return {};
}

// Sends one command and blocks for its result, for use while readPort is not connected. It returns
// None on a timeout. Rings and caller-ID lines met on the way go to m_early instead of being lost,
// and open replays them.
Result ModemSession::sendNow(const QByteArray& text, int timeoutMs, QStringList* lines) {
    Result result = Result::None;
    bool written = false;
    auto onLine = [&](const QByteArray& line) {
        if (result != Result::None || line.trimmed().compare(text, Qt::CaseInsensitive) == 0)
            return;
        if (const Result final = resultOf(line, m_numeric); final != Result::None) {
            // Before the command was written: a late answer to an earlier one.
            if (written) {
                result = final;
                if (resultOf(line, false) != Result::None)
                    m_numeric = false;
            }
        } else if (isRing(line, m_numeric) || parseCallerIdLine(line).recognised) {
            m_early << line;
        } else if (lines && written) {
            *lines << QString::fromLatin1(line);
        }
    };
    auto onEvent = [this](char code) { dleEvent(code); };
    // Up to the command's result; what follows it is the next command's, or the open line's.
    auto take = [&](const QByteArray& bytes) {
        if (!bytes.isEmpty())
            m_heardAt = m_clock.elapsed();
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            m_lines.feed(QByteArrayView(bytes).sliced(at, 1), onLine, onEvent);
            if (result != Result::None) {
                m_pending = bytes.mid(at + 1);
                return;
            }
        }
    };
    // Drains old input while written is still false: late results are ignored, but a ring among
    // them is kept. Doing this after the write could take an old OK for the new answer.
    take(std::exchange(m_pending, {}) + m_port->readAll());
    m_port->write(text + '\r');
    m_port->waitForBytesWritten(timeoutMs);
    written = true;
    // Counted from when the command has left: a port slow to take it is not a modem slow to answer.
    const QDeadlineTimer deadline(timeoutMs);
    while (result == Result::None && !deadline.hasExpired()) {
        if (!m_port->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        take(m_port->readAll());
    }
    return result;
}

// The order counts: echo off and word answers first, then voice class, which the +V commands need.
// A step marked true must be answered with OK or the line does not open; the others may fail. The
// format must be set, which openPort checks beforehand.
std::vector<ModemSession::Step> ModemSession::voiceSetup() const {
    std::vector<Step> steps{{"ATE0", true}, {"ATV1", true}, {"AT+FCLASS=8", true}};
    if (!m_info.callerIdCommand.isEmpty())
        steps.push_back({m_info.callerIdCommand.toLatin1(), false});
    // A format with code 128 gives "AT+VSM=128,8000".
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

// The reset goes first because it would wipe out the settings made by the later steps. The text
// behind why is written only on failure, when the first required step that was not answered OK is
// named.
bool ModemSession::readyForCalls(QString* why) {
    std::vector<Step> steps{{"ATZ", true}};
    for (const Step& step : voiceSetup())
        steps.push_back(step);
    for (const Step& step : steps) {
        const bool reset = step.command == "ATZ";
        // The reset may bring back number answers, so both forms are accepted again until one
        // comes in words.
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
                 m_fullDuplex ? QStringLiteral("full duplex") : QStringLiteral("half duplex"),
                 m_info.callerIdCommand.isEmpty() ? QStringLiteral("nothing") : m_info.callerIdCommand));
    return true;
}

// Does nothing to the port if it is lost or not open. Otherwise it blocks: ATH and ATZ can each
// take 1000 ms to write and 1000 ms to answer, about 4 seconds in all, and their results are
// ignored.
void ModemSession::close() {
    settleRepeats(true);
    m_pump.stop();
    m_commandTimer.stop();
    m_settleTimer.stop();
    m_stallTimer.stop();
    m_ringTimer.stop();
    m_callerIdTimer.stop();
    m_stopTimer.stop();
    if (!m_port || !m_port->isOpen() || isLost())
        return;
    // Has to come before sendNow, or readPort would take the answers during its waits.
    disconnect(m_port, nullptr, this, nullptr);
    m_lines.reset();
    // During a voice data state the modem would take ATH for audio, so the stream is ended first,
    // whichever way it runs.
    if (m_phase != Phase::Command)
        m_port->write(dleCode(DC4) + dleCode('!') + dleCode('^'));
    if (offHook() || m_phase != Phase::Command)
        sendNow("ATH", 1000);
    // Back to data mode, as other programs of the port (the caller-ID scenario) expect it.
    sendNow("ATZ", 1000);
    m_port->close();
    m_audio->clear();
}

// Splits the modem's bytes between audio and command lines. The choice is made anew on each pass,
// since a line or event handled halfway through a read can start or end the stream, or lose the
// port.
void ModemSession::readPort() {
    if (!m_port)
        return;
    const QByteArray bytes = std::exchange(m_pending, {}) + m_port->readAll();
    if (!bytes.isEmpty())
        m_heardAt = m_clock.elapsed();
    const QByteArrayView view(bytes);
    auto onLine = [this](const QByteArray& line) { commandLine(line); };
    auto onEvent = [this](char code) { dleEvent(code); };
    qsizetype at = 0;
    while (at < view.size() && !isLost()) {
        // While only sending, the modem's bytes are still read as lines, with DLE events picked
        // out of them.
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
            // The decoder returns how many bytes it used; once the data has ended, the rest of the
            // read is taken as lines on the next pass.
            at += m_data.feed(view.sliced(at), data, onEvent, ended);
            takeData(data);
            // The modem sends audio all the time it listens: one that stops has stalled.
            if (!ended && m_phase == Phase::Streaming)
                m_stallTimer.start(m_timing.stallMs);
            if (ended)
                m_dataEnded = true;
        } else {
            // One byte at a time, because the line it completes may be CONNECT, and what follows
            // that is audio.
            m_lines.feed(view.sliced(at, 1), onLine, onEvent);
            ++at;
        }
    }
    // Journals the first read with a cut line and then every hundredth (counts 0, 100, 200), so a
    // noisy port does not fill the journal. Reads without a cut are not counted.
    if (const int cut = m_lines.takeOverlong(); cut > 0 && m_overlongReported++ % 100 == 0)
        emit journal(QStringLiteral("the modem sent a line longer than %1 bytes: cut").arg(MaxLineBytes));
}

void ModemSession::portError(QSerialPort::SerialPortError error) {
    switch (error) {
    // A timeout is how a blocking wait reports that nothing came, not a failed port.
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    default:
        break;
    }
    goLost(QStringLiteral("the port failed: ") + m_port->errorString());
}

// The state is set to Lost first, so an error raised while the port closes finds the line already
// lost and returns, and readPort's loop ends. The port is closed but not deleted, as it may be the
// sender of the signal being handled. Signalling lost comes last, when timers and queue are
// already cleared.
void ModemSession::goLost(const QString& why) {
    if (isLost())
        return;
    m_call = CallState::Lost;
    m_pump.stop();
    m_commandTimer.stop();
    m_settleTimer.stop();
    m_stallTimer.stop();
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

// Sorts one line: a result goes to the current command or ends the stream, then rings and caller
// ID are tried, and what remains is kept as the command's answer. Text that comes with no command
// waiting is dropped.
void ModemSession::commandLine(const QByteArray& line) {
    const Result result = resultOf(line, m_numeric);
    if (result != Result::None && resultOf(line, false) != Result::None)
        m_numeric = false;
    if (m_current) {
        if (line.trimmed().compare(m_current->text, Qt::CaseInsensitive) == 0)
            return; // an echo
        if (result != Result::None && m_current->kind != Command::Kind::Plain) {
            // The answer may be a late one to the command given up on: the last before the modem
            // goes quiet is this one's.
            m_commandTimer.stop();
            // If a late OK is followed by CONNECT within settleMs, the OK is counted as set aside,
            // CONNECT takes its place and the wait starts over.
            if (m_settling)
                ++m_setAside;
            m_settling = result;
            // The lines gathered so far go with this result, and m_answer starts empty for a
            // possible next one.
            m_settlingAnswer = std::exchange(m_answer, {});
            m_settleTimer.start(m_timing.settleMs);
            return;
        }
        if (result != Result::None) {
            finishCommand(result);
            return;
        }
    }
    // No command is waiting here, so outside a voice data state a stray result is ignored.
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
