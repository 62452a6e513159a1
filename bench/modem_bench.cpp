// The voice-modem line beside the simulated line, each through the real line service in a program
// folder of its own, on the same answering-machine call: the audio latency from a played file (the
// greeting) to the line out, and from the caller's samples into the line to the recording on disk;
// then the CPU the line service spends on a minute of call, the modem in full duplex. The simulated
// line's figures are the baseline. Prints the medians and the ratios.
//
//   modem_bench [--quick]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include <sndfile.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "ChannelProtocol.h"
#include "DunlivoProcess.h"
#include "LineProbe.h"
#include "Median.h"
#include "ProgramFolder.h"
#include "VoiceModem.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Deadline = 30000;
// A sample louder than this is the caller's or the greeting's, not silence.
constexpr int Loud = 4000;

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The probe's clock as CLOCK_MONOTONIC, on which the emulated modem stamps its events.
qint64 probeToMonotonic(qint64 probeNs) {
    static const qint64 offset = monotonicNs() - bench::now();
    return probeNs + offset;
}

void fail(const char* what) {
    std::fprintf(stderr, "modem_bench: %s\n", what);
    std::exit(1);
}

// The index of the first loud sample of a wave file as it stands on disk; -1 when there is none yet.
qint64 firstLoud(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    std::vector<short> samples(size_t(std::max<sf_count_t>(info.frames, 0)) *
                               size_t(std::max(1, info.channels)));
    const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < got * info.channels; ++i)
        if (std::abs(int(samples[size_t(i)])) > Loud)
            return i;
    return -1;
}

// The newest recording of the program folder.
QString newestRecording(const e2e::ProgramFolder& folder) {
    const QList<QDate> days = folder.callDays();
    if (days.isEmpty())
        return {};
    const QFileInfoList waves =
        QDir(folder.dayFolder(days.last())).entryInfoList({u"*.wav"_s}, QDir::Files, QDir::Time);
    return waves.isEmpty() ? QString() : waves.first().filePath();
}

// Polls until the file shows a loud sample; the CLOCK_MONOTONIC time it was seen, or -1.
qint64 loudOnDisk(const std::function<QString()>& path) {
    const qint64 giveUp = monotonicNs() + qint64(Deadline) * 1'000'000;
    while (monotonicNs() < giveUp) {
        const QString file = path();
        if (!file.isEmpty() && firstLoud(file) >= 0)
            return monotonicNs();
        bench::runFor(2);
    }
    return -1;
}

