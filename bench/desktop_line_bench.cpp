// The line as the owner meets it when the desktop program starts the line service, beside the line
// service started alone, in the same run: from the line service's start to its line open (a caller on
// the simulated line hears "OPENED"), and to the first call answered (a caller who offers a call and
// rings twice as soon as the line is open hears "ANSWERED"; the line service answers after two rings).
// Prints the medians and their ratios.
//
// The program folder's "Dunlivo" is line_service_stamp, which notes the clock of its start and becomes
// the line service: the desktop program starts it as it starts the line service, and so does this
// program for the line service alone.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include "ChannelControl.h"
#include "ChannelProtocol.h"
#include "Median.h"
#include "MonotonicClock.h"
#include "ProgramFolder.h"
#include "VellumorProcess.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 7;
constexpr int DeadlineMs = 30000;
// The line ready, and the first call answered, against the line service started alone: at most.
constexpr double RatioAim = 2.0;

void fail(const char* what) {
    std::fprintf(stderr, "desktop_line_bench: %s\n", what);
    std::exit(1);
}

// Runs the event loop until done() holds; false when the deadline passed first. done() is looked at
// again at least every 10 ms: a program's end sends this program no event.
bool runUntil(const std::function<bool()>& done, int deadlineMs = DeadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    QTimer wake;
    wake.setSingleShot(true);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (!wake.isActive())
            wake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, 10)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A caller on line 0, from before the line's socket is there: connects the moment the socket appears
// (or comes back after its holder let it go), notes when the line says it is open, then offers a call,
// rings twice and notes when the line answers. Every time is on the monotonic clock.
class FirstCall {
public:
    explicit FirstCall(const QString& folder) : m_path(folder + u"/0.sock"_s), m_watch({folder}) {
        QObject::connect(&m_watch, &QFileSystemWatcher::directoryChanged, &m_socket,
                         [this] { tryConnect(); });
        QObject::connect(&m_socket, &QLocalSocket::readyRead, &m_socket, [this] { read(); });
        QObject::connect(
            &m_socket, &QLocalSocket::disconnected, &m_socket, [this] { tryConnect(); },
            Qt::QueuedConnection);
        // The socket's file comes before its holder listens on it: a refused connection is tried again.
        m_retry.setSingleShot(true);
        m_retry.setInterval(1);
        QObject::connect(&m_retry, &QTimer::timeout, &m_socket, [this] { tryConnect(); });
        QObject::connect(&m_socket, &QLocalSocket::errorOccurred, &m_socket, [this] {
            if (m_socket.state() != QLocalSocket::ConnectedState)
                m_retry.start();
        });
        tryConnect();
    }

    std::optional<qint64> opened;
    std::optional<qint64> answered;

private:
    void tryConnect() {
        if (m_socket.state() == QLocalSocket::ConnectedState || !QFileInfo::exists(m_path))
            return;
        m_socket.abort();
        m_socket.connectToServer(m_path);
    }

    void read() {
        while (m_socket.canReadLine()) {
            const qint64 at = monotonicNs();
            const QByteArray line = m_socket.readLine().trimmed();
            const QByteArray event = line.mid(line.indexOf(' ') + 1);
            if (!opened && event.startsWith("OPENED")) {
                opened = at;
                m_socket.write("OFFER\nRING\nRING\n");
            } else if (opened && !answered && event == "ANSWERED") {
                answered = at;
                m_socket.write("HANGUP\n");
            }
        }
    }

    const QString m_path;
    QFileSystemWatcher m_watch;
    QLocalSocket m_socket;
    QTimer m_retry;
};

// The clock the line service started at the starts-th time, as line_service_stamp noted it.
qint64 lineServiceStarted(const e2e::ProgramFolder& folder, int starts) {
    QFile file(folder.path(u".started"_s));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    const qint64 started = lines.size() > starts ? lines.at(starts).toLongLong() : 0;
    if (started == 0)
        fail("the line service's start was not noted");
    return started;
}

struct Times {
    double open = 0;         // ms from the line service's start to the line open
    double answered = 0;     // ms from the line service's start to the first call answered
    double serviceStart = 0; // ms from the desktop program's start to the line service's
};

double ms(qint64 nanoseconds) {
    return double(nanoseconds) / 1e6;
}

bool lineServiceGone(const e2e::ProgramFolder& folder) {
    return runUntil([&] { return folder.runningProgram(u"Dunlivo"_s) == 0; });
}

