/*
 * Finds out whether a serial port has a voice modem behind it and what that modem can do, through
 * a fixed series of blocking AT commands. probeModem opens the port and hands it to AtTalk, which
 * turns a command into an Answer and a transcript line; small parsers then turn answers into
 * fields of ModemInfo. A step that rules the port out returns early with a kind and a reason, and
 * keeps what was learned before it. The order matters: a sign of life, a reset, echo off and
 * answers in words, then the queries, the quirks laid over their findings, and a last reset.
 */
#include "ModemProbe.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>

#include "ModemText.h"
#include "OutsideText.h"
#include "SerialPorts.h"

namespace EzTapi::modem {

namespace {

// Both limits bound what is kept, not what is read: a port that chatters on is still searched for
// a result code until the deadline.
constexpr int MaxAnswerLines = 32;
constexpr qsizetype MaxRawBytes = 4096;

// The result stays None when no result code came in time; raw then tells a silent port (empty)
// from one that sends something unreadable.
struct Answer {
    Result result = Result::None;
    QStringList lines;
    QByteArray raw;
};

// One command and its answer, blocking, on a port of this thread.
class AtTalk {
public:
    AtTalk(QSerialPort& port, QStringList& transcript) : m_port(port), m_transcript(transcript) {}

    // Collects lines until a result code arrives or the time is up, and adds to the transcript
    // either way. The time runs from before the write, so a port slow to take the command leaves
    // less for the answer.
    Answer send(const QByteArray& command, int timeoutMs) {
        Answer answer;
        m_port.readAll(); // what came before belongs to no command of ours
        // Half a line left over from the previous command would otherwise be joined to the start
        // of this answer.
        m_reader.reset();
        m_port.write(command + '\r');
        const QDeadlineTimer deadline(timeoutMs);
        m_port.waitForBytesWritten(int(deadline.remainingTime()));
        auto onLine = [&](const QByteArray& line) {
            // One read can bring more than the answer; lines after the result code do not belong
            // to it.
            if (answer.result != Result::None)
                return;
            if (line.trimmed().compare(command, Qt::CaseInsensitive) == 0)
                return; // the echo, before ATE0
            if (const Result result = resultOf(line, m_numeric); result != Result::None) {
                answer.result = result;
                // A modem that answers in words does so until it is reset.
                if (resultOf(line, false) != Result::None)
                    m_numeric = false;
                return;
            }
            // A call may come in during the probe: its ring and caller-ID lines are dropped, or
            // they could end up in a model name or a format list.
            if (isRing(line, m_numeric) || parseCallerIdLine(line).recognised)
                return;
            if (answer.lines.size() < MaxAnswerLines)
                answer.lines << QString::fromLatin1(line).trimmed();
        };
        while (answer.result == Result::None && !deadline.hasExpired()) {
            // The deadline can pass between the loop's check and this call, so the wait is kept at
            // 1 ms or more.
            if (!m_port.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                break;
            const QByteArray bytes = m_port.readAll();
            // Only the kept copy is cut; the reader gets all the bytes, so a result code beyond
            // the first 4096 is still found.
            if (answer.raw.size() < MaxRawBytes)
                answer.raw += bytes.left(MaxRawBytes - answer.raw.size());
            m_reader.feed(bytes, onLine, {});
        }
        QStringList shown;
        for (const QString& line : answer.lines)
            shown << printable(line.toLatin1());
        QString said = shown.join(QStringLiteral(" | "));
        if (!said.isEmpty())
            said += QStringLiteral(" | ");
        // Without a result code the raw bytes are shown too, since garbage may not have formed a
        // single line.
        said += answer.result == Result::None && !answer.raw.isEmpty()
                    ? QStringLiteral("(no result code: ") + printable(answer.raw) + u')'
                    : resultText(answer.result);
        m_transcript << QString::fromLatin1(command) + QStringLiteral(" -> ") + said;
        return answer;
    }

    // After a reset a modem may answer with numbers ("0" for OK) until it takes ATV1.
    void reset() { m_numeric = true; }

private:
    QSerialPort& m_port;
    QStringList& m_transcript;
    LineReader m_reader;
    bool m_numeric = true;
};

// Both sample forms end up as the text before the first bracket closes: "(0-2),(0-2)" gives
// "(0-2", and "+IFC: (0,1,2),(0,1,2)" loses its prefix and gives "(0,1,2". An answer without
// brackets, such as "2,2", is cut at its first comma. A refused or empty answer means no flow
// control.
FlowControl flowFrom(const Answer& answer) {
    if (answer.result != Result::Ok || answer.lines.isEmpty())
        return FlowControl::None;
    // "(0-2),(0-2)" or "+IFC: (0,1,2),(0,1,2)": the first list is what the modem takes from us.
    QString list = answer.lines.first();
    list.remove(
        QRegularExpression(QStringLiteral("^\\+IFC:\\s*"), QRegularExpression::CaseInsensitiveOption));
    const qsizetype close = list.indexOf(u')');
    const QString first = close > 0 ? list.left(close) : list.section(u',', 0, 0);
    const auto offers = [&first](int value) { return listOffers(first, value); };
    // Asked before software control, so a modem that offers both gets hardware control.
    if (offers(2))
        return FlowControl::Hardware;
    if (offers(1))
        return FlowControl::Software;
    return FlowControl::None;
}

// Works on a copy, so the caller's outcome stays as it was and the returned one still carries the
// model and transcript gathered so far.
ProbeOutcome skipped(ProbeOutcome outcome, ProbeOutcome::Kind kind, const QString& reason) {
    outcome.kind = kind;
    outcome.reason = reason;
    return outcome;
}

} // namespace

// Below /dev/ the whole rest of the path is kept, so "/dev/serial/by-id/x" becomes
// "serial/by-id/x"; elsewhere just the file name is shown.
QString portLabel(const QString& path) {
    // A file name may hold anything but "/": what would break a line, a report field or a record is
    // written escaped, as a journal writes it.
    if (path.startsWith(QStringLiteral("/dev/")))
        return common::journalLineSafe(path.mid(5));
    return common::journalLineSafe(QFileInfo(path).fileName());
}

QString deviceName(const QString& model, const QString& path) {
    return (model.isEmpty() ? QStringLiteral("Voice Modem") : model) + QStringLiteral(" (") +
           portLabel(path) + u')';
}

bool carriesLinear16(const QString& path) {
    // Serial lines: built-in and board UARTs, USB serial adapters, Bluetooth serial links.
    static const QStringList serialLines{QStringLiteral("ttyS"),   QStringLiteral("ttyUSB"),
                                         QStringLiteral("ttyAMA"), QStringLiteral("ttyO"),
                                         QStringLiteral("ttymxc"), QStringLiteral("ttySAC"),
                                         QStringLiteral("ttyHS"),  QStringLiteral("ttyTHS"),
                                         QStringLiteral("ttyMSM"), QStringLiteral("rfcomm")};
    const auto serialLine = [](const QString& name) {
        return std::any_of(serialLines.begin(), serialLines.end(),
                           [&name](const QString& prefix) { return name.startsWith(prefix); });
    };
    // The given name is judged before links are followed: a link named ttyS1 that leads to a
    // pseudo-terminal is still refused here.
    if (serialLine(QFileInfo(path).fileName()))
        return false;
    // Empty when the path does not exist, so both tests below fail and a vanished port counts as
    // too slow. A link named "modem" that leads to ttyACM0 passes.
    const QString device = QFileInfo(path).canonicalFilePath();
    return device.startsWith(QStringLiteral("/dev/pts/")) ||
           QFileInfo(device).fileName().startsWith(QStringLiteral("ttyACM"));
}

void configurePort(QSerialPort& port, FlowControl flow) {
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    switch (flow) {
    case FlowControl::Hardware:
        port.setFlowControl(QSerialPort::HardwareControl);
        break;
    case FlowControl::Software:
        port.setFlowControl(QSerialPort::SoftwareControl);
        break;
    case FlowControl::None:
        port.setFlowControl(QSerialPort::NoFlowControl);
        break;
    }
}

ProbeOutcome probeModem(const QString& path, const ProbeOptions& options) {
    ProbeOutcome outcome;
    outcome.info.path = path;
    QElapsedTimer clock;
    clock.start();
    // Every return after this point goes through here, which stamps the elapsed time. A modem
    // already found stays Found even if its port disappears right after the last command.
    const auto finish = [&](ProbeOutcome result) {
        result.elapsedMs = clock.elapsed();
        // Unplugged while it was talked to: gone, not mute, and looked for again when it is back.
        if (!result.found() && result.kind != ProbeOutcome::Kind::Missing && !QFileInfo::exists(path)) {
            result.kind = ProbeOutcome::Kind::Missing;
            result.reason = QStringLiteral("gone while it was probed");
        }
        return result;
    };

    QSerialPort port;
    MSCommLib::SerialOpenResult opened = MSCommLib::openSerialPort(port, path);
    // Another program may be about to let go (the other of our programs probing it).
    while (opened.error == MSCommLib::SerialOpenError::InUse && clock.elapsed() + 100 < options.inUseMs) {
        QThread::msleep(100);
        opened = MSCommLib::openSerialPort(port, path);
    }
    switch (opened.error) {
    case MSCommLib::SerialOpenError::None:
        break;
    case MSCommLib::SerialOpenError::NotFound:
        return finish(
            skipped(outcome, ProbeOutcome::Kind::Missing, QStringLiteral("not there: ") + opened.text));
    case MSCommLib::SerialOpenError::InUse:
        return finish(skipped(outcome, ProbeOutcome::Kind::InUse,
                              QStringLiteral("held by another program: ") + opened.text));
    case MSCommLib::SerialOpenError::Denied:
        return finish(
            skipped(outcome, ProbeOutcome::Kind::Denied,
                    QStringLiteral("no permission (is the user in the dialout group?): ") + opened.text));
    default:
        return finish(skipped(outcome, ProbeOutcome::Kind::Failed, opened.text));
    }
    // The modem's flow control is not known until AT+IFC=? is answered; with hardware control set
    // now, a device that holds CTS off could keep the commands from leaving.
    configurePort(port, FlowControl::None);
    if (options.needSignals) {
        const QSerialPort::PinoutSignals pins = port.pinoutSignals();
        const auto present = QSerialPort::DataSetReadySignal | QSerialPort::ClearToSendSignal |
                             QSerialPort::DataCarrierDetectSignal;
        // One signal of the three is enough to go on.
        if (!(pins & present))
            return finish(skipped(outcome, ProbeOutcome::Kind::NothingBehind,
                                  QStringLiteral("no device behind it (DSR, CTS and DCD are off)")));
    }

    AtTalk talk(port, outcome.transcript);
    // Cuts a command's wait to what is left of the whole probe: at 19,500 of 20,000 ms a wait of
    // 1000 becomes 500, and past the end it is 1 ms. The wanted wait must be at least 1, as
    // std::clamp needs its bounds in order.
    auto within = [&](int wanted) {
        return int(std::clamp<qint64>(options.totalMs - clock.elapsed(), 1, wanted));
    };

    // A short AT tells a live port at once; the reset then gets the time a real modem takes for it.
    const Answer alive = talk.send("AT", int(std::max<qint64>(1, options.answerMs - clock.elapsed())));
    // Any result code counts as a sign of life, ERROR included; bytes without one make the port
    // Garbage, and silence makes it NoAnswer.
    if (alive.result == Result::None) {
        if (alive.raw.isEmpty())
            return finish(skipped(outcome, ProbeOutcome::Kind::NoAnswer,
                                  QStringLiteral("no answer to AT within %1 ms").arg(options.answerMs)));
        return finish(skipped(outcome, ProbeOutcome::Kind::Garbage,
                              QStringLiteral("answers garbage: ") + printable(alive.raw)));
    }
    // AT may have been answered in words and switched numbers off, but the reset can bring back a
    // stored profile that answers in numbers.
    talk.reset();
    if (talk.send("ATZ", within(options.resetMs)).result == Result::None)
        return finish(skipped(outcome, ProbeOutcome::Kind::NoAnswer,
                              QStringLiteral("no answer to ATZ within %1 ms").arg(options.resetMs)));
    // Echo and number answers are dealt with before the queries, whose answers are parsed as text.
    // A refusal is accepted here; only silence ends the probe.
    for (const QByteArray& command : {QByteArrayLiteral("ATE0"), QByteArrayLiteral("ATV1")}) {
        if (talk.send(command, within(options.commandMs)).result == Result::None)
            return finish(skipped(outcome, ProbeOutcome::Kind::NoAnswer,
                                  QStringLiteral("stopped answering at ") + QString::fromLatin1(command)));
    }

    // The model first: modemcheck names a modem it does not offer too.
    ModemInfo& info = outcome.info;
    if (const Answer model = talk.send("AT+GMM", within(options.commandMs)); model.result == Result::Ok)
        info.model = modelText(model.lines);
    // Reached after a refusal of AT+GMM and also after an OK whose lines gave no usable model
    // text.
    if (info.model.isEmpty()) {
        if (const Answer model = talk.send("ATI3", within(options.commandMs)); model.result == Result::Ok)
            info.model = modelText(model.lines);
    }
    info.name = deviceName(info.model, path);
    info.comPort = MSCommLib::comPortNumber(path);

    const Answer classes = talk.send("AT+FCLASS=?", within(options.commandMs));
    if (classes.result != Result::Ok || !offersVoiceClass(classes.lines)) {
        QStringList answered;
        for (const QString& line : classes.lines)
            answered << printable(line.toLatin1());
        answered << resultText(classes.result);
        return finish(
            skipped(outcome, ProbeOutcome::Kind::NotVoice,
                    QStringLiteral("not a voice modem (AT+FCLASS=? answered %1)").arg(answered.join(u' '))));
    }

    // The voice queries below are put to the modem in voice class, so this has to succeed first.
    if (talk.send("AT+FCLASS=8", within(options.commandMs)).result != Result::Ok)
        return finish(skipped(outcome, ProbeOutcome::Kind::NotVoice, QStringLiteral("refuses AT+FCLASS=8")));
    // A modem that does not answer this is still reported as found, but without a format, and
    // ModemSession::openPort then refuses to open it.
    if (const Answer formats = talk.send("AT+VSM=?", within(options.commandMs));
        formats.result == Result::Ok) {
        info.methods = parseVoiceMethods(formats.lines);
        info.format = chooseVoiceMethod(info.methods, carriesLinear16(path));
    }
    // When the modem answers OK but its list does not settle the matter, digit detection is
    // assumed.
    if (const Answer relays = talk.send("AT+VLS=?", within(options.commandMs)); relays.result == Result::Ok)
        info.detectsDigits = detectsTouchTones(relays.lines).value_or(true);
    info.generatesDigits = talk.send("AT+VTS=?", within(options.commandMs)).result == Result::Ok;
    info.fullDuplex = talk.send("AT+VTR=?", within(options.commandMs)).result == Result::Ok;
    // Stops at the first command the modem takes, so AT#CID=1 is tried only after AT+VCID=1
    // failed; the answers of both are kept.
    for (const QByteArray& command : {QByteArrayLiteral("AT+VCID=1"), QByteArrayLiteral("AT#CID=1")}) {
        const Answer answer = talk.send(command, within(options.commandMs));
        info.callerIdAnswers << QString::fromLatin1(command) + QStringLiteral(" -> ") +
                                    resultText(answer.result);
        if (answer.result == Result::Ok) {
            info.callerIdCommand = QString::fromLatin1(command);
            break;
        }
    }
    info.flow = flowFrom(talk.send("AT+IFC=?", within(options.commandMs)));
    // Has to come after the duplex, caller-ID and flow findings, since it overwrites them and a
    // later assignment would undo a quirk.
    applyQuirks(info);
    // Back to data mode, as other programs of the port (the caller-ID scenario) expect it.
    talk.reset();
    // Its answer goes to the transcript but does not change the outcome: a modem slow to reset
    // here is still found.
    talk.send("ATZ", within(options.resetMs));
    port.close();
    outcome.kind = ProbeOutcome::Kind::Found;
    return finish(outcome);
}

} // namespace EzTapi::modem
