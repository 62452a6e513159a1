#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <atomic>
#include <deque>
#include <optional>
#include <functional>
#include <memory>
#include <vector>

#include "ModemProbe.h"
#include "ModemText.h"
#include "RepeatedLines.h"

namespace EzTapi::modem {

class ModemAudio;

// How long the line waits for the modem; tests shorten them.
struct SessionTiming {
    int commandMs = 3000;     // a command's result, from when the command has left the port
    int resetMs = 6000;       // ATZ's result: a real modem takes seconds for it
    int dialMs = 90000;       // a dialled call's answer
    int ringGapMs = 8000;     // an offered call whose rings stop for longer has been given up
    int callerIdMs = 400;     // the caller-ID lines of a ring come together
    int stopMs = 500;         // a stop code that brings no end of data is followed by the next one
    int transmitIdleMs = 150; // half duplex: the modem goes back to listening after this much quiet
    int tickMs = 20;          // the audio pump
    int duplexLeadMs = 60;    // full duplex: what the modem's buffer holds between plays
    int stallMs = 2000;       // the line listens and the modem sends nothing for this long: it has stalled
    int settleMs = 300;       // after a command given up on: the modem is quiet this long after its answers
};

// One open voice-modem line, on the device's own thread: the port, the AT commands, the voice streams
// and the events in them (ModemSession.cpp: the port; ModemCommands.cpp: the commands and the modem's
// recovery; ModemCall.cpp: the calls). Made
// on the line control's thread and moved to the device's; every member is then called there, queued,
// and its signals reach the line control's thread queued: that thread never waits for the modem.
class ModemSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModemSession)

public:
    ModemSession(ModemInfo info, std::shared_ptr<ModemAudio> audio, SessionTiming timing = {});
    ~ModemSession() override;

    // Opens the port and readies the modem for calls (voice mode, caller ID, format, on hook); opened()
    // tells how it went.
    void open();
    // Hangs up when off hook and closes the port.
    void close();

    void answer();
    void drop();
    void dial(const QString& number);

    // Rings and digits sent to the line control's thread and not handled there yet: whoever handles
    // ring() and digit() counts them down. Beyond MaxEventsInFlight a flood's events are dropped.
    static constexpr int MaxEventsInFlight = 256;
    std::shared_ptr<std::atomic<int>> eventsInFlight() const { return m_inFlight; }

signals:
    // The line is ready for calls (`why` empty), or why it could not be readied (the port is closed).
    void opened(const QString& why);
    // Before opened(): the port could not be opened, another program holds it.
    void portBusy();
    void ring();
    void callerId(const QString& number, const QString& name);
    void digit(const QString& digit);
    // The far end is gone: busy or dial tone, loop current break, a failed dial, rings that stopped, a
    // modem that stalled mid-call.
    void farEndGone(const QString& why);
    // A dialled call was answered.
    void answered();
    // The modem refused AT+VTR on a call although it offers full duplex: the line runs half duplex.
    void fullDuplexRefused();
    // The port went away or the modem stopped answering for good; the session is over.
    void lost(const QString& why);
    void journalled(const QString& text);

