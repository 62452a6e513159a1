// The desktop program's start-up as the owner meets it, from process start to the last paint of its
// main window (the folder tree, the calls grid, the toolbars: every part drawn), on a program folder
// without calls and on one of 430 recent calls, each beside an empty QMainWindow program timed the same
// way in the same run; prints the medians and their ratios.
//
// Each start is a process: this program with "--desktop" runs the desktop program's own entry with
// everything the desktop program links (a later run); desktop_start_baseline links Qt Widgets alone and
// shows an empty QMainWindow. Each prints the monotonic clock of its window's last paint (once nothing
// of the window has painted for a second) and ends; the driver takes the time from just before it
// started the process.

#include <algorithm>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

#include "AppPaths.h"
#include "CallRecord.h"
#include "FolderKey.h"
#include "LastEntry.h"
#include "LastPaint.h"
#include "Median.h"
#include "RegionalFormat.h"
#include "RegistryRoutines.h"
#include "SpeechEngine.h"
#include "mdlMain.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 21;
constexpr int RecentCalls = 430;
constexpr int CallsADay = 10;
// Nothing of the window painted for this long: it is whole.
constexpr int QuietMs = 1000;
// The desktop program's start-up against the empty window's, at most.
constexpr double RatioAim = 2.0;

// As the desktop program's main() runs it, with the clock on its main window.
int runDesktop(int argc, char** argv) {
    speech::SpeechEngine::listVoicesApart();
    QApplication app(argc, argv);
    gui::mdlMain::SetUpApplication();
    LastPaint clock(u"frmMain"_s, QuietMs);
    app.installEventFilter(&clock);
    const std::unique_ptr<gui::Forms> forms = gui::mdlMain::Main(QString(), gui::mdlMain::programParts());
    return forms ? QApplication::exec() : 1;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// count calls, CallsADay a day back from today, each day's record file written whole, and the recent
// calls index naming them all, newest first. A third of them unheard.
bool writeRecentCalls(int count) {
    QByteArray index;
    for (int day = 0; day * CallsADay < count; ++day) {
        const QDate date = QDate::currentDate().addDays(-day);
        const QString key = common::dayFolderKey(date);
        if (!QDir().mkpath(common::folderPath(key)))
            return false;
        const int calls = std::min(CallsADay, count - day * CallsADay);
        QByteArray records;
        for (int call = 0; call < calls; ++call) {
            const int n = day * CallsADay + call;
            common::CallRecord r;
            r.EmergencyMark = n % 40 == 0 ? u"1"_s : u"0"_s;
            r.FlagMark = n % 9 == 0 ? u"1"_s : u"0"_s;
            r.CallType = QString::number(n % 5);
            r.CallerName = u"Caller "_s + QString::number(n);
            r.CallerNumber = u"555"_s + QString::number(1000000 + n);
            r.CallDate = common::shortDate(date);
            r.CallTime = common::longTime(QTime(8, 0).addSecs(call * 2917));
            r.Length = u"0:00:"_s + QString::number(10 + n % 50);
            r.LineNumber = u"0"_s;
            r.ReadMark = n % 3 == 0 ? u"0"_s : u"1"_s;
            r.Response = u"Call"_s;
            r.leaveUnset(common::CallRecord::NoteField);
            records += r.encode();
        }
        if (!writeFile(common::dataFilePath(key), records))
            return false;
        for (int call = calls; call >= 1; --call)
            index += common::LastEntry{call, key}.format().toUtf8() + "\r\n";
    }
    RegistryRoutines settings(u"Properties\\TabGeneral"_s);
    return writeFile(common::programPath(common::LastIndexFile.toString()), index) &&
           settings.SetRegistryValue(u"txtlNumOfItemsInLast"_s, QString::number(count));
}

// A program folder as the build lays it out, past its first run, with `calls` recent calls.
bool layOut(const QString& home, int calls) {
    QDir dir(home);
    if (!dir.mkpath(u"Trans"_s) || !dir.mkpath(u"Data/Log"_s) || !dir.mkpath(u"Journal"_s))
        return false;
    if (!QFile::copy(QStringLiteral(VELLUMOR_PROGRAM_DIR) + u"/Trans/English.txt"_s,
                     dir.filePath(u"Trans/English.txt"_s)))
        return false;
    qputenv("VELLUMOR_HOME", QFile::encodeName(home));
    return RegistryRoutines().SetRegistryValue(u"First"_s, u"0"_s) && (calls == 0 || writeRecentCalls(calls));
}

// Milliseconds from starting the process to its window's last paint; negative when it failed.
double timeStart(const QString& program, const QStringList& arguments, const QString& home = QString()) {
    QProcess child;
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VELLUMOR_HOME"_s, home);
        child.setProcessEnvironment(environment);
    }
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

void printRatio(const char* what, double programMs, double emptyMs) {
    const double ratio = programMs / emptyMs;
    std::printf("  %-34s %8.1f ms   ratio %5.2f   (aim: at most %.0f, %s)\n", what, programMs, ratio,
                RatioAim, ratio <= RatioAim ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], "--desktop") == 0)
        return runDesktop(argc, argv);

    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELLUMOR_SOUND", "null");
    QTemporaryDir empty;
    QTemporaryDir calls;
    if (!empty.isValid() || !calls.isValid() || !layOut(empty.path(), 0) ||
        !layOut(calls.path(), RecentCalls)) {
        std::fprintf(stderr, "cannot lay out the program folders\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString baselineProgram = QCoreApplication::applicationDirPath() + u"/desktop_start_baseline"_s;
    QList<double> onEmpty;
    QList<double> onCalls;
    QList<double> baseline;
    // Run -1 is each folder's first later run (it keeps the voice list, as any start after the first
    // finds it kept); the runs after it are interleaved, so a busy moment of the machine falls on all.
    for (int run = -1; run < Runs; ++run) {
        const double window = timeStart(baselineProgram, {});
        const double desktopEmpty = timeStart(self, {u"--desktop"_s}, empty.path());
        const double desktopCalls = timeStart(self, {u"--desktop"_s}, calls.path());
        if (window < 0 || desktopEmpty < 0 || desktopCalls < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        if (run < 0)
            continue;
        baseline << window;
        onEmpty << desktopEmpty;
        onCalls << desktopCalls;
    }
    const double emptyMs = medianOf(baseline);
    std::printf(
        "desktop start-up, process start to the main window's last paint (median of %d, platform %s):\n",
        Runs, qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  %-34s %8.1f ms\n", "empty QMainWindow", emptyMs);
    printRatio("Vellumor, no calls", medianOf(onEmpty), emptyMs);
    const QByteArray withCalls = "Vellumor, " + QByteArray::number(RecentCalls) + " recent calls";
    printRatio(withCalls.constData(), medianOf(onCalls), emptyMs);
    return 0;
}