Times lineServiceAlone(const e2e::ProgramFolder& folder, int& starts) {
    FirstCall caller(folder.path(u".linesim"_s));
    QProcess lineService;
    lineService.start(folder.path(u"Dunlivo"_s), {u"-gc"_s});
    if (!lineService.waitForStarted(DeadlineMs) || !runUntil([&] { return caller.answered.has_value(); })) {
        lineService.kill();
        lineService.waitForFinished();
        fail("the line service alone did not answer the first call");
    }
    const qint64 started = lineServiceStarted(folder, starts++);
    channels::ChannelControl desktop(channels::ChannelControl::Role::Sending,
                                     ChannelProtocol::ProgramVellumor.toString());
    if (!desktop.Connect(ChannelProtocol::ProcessChannel) ||
        !desktop.Send(ChannelProtocol::UNLOAD.toString()) || !lineService.waitForFinished(DeadlineMs) ||
        !lineServiceGone(folder))
        fail("the line service did not unload");
    return {ms(*caller.opened - started), ms(*caller.answered - started), 0};
}

Times startedByTheDesktop(const e2e::ProgramFolder& folder, int& starts) {
    FirstCall caller(folder.path(u".linesim"_s));
    e2e::VellumorProcess desktop;
    const qint64 desktopStarted = monotonicNs();
    if (!desktop.start())
        fail("the desktop program did not start");
    if (!runUntil([&] { return caller.answered.has_value(); })) {
        std::fprintf(stderr, "%s", qPrintable(desktop.errorOutput()));
        // It unloads the line service it started as it ends.
        desktop.stop(DeadlineMs);
        fail("the line service the desktop program started did not answer the first call");
    }
    const qint64 started = lineServiceStarted(folder, starts++);
    // The desktop program unloads its line service as it exits.
    if (!desktop.stop(DeadlineMs) || !lineServiceGone(folder))
        fail("the desktop program or its line service did not end");
    return {ms(*caller.opened - started), ms(*caller.answered - started), ms(started - desktopStarted)};
}

void row(const char* what, double alone, double desktop, bool aimed) {
    const double ratio = desktop / alone;
    std::printf("  %-36s %9.1f ms %9.1f ms %7.2fx", what, alone, desktop, ratio);
    if (aimed)
        std::printf("   (aim: at most %.0f, %s)", RatioAim, ratio <= RatioAim ? "met" : "missed");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("VELLUMOR_SOUND", "null");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A program folder past its first run that answers after two rings with a greeting.
    e2e::ProgramFolder folder(u"vellumor bench"_s);
    const QString answer = u"Answer\\TabAnsweringMachine"_s;
    if (!folder.isValid() || !folder.setting({}, u"First"_s, u"0"_s) ||
        !folder.setting(answer, u"chkRunAnsIfNotAnswered"_s, u"1"_s) ||
        !folder.setting(answer, u"txtNumOfRing"_s, u"2"_s) ||
        !folder.setting(answer, u"cmdRecordMessage"_s, u"1"_s) ||
        !folder.setting(answer, u"CmbGreetsMessages"_s, u"Greeting"_s) ||
        !e2e::writeTone(folder.path(u"Greets/Greeting.wav"_s), 1.0, 0.3) ||
        !folder.installProgram(u"Vellumor"_s) ||
        !QFile::copy(QCoreApplication::applicationDirPath() + u"/line_service_stamp"_s,
                     folder.path(u"Dunlivo"_s)) ||
        !QDir().mkpath(folder.path(u".linesim"_s)))
        fail("cannot lay out the program folder");
    std::printf("Line service started by the desktop program and alone, in %s\n", qPrintable(folder.root()));

    int starts = 0;
    QList<double> aloneOpen, aloneAnswered, desktopOpen, desktopAnswered, serviceStart;
    // Run -1 of each warms the caches and keeps what a later start finds kept (the voice list).
    for (int run = -1; run < Runs; ++run) {
        const Times alone = lineServiceAlone(folder, starts);
        const Times desktop = startedByTheDesktop(folder, starts);
        if (run < 0)
            continue;
        aloneOpen << alone.open;
        aloneAnswered << alone.answered;
        desktopOpen << desktop.open;
        desktopAnswered << desktop.answered;
        serviceStart << desktop.serviceStart;
    }
    std::printf("\nFrom the line service's start (median of %d)    alone   by the desktop   ratio\n", Runs);
    row("to the line open", medianOf(aloneOpen), medianOf(desktopOpen), true);
    row("to the first call answered", medianOf(aloneAnswered), medianOf(desktopAnswered), true);
    std::printf("  the desktop program started the line service %.1f ms after its own start\n",
                medianOf(serviceStart));
    return 0;
}