private:
    // A line for the journal; one that keeps coming is counted (RepeatedLines).
    void journal(const QString& text);
    void settleRepeats(bool all);
    // Room for one more ring or digit on its way to the line control's thread.
    bool roomForEvent();

    // Where the call stands. Offered: rings (or caller ID) of an incoming call, answered or not yet;
    // Dialing: off hook, the number dialled and its answer awaited; Connected: off hook, the voice
    // streams run; OffHook: off hook without them (a dial that failed, a call being hung up); Gone: an
    // offered call that ended before it was connected, whose rings may still come (they are not a new
    // call); Lost: the port went away or the modem stopped answering for good, and the session is over.
    enum class CallState { Idle, Offered, Dialing, Connected, OffHook, Gone, Lost };
    bool offHook() const {
        return m_call == CallState::Dialing || m_call == CallState::Connected || m_call == CallState::OffHook;
    }
    bool isLost() const { return m_call == CallState::Lost; }

    enum class Stream { None, Receive, Transmit, Duplex };
    enum class Phase { Command, Starting, Streaming, Stopping };

    struct Step {
        QByteArray command;
        bool required; // the line cannot work without it
    };
    QString openPort();
    // What readies the modem for calls after ATZ: voice mode, caller ID, format, flow control, on hook.
    std::vector<Step> voiceSetup() const;

    struct Command {
        // Resync: the modem is asked whether it still answers; Reset: ATZ after a failure. Both take
        // the modem's last result before it goes quiet, so a late answer to an earlier command is not
        // taken for theirs.
        enum class Kind { Plain, Resync, Reset };
        QByteArray text;
        int timeoutMs = 0;
        std::function<void(Result, const QStringList&)> done;
        Kind kind = Kind::Plain;
        int retries = 0;
        // When it was queued, written and gone from the port (ms on m_clock; -1 not yet).
        qint64 queuedAt = -1;
        qint64 writtenAt = -1;
        qint64 leftAt = -1;
    };

    // Commands, one at a time, each with its result.
    void send(const QByteArray& text, std::function<void(Result, const QStringList&)> done = {},
              int timeoutMs = 0);
    void sendNext();
    void commandLeft();
    void commandTimedOut();
    void finishCommand(Result result);
    void settled();
    bool commandsIdle() const { return !m_current && m_queue.empty(); }
    // Whether a command's time-out is met by finding the modem again rather than by a reset: an
    // offered or answered call would end with the reset.
    bool retryOnTimeout(const Command& command) const;
    void resynchronise(std::unique_ptr<Command> failed, const QString& why);
    // A voice command; refused (ERROR) on a call, the voice set-up is sent again once and it is tried
    // again: a modem reset or power-cycled since returns to data mode.
    void voiceCommand(const QByteArray& text, std::function<void(Result, bool setupResent)> done);
    // Blocking, while opening; what the modem says of a call meanwhile waits for the open line.
    Result sendNow(const QByteArray& text, int timeoutMs, QStringList* lines = nullptr);
    bool readyForCalls(QString* why);

    void readPort();
    void portError(QSerialPort::SerialPortError error);
    void goLost(const QString& why);
    void commandLine(const QByteArray& line);
    void dleEvent(char code);
    void ringArrived();
    void callerIdLine(const CallerIdLine& line);
    void flushCallerId();
    void ringsStopped();

    // The voice streams of a connected call.
    void callConnected();
    void callOver();
    void streamStalled();
    void silenceReported(char code);
    void pump();
    void startStream(Stream stream);
    void stopStream(std::function<void()> then);
    void streamEnded();
    void sendSamples(const std::vector<int16_t>& samples);
    void takeData(const QByteArray& data);
    void resetModem(const QString& why);
    // The far end is gone (told once per call); endCall only while off hook.
    void farEnd(const QString& why);
    void endCall(const QString& why);

    const ModemInfo m_info;
    const std::shared_ptr<ModemAudio> m_audio;
    const SessionTiming m_timing;
    const Encoding m_encoding;
    QSerialPort* m_port = nullptr; // made on the session's thread

    LineReader m_lines;
    // The modem may answer with numbers ("0" for OK) after a reset, until it answers in words.
    bool m_numeric = true;
    DataReader m_data;
    QElapsedTimer m_clock;
    qint64 m_heardAt = -1; // the modem's last byte, on m_clock
    // While opening: lines of a call (a ring, caller ID), and bytes after the last answer, for the open
    // line.
    QList<QByteArray> m_early;
    QByteArray m_pending;
    SampleDecoder m_decoder;
    std::vector<int16_t> m_samples;

    std::deque<Command> m_queue;
    std::unique_ptr<Command> m_current;
    QStringList m_answer;
    QTimer m_commandTimer{this};
    // A command of a call went unanswered though the modem answers AT: reset once the call is over.
    bool m_resetDue = false;
    // A resync's or reset's answer, taken once the modem has been quiet for a while.
    QTimer m_settleTimer{this};
    std::optional<Result> m_settling;
    QStringList m_settlingAnswer;
    int m_setAside = 0;

    // The call, and what its owner was told of it (once each per call).
    CallState m_call = CallState::Idle;
    bool m_farEndGone = false;
    QTimer m_ringTimer{this};
    QTimer m_callerIdTimer{this};
    bool m_callerIdSent = false;
    int m_ringsAfterEnd = 0; // rings of a call that ended before it was connected
    std::optional<QString> m_number;
    std::optional<QString> m_name;
    // This call's voice set-up was sent again after a refused voice command.
    bool m_setupResent = false;

    // The voice data state.
    Stream m_stream = Stream::None;
    Phase m_phase = Phase::Command;
    std::vector<std::function<void()>> m_afterStop;
    QTimer m_pump{this};
    QTimer m_stopTimer{this};
    int m_stopTries = 0;
    QElapsedTimer m_streamClock;
    qint64 m_sent = 0;
    QElapsedTimer m_quiet;
    int m_streamStarts = 0;
    // Whether the line runs both directions at once; false once the modem refused AT+VTR. On this call
    // only: AT+VTR was refused and half duplex is tried.
    bool m_fullDuplex = false;
    bool m_halfThisCall = false;
    QTimer m_stallTimer{this};
    bool m_dataEnded = false;
    bool m_afterConnect = false;
    int m_resets = 0;
    int m_overlongReported = 0;
    int m_underruns = 0;
    int m_overruns = 0;
    int m_silences = 0;

    RepeatedLines m_repeats;
    QTimer m_repeatTimer{this};
    const std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);
};

} // namespace EzTapi::modem
