#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "EmulatorProcess.h"

namespace e2e {

// A V.253 voice modem on a pseudo-terminal (the voice_modem program), played by the test. The
// product opens port() as its serial port: a link in a folder of its own that stays the same name
// while the modem is unplugged and plugged in again. What the modem plays to the line is kept whole.
class VoiceModem final : public EmulatorProcess {
public:
    // `name` is the link's file name, which the device name shows: "Voice Modem 56K (<name>)".
    explicit VoiceModem(const QString& name = QStringLiteral("ttyVM0"));

    // Starts the emulator; false when it or its terminal did not come up within the deadline.
    bool start(int deadlineMs = 10000);
    bool started() const { return m_ready; }
    QString port() const { return m_link; }
    // The device name the line control gives the modem with the default model.
    QString deviceName(const QString& model = QStringLiteral("Voice Modem 56K")) const;

    // A setting of the emulated modem (voice_modem.cpp lists them), for the commands to come; "\\xHH"
    // in the value stands for byte HH.
    void set(const QString& key, const QString& value);
    // Mute, it answers nothing and sends nothing, its audio included: a modem whose firmware hangs.
    void mute(bool on);
    // Answers as before until it receives that command line ("AT+VSM=133,8000"), then nothing, that one
    // included, until mute(false): the test holds the modem at a chosen step, whatever came before.
    void muteAt(const QString& atCommand);
    void garbage(bool on);
    // A call: `rings` rings `gapMs` apart, the caller ID after the first.
    void call(int rings, int gapMs, const QString& number, const QString& name);
    // That call, once, as the modem answers that command line: its first ring comes with the answer.
    void callAt(const QString& atCommand, int rings, int gapMs, const QString& number, const QString& name);
    void ring();
    // What the caller says from now on: an 8 kHz mono wave file, from when the modem listens.
    void say(const QString& wavePath);
    // The same by the clock, from now on, whether the modem listens or not.
    void speak(const QString& wavePath);
    // The modem resets by itself, as when switched off and on: data mode, caller ID off.
    void dataMode();
    void digits(const QString& digits, int gapMs = 150);
    void event(char code);
    // The caller hangs up: busy tone while the line is off hook.
    void hangup();
    // The called party answers a call dialled with "dial wait".
    void answer();
    // The next sound played to the line is timed ("SOUND <ns>").
    void mark();
    // What the caller says is kept back until `ms` of it is held, then comes at once ("BURST <bytes>"),
    // as from a modem whose bytes are late.
    void hold(int ms);
    // `count` DLE events at once, the codes in turn; "DRAINED" once all went into the port.
    void flood(const QByteArray& codes, int count);
    // A line as the modem frames one; "\\xHH" in it stands for byte HH.
    void line(const QString& text);
    // Pseudo-random bytes at once, the same for the same seed.
    void noise(int bytes, quint32 seed);
    void unplug();
    void plug();

    // The first event not consumed yet that is `prefix` or starts with it and a blank; everything
    // before it is consumed too. Empty on timeout.
    QString waitFor(const QString& prefix, int deadlineMs = 10000);
    // As waitFor, without running the event loop (EmulatorProcess::waitWithoutEvents).
    QString waitForWithoutEvents(const QString& prefix, int deadlineMs = 10000);
    // Every event so far ("AT ATZ", "STATE OFFHOOK", ...), and the AT commands alone.
    QStringList events() const { return m_events; }
    QStringList commands() const;
    // How many times an event was printed so far.
    qsizetype count(const QString& event) const { return m_events.count(event); }

    // Everything the modem has played to the line so far, as 16-bit samples.
    std::vector<int16_t> lineOut() const;

    static QString executable();

private:
    void outputLine(const QString& line) override;
    // The first event not consumed yet that is `prefix` or starts with it and a blank, consumed now
    // with the events before it.
    bool take(const QString& prefix, QString& found);

    QTemporaryDir m_dir;
    QString m_link;
    QString m_out;
    QStringList m_events;
    qsizetype m_next = 0;
    bool m_ready = false;
};

// Samples of `needle` found in `haystack` at an offset, within `tolerance` for every sample; the
// offset of the first place, or -1. Silence at the needle's ends is not looked for.
qsizetype findSamples(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle,
                      int tolerance);

} // namespace e2e
