/*
 * Command-line caller for a simulated telephone line, with three modes that share one
 * LineConnection. main checks the options, then runEvents prints what the line reports, runSend
 * passes on one command and looks briefly for a refusal, or the call mode lets a CallScenario act
 * while a CallNarrator describes it. Each mode connects first, attaches its handlers and then runs
 * the Qt event loop, which delivers the events. The exit code carries the outcome; a call that
 * runs out of time ends with 3.
 */
#include <cstdio>
#include <sndfile.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "AppPaths.h"
#include "CallNarrator.h"
#include "CallScenario.h"
#include "LineConnection.h"

namespace {

constexpr int ConnectMs = 5000;

void print(const QString& text, FILE* stream = stdout) {
    // The flush makes each line visible at once when the output is piped, and keeps stdout and
    // stderr in order.
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

int usage(const QCommandLineParser& parser) {
    print(parser.helpText(), stderr);
    return 1;
}

// Milliseconds of sound in a wave file, or -1 when it cannot be read.
int waveMs(const QString& path) {
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // cleared struct.
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    // The frame count is 64 bits wide, so multiplying first keeps the precision without
    // overflowing on long files: 22050 frames at 8000 Hz give 2756 ms.
    return info.samplerate > 0 ? int(info.frames * 1000 / info.samplerate) : -1;
}

// Connects within the time, or says on stderr that there is no line.
bool connectLine(LineConnection& line, int ms) {
    if (line.connectWithin(ms))
        return true;
    print(QStringLiteral("linesim: no line at ") + line.path(), stderr);
    return false;
}

// Without a time-out both the wait for the line and the listening are endless. With one, the time
// is granted to connecting and then again in full to listening, and running out while listening
// counts as success.
int runEvents(LineConnection& line, int timeoutMs) {
    if (!connectLine(line, timeoutMs < 0 ? -1 : timeoutMs))
        return 1;
    QObject::connect(&line, &LineConnection::eventLine,
                     [](const QString& raw, const QString&) { print(raw); });
    // The line may change hands between programs: follow it.
    QObject::connect(&line, &LineConnection::disconnected, &line, [&line] {
        // The delay takes the reconnect out of the socket's own signal and gives the next holder a
        // moment to appear.
        QTimer::singleShot(200, &line, [&line] {
            if (!line.connectWithin(ConnectMs))
                QCoreApplication::exit(1);
        });
    });
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, qApp, [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

// The result is kept in a variable, and the loop's own exit code is ignored. It is 0 when no
// refusal was seen, 1 when there was no line or no greeting in time, and 2 on an ERROR event.
int runSend(LineConnection& line, const QString& command) {
    if (!connectLine(line, ConnectMs))
        return 1;
    int result = 0;
    bool greeted = false;
    QObject::connect(&line, &LineConnection::eventLine, [&](const QString& raw, const QString& event) {
        // Tested before the greeting, so a line that answers with an error at once never gets the
        // command.
        if (event.startsWith(QLatin1String("ERROR"))) {
            print(QStringLiteral("linesim: ") + raw, stderr);
            result = 2;
            QCoreApplication::exit(0);
        } else if (!greeted) {
            // The line greets first; the command goes after, then a short look for a refusal.
            greeted = true;
            line.send(command);
            // Silence for 300 ms counts as acceptance; an ERROR within that time still sets the
            // result to 2.
            QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
        }
    });
    // Ends the wait when a connected line never greets.
    QTimer::singleShot(ConnectMs, qApp, [&result] {
        result = 1;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("linesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Caller of the simulated telephone line.\n"
                       "  linesim events [--line N] [--timeout S]   print every event of the line\n"
                       "  linesim send [--line N] -- COMMAND...     send one command line\n"
                       "  linesim call --number N --name T [--rings R] [--ring-interval S] [--say FILE.wav]\n"
                       "               [--digits D] [--hangup-after S] [--line N] [--timeout S]"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("subcommand"), QStringLiteral("events, send or call"));
    const QCommandLineOption lineOption(QStringLiteral("line"), QStringLiteral("Line index (0)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Give up after S seconds."), QStringLiteral("S"));
    const QCommandLineOption numberOption(QStringLiteral("number"), QStringLiteral("Caller number."),
                                          QStringLiteral("N"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Caller name."),
                                        QStringLiteral("T"));
    const QCommandLineOption ringsOption(QStringLiteral("rings"),
                                         QStringLiteral("Rings before giving up (4)."), QStringLiteral("R"),
                                         QStringLiteral("4"));
    const QCommandLineOption intervalOption(QStringLiteral("ring-interval"),
                                            QStringLiteral("Seconds between rings (1)."), QStringLiteral("S"),
                                            QStringLiteral("1"));
    const QCommandLineOption sayOption(
        QStringLiteral("say"), QStringLiteral("Wave file said after the beep."), QStringLiteral("FILE"));
    const QCommandLineOption digitsOption(QStringLiteral("digits"),
                                          QStringLiteral("Digits keyed once the line listens for digits."),
                                          QStringLiteral("D"));
    const QCommandLineOption hangupOption(QStringLiteral("hangup-after"),
                                          QStringLiteral("Hang up S seconds after the answer."),
                                          QStringLiteral("S"));
    parser.addOptions({lineOption, timeoutOption, numberOption, nameOption, ringsOption, intervalOption,
                       sayOption, digitsOption, hangupOption});
    // Handles --help and unknown options itself by ending the program, so the code below sees only
    // known options.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage(parser);
    bool ok = false;
    const int lineIndex = parser.value(lineOption).toInt(&ok);
    if (!ok || lineIndex < 0)
        return usage(parser);
    int timeoutMs = -1;
    if (parser.isSet(timeoutOption)) {
        // Seconds may be fractions: 1.5 becomes 1500 ms. Without the option the value stays -1,
        // which each mode reads in its own way.
        timeoutMs = int(parser.value(timeoutOption).toDouble(&ok) * 1000);
        if (!ok || timeoutMs < 0)
            return usage(parser);
    }

    LineConnection line(lineIndex);
    const QString subcommand = args.first();
    if (subcommand == QLatin1String("events"))
        return runEvents(line, timeoutMs);
    if (subcommand == QLatin1String("send")) {
        if (args.size() < 2)
            return usage(parser);
        // The words after the subcommand become one command again: "send -- DIGIT 5" sends "DIGIT
        // 5". The "--" keeps words that begin with a dash from being read as options.
        return runSend(line, args.mid(1).join(QLatin1Char(' ')));
    }
    if (subcommand != QLatin1String("call"))
        return usage(parser);

    CallScenario::Options options;
    options.number = parser.value(numberOption);
    options.name = parser.value(nameOption);
    options.rings = parser.value(ringsOption).toInt(&ok);
    if (!ok || options.rings < 1)
        return usage(parser);
    options.ringIntervalMs = int(parser.value(intervalOption).toDouble(&ok) * 1000);
    if (!ok || options.ringIntervalMs < 0)
        return usage(parser);
    if (parser.isSet(sayOption)) {
        // The line reads the file itself, so it gets a full path.
        options.sayPath = QFileInfo(parser.value(sayOption)).absoluteFilePath();
        // The length is needed because the caller hangs up by timer after speaking, and the
        // narrator reports it. An unreadable file stops here, before the line is touched.
        options.sayMs = waveMs(options.sayPath);
        if (options.sayMs < 0) {
            print(QStringLiteral("linesim: cannot read ") + options.sayPath, stderr);
            return 1;
        }
    }
    options.digits = parser.value(digitsOption);
    // Left unset, the value stays -1, and the scenario hangs up once the message and a short pause
    // are over.
    if (parser.isSet(hangupOption)) {
        options.hangupAfterMs = int(parser.value(hangupOption).toDouble(&ok) * 1000);
        if (!ok || options.hangupAfterMs < 0)
            return usage(parser);
    }

    if (!connectLine(line, ConnectMs))
        return 1;
    // Created before the scenario because Qt calls handlers in the order they were connected. The
    // narrator thus notes IDLE and its time before the scenario emits finished, which asks for the
    // summary.
    CallNarrator narrator(line, options, common::appPath(), [](const QString& text) { print(text); });
    CallScenario call(line, options);
    QObject::connect(&call, &CallScenario::finished, &app, [&narrator](int code) {
        print(narrator.finish());
        QCoreApplication::exit(code);
    });
    // Two minutes by default, counted from here, so waiting for a closed line to open uses up the
    // same time.
    const int callTimeoutMs = timeoutMs >= 0 ? timeoutMs : 120'000;
    QTimer::singleShot(callTimeoutMs, &app, [&line, &narrator] {
        print(QStringLiteral("linesim: timed out"), stderr);
        // Sent before finish, so the hang-up is still told and appears in the summary.
        line.send(QStringLiteral("HANGUP"));
        print(narrator.finish());
        QCoreApplication::exit(3);
    });
    // The line greets first; the call starts once it has said the line is open.
    bool started = false;
    // The flag lets only the first OPENED start the call. If the line changes hands before that,
    // the scenario reconnects and the new holder's OPENED starts it.
    QObject::connect(&line, &LineConnection::eventLine, &call, [&](const QString&, const QString& event) {
        if (!started && event.startsWith(QLatin1String("OPENED"))) {
            started = true;
            call.start();
        }
    });
    return QCoreApplication::exec();
}
