// The line service timed beside bare baselines in the same run: its start to the first "LineStatus"
// against a bare QCoreApplication's start and end; its idle memory against that program's; a ring
// and an offered call reported on 107 against a bare Unix-socket round trip; the end of a call with
// a short and a long recent-calls index; "MakeWave" in seconds of audio per second. Prints the ratios.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <QtEndian>

#include "ChannelProtocol.h"
#include "DunlivoProcess.h"
#include "LineProbe.h"
#include "Median.h"
#include "ProgramFolder.h"
#include "RegistryRoutines.h"
#include "SpFileStream.h"
#include "SpeechEngine.h"

using namespace Qt::StringLiterals;
using bench::now;

namespace {

constexpr int Deadline = 30000;

struct Options {
    int startRuns = 7;
    int calls = 12;
    int ringsPerCall = 4;
    int waveRuns = 5;
    int longIndex = 10000;
};

QString bareProgram() {
    return QCoreApplication::applicationDirPath() + u"/bare_qt"_s;
}

// A long text for "MakeWave": about a minute of speech.
QString longText() {
    const QString paragraph =
        u"Thank you for calling. Nobody can take your call right now, but your message matters to us. "
        "Please leave your name, your number and the best time to reach you after the tone, and we will "
        "call you back as soon as we can. "_s;
    return paragraph.repeated(8);
}

double ms(qint64 nanoseconds) {
    return double(nanoseconds) / 1e6;
}

void heading(const char* what) {
    std::printf("\n%s\n%-46s %13s %13s %8s %8s\n", what, "", "baseline", "measured", "ratio", "aim");
}

// The ratio a figure is held to: at most or at least `ratio` times its baseline.
struct Aim {
    enum Kind { None, AtMost, AtLeast } kind = None;
    double ratio = 0;
};
constexpr Aim atMost(double ratio) {
    return {Aim::AtMost, ratio};
}
constexpr Aim atLeast(double ratio) {
    return {Aim::AtLeast, ratio};
}

void row(const char* what, double baseline, double measured, const char* unit, Aim aim = {}) {
    const double ratio = measured / baseline;
    std::printf("%-46s %10.3f %-2s %10.3f %-2s %7.2fx", what, baseline, unit, measured, unit, ratio);
    if (aim.kind != Aim::None) {
        const bool met = aim.kind == Aim::AtMost ? ratio <= aim.ratio : ratio >= aim.ratio;
        const QByteArray text =
            (aim.kind == Aim::AtMost ? "<= " : ">= ") + QByteArray::number(aim.ratio) + 'x';
        std::printf(" %8s %s", text.constData(), met ? "met" : "missed");
    }
    std::printf("\n");
}

void fail(const char* what) {
    std::fprintf(stderr, "line_service_bench: %s\n", what);
    std::exit(1);
}

// Resident memory of a process, in kilobytes; 0 when it cannot be read.
qint64 residentKb(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The resident size once it has not changed for a second (the program has settled).
qint64 settledKb(qint64 pid) {
    qint64 last = residentKb(pid);
    qint64 stableSince = now();
    const qint64 giveUp = now() + qint64(Deadline) * 1'000'000;
    while (now() - stableSince < 1'000'000'000 && now() < giveUp) {
        bench::runFor(100);
        if (const qint64 current = residentKb(pid); current != last) {
            last = current;
            stableSince = now();
        }
    }
    return last;
}

// A bare QCoreApplication from its start to its end, in nanoseconds.
qint64 bareStartAndEnd() {
    QProcess bare;
    const qint64 start = now();
    bare.start(bareProgram(), {});
    if (!bare.waitForFinished(Deadline) || bare.exitCode() != 0)
        fail("bare_qt did not run");
    return now() - start;
}

qint64 bareIdleKb() {
    QProcess bare;
    bare.start(bareProgram(), {u"idle"_s});
    if (!bare.waitForReadyRead(Deadline))
        fail("bare_qt idle did not come up");
    const qint64 kb = settledKb(bare.processId());
    bare.kill();
    bare.waitForFinished();
    return kb;
}

// The speech engine's work at start is done once the voices are listed for the desktop program.
bool voicesListed() {
    return !RegistryRoutines()
                .EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                    RegistryRoutines::ProductKey() + u"\\TTS51"_s)
                .isEmpty();
}

void measureStart(const Options& options, bench::LineProbe& probe) {
    QList<double> bare, started, bareKb, idleKb;
    for (int run = -1; run < options.startRuns; ++run) { // run -1 warms the caches and makes TTS51
        const qint64 bareTime = bareStartAndEnd();
        const qint64 bareMemory = bareIdleKb();

        probe.clearReports();
        e2e::DunlivoProcess dunlivo;
        const qint64 start = now();
        if (!dunlivo.start())
            fail("the line service did not start");
        const qint64 status = probe.waitReport(ChannelProtocol::LineStatus, Deadline);
        if (status < 0)
            fail("no LineStatus after the start");
        if (!bench::runUntil(voicesListed, Deadline))
            fail("the speech engine's voices were never listed");
        const qint64 memory = settledKb(dunlivo.process().processId());
        if (!dunlivo.stop(Deadline))
            fail("the line service did not stop");
        if (run < 0)
            continue;
        bare.append(ms(bareTime));
        started.append(ms(status - start));
        bareKb.append(double(bareMemory) / 1024);
        idleKb.append(double(memory) / 1024);
    }
    heading("Start-up and memory (medians)");
    row("start to first LineStatus / bare start+end", medianOf(bare), medianOf(started), "ms", atMost(2));
    row("idle resident memory, line open / bare idle", medianOf(bareKb), medianOf(idleKb), "MB", atMost(2));
}

// Data\Last with `entries` lines, newest first, replaced whole as the programs replace it.
void writeIndex(const e2e::ProgramFolder& folder, int entries) {
    QByteArray lines;
    lines.reserve(qsizetype(entries) * 32);
    for (int entry = 0; entry < entries; ++entry)
        lines += QByteArray::number(entry % 500 + 1) + ":\\Data\\Log\\2026\\01\\" +
                 QByteArray::number(entry / 500 % 28 + 1).rightJustified(2, '0') + "\\\r\n";
    QSaveFile file(folder.path(u"Data/Last"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size() || !file.commit())
        fail("cannot write the recent-calls index");
}

// One command to the line and the report it brings on 107, in nanoseconds.
qint64 reportAfter(bench::LineProbe& probe, const QByteArray& command, QStringView report) {
    if (!probe.sync())
        fail("the line service does not answer HELLO");
    const qint64 start = now();
    probe.lineCommand(command);
    const qint64 at = probe.waitReport(report, Deadline);
    if (at < 0) {
        std::fprintf(stderr, "line events: %s\n", qPrintable(probe.lineEvents().join(u" | "_s)));
        fail("a report did not come");
    }
    return at - start;
}

void measureCalls(const Options& options, const e2e::ProgramFolder& folder, bench::LineProbe& probe,
                  bench::EchoPeer& echo) {
    QList<double> rtt, ring, offer, endShort, endLong;
    const auto baseline = [&] {
        // The first trip wakes the peer, as sync() wakes the line service before each command.
        const qint64 trip = echo.roundTrip() < 0 ? -1 : echo.roundTrip();
        if (trip < 0)
            fail("the echo peer did not answer");
        rtt.append(ms(trip));
    };
    for (int call = -1; call < options.calls; ++call) { // call -1 warms up
        const bool longIndex = call % 2 != 0;
        QList<double> noted;
        baseline();
        const double offered = ms(reportAfter(probe, "OFFER", ChannelProtocol::Tapi_Incomming));
        for (int n = 0; n < options.ringsPerCall; ++n) {
            baseline();
            noted.append(ms(reportAfter(probe, "RING", ChannelProtocol::Tapi_Ring)));
        }
        writeIndex(folder, longIndex ? options.longIndex : 30);
        baseline();
        const double ended = ms(reportAfter(probe, "HANGUP", ChannelProtocol::Tapi_Idle));
        if (call < 0)
            continue;
        offer.append(offered);
        ring.append(noted);
        (longIndex ? endLong : endShort).append(ended);
    }
    const double trip = medianOf(rtt);
    heading("Calls on the simulated line, each against a bare Unix-socket round trip (medians)");
    row("RING to Tapi_Ring", trip, medianOf(ring), "ms", atMost(1.5));
    row("OFFER to Tapi_Incomming", trip, medianOf(offer), "ms");
    row("  the same against RING to Tapi_Ring", medianOf(ring), medianOf(offer), "ms", atMost(2));
    row("HANGUP to Tapi_Idle, 30 index entries", trip, medianOf(endShort), "ms");
    const QByteArray longLabel = "HANGUP to Tapi_Idle, " + QByteArray::number(options.longIndex) + " entries";
    row(longLabel.constData(), trip, medianOf(endLong), "ms");
    row("  the same against 30 entries", medianOf(endShort), medianOf(endLong), "ms", atMost(1.2));
    std::printf("%-46s %10.3f us per index entry beyond 30\n", "",
                (medianOf(endLong) - medianOf(endShort)) * 1000 / (options.longIndex - 30));
}

// A wave file is complete once its RIFF size names the whole file (libsndfile writes it last).
bool waveComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 44)
        return false;
    const QByteArray head = file.read(8);
    return head.size() == 8 && qFromLittleEndian<quint32>(head.constData() + 4) == quint32(file.size() - 8);
}

