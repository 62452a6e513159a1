// channel: sends a text on a numbered channel, or prints what arrives on one, under a program's name.
//   channel --as <Program> send <n> <text>
//   channel --as <Program> listen <n> [--count N] [--timeout S]

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include "ChannelControl.h"
#include "TextEscape.h"

namespace {

// Exit code 2 is kept for a malformed command line; send and listen answer 0 or 1 once their
// arguments are accepted.
int usage() {
    QTextStream(stderr)
        << "usage: channel --as <Program> send <n> <text>\n"
           "       channel --as <Program> listen <n> [--count N] [--timeout S]\n"
           "Texts use \\r \\n \\t \\\\ \\xHH escapes; send exits 0 when a receiver took the text.\n";
    return 2;
}

// The -1 defaults mean "not given": listen then takes texts without a limit and sets no timer.
// parse refuses negative values, so a user cannot pass -1 for either.
struct Options {
    QString program;
    QStringList positional;
    int count = -1;
    double timeout = -1;
};

// An option standing last has no value, so it falls through to the "--" branch and fails: "send 5
// --as" is refused. A text that itself starts with "--" is refused the same way, while "-5" passes
// as positional. At least two positionals are required because main reads the subcommand and the
// channel without checking the size again.
bool parse(const QStringList& args, Options& options) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--as" && hasValue) {
            options.program = args[++i];
        } else if (a == u"--count" && hasValue) {
            bool ok = false;
            options.count = args[++i].toInt(&ok);
            if (!ok || options.count < 1)
                return false;
        } else if (a == u"--timeout" && hasValue) {
            bool ok = false;
            options.timeout = args[++i].toDouble(&ok);
            if (!ok || options.timeout < 0)
                return false;
        } else if (a.startsWith(u"--")) {
            return false;
        } else {
            options.positional.append(a);
        }
    }
    return !options.program.isEmpty() && options.positional.size() >= 2;
}

// The text must be a single argument: an unquoted "hello there" makes four positionals and gets
// the usage text.
int send(const Options& options, int channel) {
    if (options.positional.size() != 3)
        return usage();
    channels::ChannelControl control(channels::ChannelControl::Role::Sending, options.program);
    control.Connect(channel);
    const bool delivered = control.Send(channels::unescapeText(options.positional[2]));
    control.Disconnect();
    if (!delivered)
        QTextStream(stderr) << "channel: no receiver took the text on " << channel << "\n";
    return delivered ? 0 : 1;
}

// Only the received texts go to stdout; status and errors go to stderr, so the output can be
// piped.
int listen(QCoreApplication& app, const Options& options, int channel) {
    if (options.positional.size() != 2)
        return usage();
    channels::ChannelControl control(channels::ChannelControl::Role::Receiving, options.program);
    if (!control.Connect(channel)) {
        QTextStream(stderr) << "channel: cannot listen on " << channel << " as " << options.program << "\n";
        return 1;
    }

    int received = 0;
    QObject::connect(&control, &channels::ChannelControl::Received, &app, [&](const QString& text) {
        QTextStream out(stdout);
        out << channels::escapeText(text) << "\n";
        out.flush();
        // Without a count the first test fails and nothing is counted. With --count 2 the first
        // text makes received 1 and the loop runs on; the second makes it 2 and ends it.
        if (options.count > 0 && ++received >= options.count)
            app.exit(0);
    });
    QObject::connect(&control, &channels::ChannelControl::Closed, &app,
                     [] { QTextStream(stderr) << "channel: closed\n"; });
    if (options.timeout >= 0) {
        // Running out of time is a failure only when a count of texts was asked for.
        QTimer::singleShot(static_cast<int>(options.timeout * 1000), &app,
                           [&] { app.exit(options.count > 0 ? 1 : 0); });
    }
    {
        // Written only after Connect succeeded, so a script can wait for this line before it
        // sends.
        QTextStream err(stderr);
        err << "channel: listening on " << channel << " as " << options.program << "\n";
        err.flush();
    }
    return app.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Must come before anything is written to stdout; line buffering then passes on each line at
    // once, even into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Options options;
    if (!parse(app.arguments(), options))
        return usage();
    bool ok = false;
    const int channel = options.positional[1].toInt(&ok);
    if (!ok)
        return usage();
    if (options.positional[0] == u"send")
        return send(options, channel);
    if (options.positional[0] == u"listen")
        return listen(app, options, channel);
    return usage();
}
