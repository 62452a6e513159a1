// The desktop program's start-up, from process start to its main window painted, beside an empty
// QMainWindow program timed the same way in the same run; prints the medians and their ratio.
//
// Each start is a process: this program with "--desktop" runs the desktop program's own entry with
// everything the desktop program links (a later run on a fresh program folder); desktop_start_baseline
// links Qt Widgets alone and shows an empty QMainWindow. Each prints the monotonic clock when its window
// is first painted and ends at once; the driver takes the time from just before it started the process.

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "FirstPaint.h"
#include "RegistryRoutines.h"
#include "SpeechEngine.h"
#include "mdlMain.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 21;
// The desktop program's start-up against the empty window's, at most.
constexpr double RatioAim = 2.0;

// As the desktop program's main() runs it, with the clock on its main window.
int runDesktop(int argc, char** argv) {
    speech::SpeechEngine::listVoicesApart();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    FirstPaint clock(u"frmMain"_s);
    app.installEventFilter(&clock);
    const std::unique_ptr<gui::Forms> forms = gui::mdlMain::Main(QString(), gui::mdlMain::programParts());
    return forms ? QApplication::exec() : 1;
}

// A program folder as the build lays it out, past its first run.
bool layOut(const QString& home) {
    QDir dir(home);
    if (!dir.mkpath(u"Trans"_s) || !dir.mkpath(u"Data/Log"_s) || !dir.mkpath(u"Journal"_s))
        return false;
    if (!QFile::copy(QStringLiteral(VELLUMOR_PROGRAM_DIR) + u"/Trans/English.txt"_s,
                     dir.filePath(u"Trans/English.txt"_s)))
        return false;
    qputenv("VELLUMOR_HOME", QFile::encodeName(home));
    return RegistryRoutines().SetRegistryValue(u"First"_s, u"0"_s);
}

// Milliseconds from starting the process to its window's first paint; negative when it failed.
double timeStart(const QString& program, const QStringList& arguments) {
    QProcess child;
    const qint64 started = monotonicNs();
    child.start(program, arguments);
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s, exit code %d after %.0f ms\n%s", qPrintable(program),
                     qPrintable(child.errorString()), child.exitCode(), double(monotonicNs() - started) / 1e6,
                     child.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    const qint64 painted = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? double(painted - started) / 1e6 : -1;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], "--desktop") == 0)
        return runDesktop(argc, argv);

    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELLUMOR_SOUND", "null");
    QTemporaryDir home;
    if (!home.isValid() || !layOut(home.path())) {
        std::fprintf(stderr, "cannot lay out a program folder\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString baselineProgram = QCoreApplication::applicationDirPath() + u"/desktop_start_baseline"_s;
    QList<double> desktop;
    QList<double> baseline;
    // Interleaved, so a busy moment of the machine falls on both.
    for (int run = 0; run < Runs; ++run) {
        const double empty = timeStart(baselineProgram, {});
        const double program = timeStart(self, {u"--desktop"_s});
        if (empty < 0 || program < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        baseline << empty;
        desktop << program;
    }
    const double programMs = median(desktop);
    const double emptyMs = median(baseline);
    std::printf("desktop start-up, process start to main window painted (median of %d, platform %s):\n", Runs,
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  Vellumor          %8.1f ms\n", programMs);
    std::printf("  empty QMainWindow %8.1f ms\n", emptyMs);
    const double ratio = programMs / emptyMs;
    std::printf("  ratio             %8.2f   (aim: at most %.0f, %s)\n", ratio, RatioAim,
                ratio <= RatioAim ? "met" : "missed");
    return 0;
}
