#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "Journal.h"
#include "LineAudio.h"
#include "LineBackends.h"
#include "ModemSession.h"
#include "Tapi.h"
#include "VoiceModem.h"

// A line control on the emulated voice modems, for the tests of the voice-modem line.
namespace modemline {

using e2e::VoiceModem;
using EzTapi::Tapi;
using namespace Qt::StringLiterals;

inline constexpr int Deadline = 10000;

// The line's waits, short enough for a test to see them end.
EzTapi::modem::SessionTiming shortTiming();

// The simulated lines and the modems, the modems with the short timing unless told.
std::unique_ptr<EzTapi::LineBackends> lineDevices(EzTapi::modem::SessionTiming timing = shortTiming());

// The system journal as the line control writes it, gathered from any thread.
class JournalLines {
public:
    JournalLines() {
        common::setSystemJournal([this](const QString& source, const QString& text, qint32) {
            QMutexLocker locker(&m_lock);
            m_lines << source + u"->"_s + text;
        });
    }
    ~JournalLines() { common::setSystemJournal({}); }
    QStringList lines() const {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }
    QString text() const { return lines().join(u'\n'); }
    bool has(const QString& part) const {
        return QTest::qWaitFor([&] { return text().contains(part); }, Deadline);
    }

private:
    mutable QMutex m_lock;
    QStringList m_lines;
};

// The control's events in the order the owner receives them.
class EventLog {
public:
    explicit EventLog(Tapi& tapi) {
        QObject::connect(&tapi, &Tapi::InComeCall, &tapi, [this] { events << u"InComeCall"_s; });
        QObject::connect(&tapi, &Tapi::Ring, &tapi, [this](int n) { events << u"Ring %1"_s.arg(n); });
        QObject::connect(&tapi, &Tapi::CallerID, &tapi, [this](const QString& name, const QString& number) {
            events << u"CallerID %1|%2"_s.arg(name, number);
        });
        QObject::connect(&tapi, &Tapi::Connected, &tapi, [this] { events << u"Connected"_s; });
        QObject::connect(&tapi, &Tapi::MonitorDigit, &tapi,
                         [this](const QString& d) { events << u"Digit "_s + d; });
        QObject::connect(&tapi, &Tapi::Disconnected, &tapi, [this] { events << u"Disconnected"_s; });
        QObject::connect(&tapi, &Tapi::Idle, &tapi, [this] { events << u"Idle"_s; });
        QObject::connect(&tapi, &Tapi::DevicesChanged, &tapi, [this] { events << u"DevicesChanged"_s; });
        QObject::connect(&tapi, &Tapi::LineLost, &tapi, [this] { events << u"LineLost"_s; });
        QObject::connect(&tapi, &Tapi::LineOpened, &tapi, [this](int result) {
            events << u"LineOpened %1"_s.arg(result);
            opened = result;
        });
    }
    bool waitFor(const QString& event, int deadlineMs = Deadline) {
        return QTest::qWaitFor([&] { return events.contains(event); }, deadlineMs);
    }
    QString text() const { return events.join(u" | "_s); }
    QStringList events;
    std::optional<int> opened; // the result of the last LineOpened
};

// A line control on the emulated modems alone (no simulated device), in a program folder of its own.
struct ModemLine {
    QTemporaryDir home;
    JournalLines journal;
    std::unique_ptr<Tapi> tapi;
    std::unique_ptr<EventLog> log;

    explicit ModemLine(const QStringList& ports, EzTapi::modem::SessionTiming timing = shortTiming()) {
        qputenv("VELLUMOR_HOME", home.path().toUtf8());
        qputenv("VELLUMOR_SIMLINES", "");
        qputenv("VELLUMOR_MODEMS", ports.join(u';').toUtf8());
        tapi = std::make_unique<Tapi>(lineDevices(timing));
        log = std::make_unique<EventLog>(*tapi);
    }
    // Initialises and waits for the search to end; the device list.
    QStringList devices() {
        if (tapi->LineInitialize() != Tapi::Success)
            return {};
        if (!log->waitFor(u"DevicesChanged"_s))
            return {};
        QStringList names;
        for (int i = 0; i < tapi->LineDeviceCount(); ++i) {
            tapi->setLineIndex(i);
            EzTapi::LineDevCaps caps;
            tapi->LineGetDevCaps(caps);
            names << caps.deviceName;
        }
        return names;
    }
    bool open(int index = 0) {
        tapi->setLineIndex(index);
        return openResult(tapi->LineOpen(6, 6)) == Tapi::Success;
    }
    // What LineOpen answered, or for a device readied on its own thread, what LineOpened brings.
    int openResult(int answered) {
        if (answered != Tapi::OpenPending)
            return answered;
        log->opened.reset();
        if (!QTest::qWaitFor([this] { return log->opened.has_value(); }, Deadline))
            return Tapi::OpenPending;
        return *log->opened;
    }
    // Ready for calls: a new call's caller ID comes through.
    bool takesCalls(VoiceModem& modem) {
        log->events.clear();
        modem.call(1, 5000, u"5550000"_s, u"BOB"_s);
        return log->waitFor(u"CallerID BOB|5550000"_s);
    }
    // The line open on the one modem found.
    bool opened() { return devices().size() == 1 && open(); }
    // A call that is answered at its first ring, and the voice stream the modem then runs.
    bool answered(VoiceModem& modem, const QString& stream = u"STREAM VTR"_s) {
        modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
        return log->waitFor(u"Ring 1"_s) && tapi->LineAnswer() == Tapi::Success &&
               !modem.waitFor(stream).isEmpty();
    }
    std::shared_ptr<LineAudioPort> audio() const {
        return LineAudioPort::forWaveId(tapi->LineGetID(Tapi::WaveOutClass));
    }
};

// Plays samples into the line in real time, as the wave layer does: a block of a tenth of a second
// at a time, one block ahead.
void playInto(LineAudioPort& port, const std::vector<int16_t>& samples);

// Records from the line in real time, as the wave layer does, for `ms` milliseconds; `started` runs
// once the recording has started.
std::vector<int16_t> recordFrom(LineAudioPort& port, int ms, const std::function<void()>& started);

} // namespace modemline