// CPU time of a process so far (user and system), in milliseconds.
double cpuMs(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Figures {
    QList<double> outMs; // played file to the line out
    QList<double> inMs;  // the caller's samples to the recording on disk
    double cpuPerSecond = 0;
};

// One backend: the line itself (its start, a call, the caller's words, the hang-up) and where its
// audio shows.
struct Line {
    std::function<void(const QStringList&)> start;
    std::function<void(int call)> ring;
    std::function<qint64()> sayWords; // the CLOCK_MONOTONIC time the first sample entered the line
    std::function<void()> hangUp;
    std::function<qint64(qint64 playedAt)> heardAt; // when the greeting reached the line out
};

void prepare(const e2e::ProgramFolder& folder, const QString& words, double seconds) {
    const QString answer = u"Answer\\TabAnsweringMachine"_s;
    const bool ok = folder.setting(answer, u"chkRunAnsIfNotAnswered"_s, u"1"_s) &&
                    folder.setting(answer, u"txtNumOfRing"_s, u"1"_s) &&
                    folder.setting(answer, u"cmdRecordMessage"_s, u"1"_s) &&
                    folder.setting(answer, u"chkMaxRec"_s, u"0"_s) &&
                    folder.setting(u"Answer\\TabDisconnectMode"_s, u"chkDropIfSilnce"_s, u"0"_s) &&
                    folder.setting(answer, u"CmbGreetsMessages"_s, u"Greeting"_s) &&
                    e2e::writeTone(folder.path(u"Greets/Greeting.wav"_s), 1.0, 0.3, 600) &&
                    e2e::writeTone(words, seconds, 0.4, 1000) && QFile::remove(folder.path(u"Beep.wav"_s));
    if (!ok)
        fail("cannot lay out the program folder");
}

Figures measure(const char* name, Line& line, const e2e::ProgramFolder& folder, bench::LineProbe& probe,
                e2e::DunlivoProcess& dunlivo, int calls, int minuteSeconds) {
    std::fprintf(stderr, "%s: %d calls, then %d s of call\n", name, calls, minuteSeconds);
    Figures figures;
    for (int call = 0; call <= calls; ++call) { // call 0 warms the caches
        line.ring(call);
        const qint64 played = probe.waitReport(ChannelProtocol::PlayGreet, Deadline);
        if (played < 0)
            fail("the greeting did not start");
        const qint64 heard = line.heardAt(probeToMonotonic(played));
        if (probe.waitReport(ChannelProtocol::RecMessage, Deadline) < 0)
            fail("the message did not start");
        const qint64 said = line.sayWords();
        const qint64 onDisk = loudOnDisk([&] { return newestRecording(folder); });
        if (heard < 0 || said < 0 || onDisk < 0)
            fail("the audio did not come through");
        line.hangUp();
        if (probe.waitReport(ChannelProtocol::Tapi_Disconnected, Deadline) < 0 || !probe.sync())
            fail("the call did not end");
        bench::runFor(500);
        if (call == 0)
            continue;
        figures.outMs << double(heard - probeToMonotonic(played)) / 1e6;
        figures.inMs << double(onDisk - said) / 1e6;
    }

    // A long call: the line service's CPU while the caller talks and the line records.
    line.ring(calls + 1);
    if (probe.waitReport(ChannelProtocol::RecMessage, Deadline) < 0)
        fail("the long message did not start");
    line.sayWords();
    const qint64 pid = dunlivo.process().processId();
    const double before = cpuMs(pid);
    bench::runFor(minuteSeconds * 1000);
    figures.cpuPerSecond = (cpuMs(pid) - before) / minuteSeconds;
    line.hangUp();
    probe.waitReport(ChannelProtocol::Tapi_Disconnected, Deadline);
    return figures;
}

// The aims the voice-modem line keeps (docs/voicemodems.md): its buffer 60 ms ahead of the modem, so
// a played file reaches the line out at most that much later than on the simulated line; the recorder
// never more than a second behind the caller.
constexpr double PlayAheadMs = 60;
constexpr double RecorderBehindMs = 1000;

void row(const char* what, double baseline, double measured, const char* unit, const QString& aim = {},
         bool met = false) {
    std::printf("%-52s %10.1f %-5s %10.1f %-5s %7.2fx", what, baseline, unit, measured, unit,
                baseline > 0 ? measured / baseline : 0.0);
    if (!aim.isEmpty())
        std::printf("  %s %s", qPrintable(aim), met ? "met" : "missed");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(u"--quick"_s);
    const int calls = quick ? 3 : 9;
    const int minute = quick ? 10 : 60;

    Figures simulated;
    Figures modem;
    {
        e2e::ProgramFolder folder;
        const QString words = folder.path(u"words.wav"_s);
        prepare(folder, words, minute + 5);
        bench::LineProbe probe;
        e2e::DunlivoProcess dunlivo;
        Line line;
        line.ring = [&](int) {
            probe.lineCommand("OFFER");
            probe.lineCommand("RING");
        };
        line.sayWords = [&] {
            const qint64 at = monotonicNs();
            probe.lineCommand("AUDIO " + words.toUtf8());
            return at;
        };
        line.hangUp = [&] { probe.lineCommand("HANGUP"); };
        line.heardAt = [&](qint64) {
            return loudOnDisk([&] { return folder.path(u".linesim/0-out.wav"_s); });
        };
        if (!probe.isListening() || !dunlivo.start({u"VELLUMOR_MODEMS="_s}) || !probe.connectLine(Deadline) ||
            !probe.sync())
            fail("the line service did not come up on the simulated line");
        simulated = measure("simulated line", line, folder, probe, dunlivo, calls, minute);
        dunlivo.stop(Deadline);
    }
    {
        e2e::ProgramFolder folder;
        const QString words = folder.path(u"words.wav"_s);
        prepare(folder, words, minute + 5);
        e2e::VoiceModem emulated;
        if (!emulated.start())
            fail("the modem emulator did not start");
        folder.setting(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, emulated.deviceName());
        bench::LineProbe probe;
        e2e::DunlivoProcess dunlivo;
        Line line;
        line.ring = [&](int call) {
            emulated.mark();
            emulated.call(1, 5000, u"555%1"_s.arg(call), u"BENCH"_s);
        };
        line.sayWords = [&] {
            emulated.say(words);
            const QString saying = emulated.waitFor(u"SAYING"_s, Deadline);
            return saying.isEmpty() ? qint64(-1) : saying.mid(7).toLongLong();
        };
        line.hangUp = [&] { emulated.hangup(); };
        line.heardAt = [&](qint64) {
            const QString sound = emulated.waitFor(u"SOUND"_s, Deadline);
            return sound.isEmpty() ? qint64(-1) : sound.mid(6).toLongLong();
        };
        if (!probe.isListening() ||
            !dunlivo.start({u"VELLUMOR_SIMLINES="_s, u"VELLUMOR_MODEMS="_s + emulated.port()}))
            fail("the line service did not start");
        // The line opens once the modem is found, after the start.
        if (!bench::runUntil(
                [&] {
                    return folder.journalText().contains(
                        u"OpenLine:Tapi1.LineOpen(0)->The operation completed"_s);
                },
                Deadline))
            fail("the line did not open on the emulated modem");
        modem = measure("voice modem", line, folder, probe, dunlivo, calls, minute);
        dunlivo.stop(Deadline);
    }

    std::printf("\nVoice modem (emulated, full duplex, 16-bit linear) against the simulated line, medians\n");
    std::printf("%-52s %16s %16s %8s  %s\n", "", "simulated", "voice modem", "ratio", "aim");
    const double outSimulated = medianOf(simulated.outMs);
    const double outModem = medianOf(modem.outMs);
    row("played file (greeting) to the line out", outSimulated, outModem, "ms",
        u"<= simulated + %1 ms"_s.arg(PlayAheadMs), outModem <= outSimulated + PlayAheadMs);
    const double inModem = medianOf(modem.inMs);
    row("caller's samples into the line to the recording", medianOf(simulated.inMs), inModem, "ms",
        u"<= %1 ms"_s.arg(RecorderBehindMs), inModem <= RecorderBehindMs);
    // The CPU has no aim of its own: the ratio shows what the modem's streams cost beside the simulated line.
    row(qPrintable(u"line service CPU during %1 s of call, per second"_s.arg(minute)), simulated.cpuPerSecond,
        modem.cpuPerSecond, "ms/s");
    return 0;
}