double waveSeconds(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return 0;
    sf_close(file);
    return info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
}

// The speech engine alone, in this process: the same text rendered at its own rate, nothing written;
// and, of what MakeWave adds, the conversion to the line's rate and the writing of the wave file alone,
// each in seconds of audio per second.
struct EngineSpeeds {
    double engine = 0;
    double file = 0;
};
EngineSpeeds engineSpeed(const QString& text, const QString& wave) {
    speech::SpeechEngine& engine = speech::SpeechEngine::instance();
    auto job = std::make_shared<speech::RenderJob>();
    job->text = text;
    const qint64 start = now();
    engine.renderNow(job);
    const double audio = double(job->samples.size()) / engine.sampleRate();
    const double seconds = double(now() - start) / 1e9;
    const qint64 writing = now();
    {
        SpFileStream file;
        if (!file.Open(wave, SSFMCreateForWrite) || !file.write(job->samples, engine.sampleRate()))
            fail("the wave file cannot be written");
    }
    const double written = double(now() - writing) / 1e9;
    QFile::remove(wave);
    return {audio / seconds, audio / written};
}

void measureMakeWave(const Options& options, const e2e::ProgramFolder& folder, bench::LineProbe& probe) {
    const QString text = longText();
    const QString wave = folder.path(u"Greets/Bench.wav"_s);
    QList<double> engine, file, speed, held, audio;
    for (int run = -1; run < options.waveRuns; ++run) {
        QFile::remove(wave);
        const EngineSpeeds alone = engineSpeed(text, wave);
        if (!probe.sync())
            fail("the line service does not answer HELLO");
        const qint64 start = now();
        probe.send(ChannelProtocol::SpeechChannel,
                   ChannelProtocol::message(ChannelProtocol::MakeWave, {text, wave}));
        // A moment for the command to be taken up, then a command the event thread answers.
        bench::runFor(20);
        const qint64 asked = now();
        if (!probe.sync())
            fail("the line service does not answer HELLO during MakeWave");
        const qint64 answered = now();
        // Nothing signals the file: look for it every millisecond.
        QTimer poll;
        poll.start(1);
        if (!bench::runUntil([&] { return waveComplete(wave); }, Deadline))
            fail("the wave file was not completed");
        const qint64 done = now();
        const double seconds = waveSeconds(wave);
        if (run < 0)
            continue;
        engine.append(alone.engine);
        file.append(alone.file);
        speed.append(seconds / (double(done - start) / 1e9));
        held.append(ms(answered - asked));
        audio.append(seconds);
    }
    heading("MakeWave on 106 (medians)");
    std::printf("%.1f s of audio in %s\n", medianOf(audio), qPrintable(QDir::toNativeSeparators(wave)));
    row("audio seconds per second / real time", 1, medianOf(speed), "x", atLeast(100));
    row("  the same / the speech engine alone", medianOf(engine), medianOf(speed), "x", atLeast(0.6));
    // Where MakeWave's time goes beside the engine's: at these speeds, 1/engine + 1/file of a second for
    // each second of audio, the rest is the line service's taking the command and the bench's looking.
    row("  conversion and wave file alone / real time", 1, medianOf(file), "x");
    std::printf("%-46s %10.3f ms for HELLO to LineStatus meanwhile\n", "event thread held", medianOf(held));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (QCoreApplication::arguments().contains(u"--quick"_s))
        options = {3, 4, 2, 2, 10000};
    bench::now();

    e2e::ProgramFolder folder;
    if (!folder.isValid())
        fail(qPrintable(folder.errorString()));
    bench::LineProbe probe;
    if (!probe.isListening())
        fail("cannot listen on channel 107 (is the desktop program running?)");
    std::printf("Line service benchmark in %s\n", qPrintable(folder.root()));

    measureStart(options, probe);

    const QString echoPath = folder.path(u"echo.sock"_s);
    QProcess echoProcess;
    echoProcess.start(bareProgram(), {u"echo"_s, echoPath});
    bench::EchoPeer echo;
    if (!echoProcess.waitForReadyRead(Deadline) || !echo.connectTo(echoPath))
        fail("the echo peer did not come up");

    e2e::DunlivoProcess dunlivo;
    if (!dunlivo.start() || !probe.connectLine(Deadline) || !probe.sync())
        fail("the line service did not come up with its line");
    // Calls come to a settled service: its channel folder has stopped changing since the start.
    bench::runFor(3000);
    measureCalls(options, folder, probe, echo);
    measureMakeWave(options, folder, probe);

    dunlivo.stop(Deadline);
    echoProcess.kill();
    echoProcess.waitForFinished();
    return 0;
}
