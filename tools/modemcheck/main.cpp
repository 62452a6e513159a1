// modemcheck [--timeout MS] [PORT...]: probes each port as the line control does (the ports it would
// look at when none is named) and prints what it found: the model, the voice formats and the one the
// line takes, touch tones, full duplex, the caller-ID command's answer, flow control, and why a port
// is not offered. Exit status 0 when every port holds a voice modem the line can use.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "AppPaths.h"
#include "ModemPorts.h"
#include "ModemProbe.h"

using namespace EzTapi::modem;

namespace {

// Flushes after each line, so a port's result can be read while the next port is still being
// probed.
void print(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Pads the label to 16 characters, so values line up from column 20. Both texts go into one arg()
// call: a value that itself holds "%1" is printed as it stands and is not filled in.
void row(const char* label, const QString& value) {
    print(QStringLiteral("  %1 %2").arg(QString::fromLatin1(label).leftJustified(16), value));
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// None leaves the switch for the last return, which also answers a value outside the enumeration.
QString flowText(FlowControl flow) {
    switch (flow) {
    case FlowControl::Hardware:
        return QStringLiteral("hardware (RTS/CTS)");
    case FlowControl::Software:
        return QStringLiteral("software (XON/XOFF)");
    case FlowControl::None:
        break;
    }
    return QStringLiteral("none offered: the line paces itself");
}

// True when the port holds a voice modem the line can use.
bool check(const ModemPort& port, int timeoutMs) {
    ProbeOptions options;
    options.answerMs = timeoutMs;
    // Taken from the port's own record, since it can differ from one port to the next.
    options.needSignals = port.needSignals;
    const ProbeOutcome outcome = probeModem(port.path, options);
    print(port.path);
    const ModemInfo& info = outcome.info;
    // A probe that fails may still have learned the model, so that is shown beside the reason when
    // there is one.
    if (!outcome.found()) {
        row("not offered:", outcome.reason);
        if (!info.model.isEmpty())
            row("model:", info.model);
    } else {
        row("offered as:", QLatin1Char('"') + info.name + QLatin1Char('"'));
        row("model:", info.model.isEmpty() ? QStringLiteral("(not told)") : info.model);
        QStringList formats;
        // A method without an encoding stays in the list, marked as not taken. The + binds before
        // the <<, so description and suffix become one entry.
        for (const VoiceMethod& method : info.methods)
            formats << describe(method) + (method.encoding
                                               ? QStringLiteral(" (%1)").arg(encodingName(*method.encoding))
                                               : QStringLiteral(" (not taken)"));
        row("voice formats:",
            formats.isEmpty() ? QStringLiteral("none listed") : formats.join(QStringLiteral("; ")));
        // A chosen format must hold an encoding, because it is dereferenced here.
        row("line takes:", info.format
                               ? describe(*info.format) + QStringLiteral(" as ") +
                                     encodingName(*info.format->encoding) + QStringLiteral(" at 8000 Hz")
                               : QStringLiteral("nothing: the line cannot be opened on this modem"));
        row("full duplex:", info.fullDuplex ? QStringLiteral("yes (AT+VTR)")
                                            : QStringLiteral("no: plays or listens in turn"));
        row("touch tones:",
            QStringLiteral("heard %1, sent %2").arg(yesNo(info.detectsDigits), yesNo(info.generatesDigits)));
        row("caller ID:", info.callerIdAnswers.join(QStringLiteral(", ")));
        row("flow control:", flowText(info.flow));
        row("COM port:", info.comPort > 0 ? QString::number(info.comPort)
                                          : QStringLiteral("none (name it in VELLUMOR_COM<n>)"));
        // Stricter than the result returned below: a modem with a format that cannot hear touch
        // tones prints "no" here and still counts as usable for the exit status.
        row("recommended:", yesNo(info.format.has_value() && info.detectsDigits));
    }
    row("took:", QStringLiteral("%1 ms").arg(outcome.elapsedMs));
    // The empty label puts each step under the column of values.
    for (const QString& step : outcome.transcript)
        row("", step);
    return outcome.found() && info.format.has_value();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Probes serial ports for V.253 voice modems as the line control does, and prints what it finds."));
    parser.addHelpOption();
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("The wait for a port's first answer."),
                                     QStringLiteral("ms"), QStringLiteral("1000"));
    parser.addOption(timeout);
    parser.addPositionalArgument(
        QStringLiteral("port"),
        QStringLiteral("Device files to probe; none: the ports the line control looks at."),
        QStringLiteral("[PORT...]"));
    // Must follow the declarations above. It ends the program itself for --help and for an unknown
    // option, so the code below sees only a valid command line.
    parser.process(app);

    bool ok = false;
    const int timeoutMs = parser.value(timeout).toInt(&ok);
    // Text that is not a number leaves ok false; zero and negative waits are refused too. Status 2
    // keeps a wrong call apart from a failed check.
    if (!ok || timeoutMs <= 0) {
        std::fputs("modemcheck: --timeout needs a number of milliseconds\n", stderr);
        return 2;
    }
    std::vector<ModemPort> ports;
    // Named ports are probed in the order given, and one named twice is probed twice.
    for (const QString& path : parser.positionalArguments())
        ports.push_back({path, false});
    if (ports.empty())
        ports = modemPorts(ModemRecords(common::appPath()));
    if (ports.empty()) {
        print(QStringLiteral(
            "No serial ports to look at (VELLUMOR_MODEMS names none, or the system lists none)."));
        return 1;
    }
    bool all = true;
    // check() stands left of the && so that it runs for every port. The other way round, the first
    // failure would skip the rest.
    for (const ModemPort& port : ports)
        all = check(port, timeoutMs) && all;
    return all ? 0 : 1;
}
