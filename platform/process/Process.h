#pragma once

#include <QString>
#include <QStringList>

namespace process {

// Splits a command line as a Windows user types it:
// - blanks (space, tab, CR, LF) separate arguments; leading and trailing blanks make none;
// - double quotes group: blanks inside them belong to the argument, the quotes themselves are dropped;
//   "" inside a quoted part is one literal quote; an empty quoted part ("") is an empty argument;
// - backslashes are literal, except right before a double quote: 2n backslashes there give n and the
//   quote groups, 2n+1 give n and a literal quote (so C:\Program Files\ paths stay as typed).
// An unclosed quote runs to the end of the line.
QStringList splitCommandLine(const QString& commandLine);

// What a start gives: the new process's id, or the system's error number and its description.
struct StartResult {
    bool ok = false;
    qint64 pid = 0;
    int error = 0;     // errno of the failure
    QString errorText; // strerror of it
};

// Starts program with exactly these arguments, detached (new session, never a child that needs reaping),
// without a shell, with stdin/stdout/stderr on /dev/null, none of the caller's other descriptors, an
// empty signal mask and default signal dispositions (the line service blocks SIGTERM for its own use).
// A program without "/" is looked up in PATH; otherwise it is used as given. Fails when the program
// cannot be executed (not found, not executable, exec error); the program's own exit is not watched.
StartResult startProgram(const QString& program, const QStringList& arguments);

// The same, for callers that only need success and the id.
bool startDetachedProgram(const QString& program, const QStringList& arguments, qint64* pid = nullptr);

// A descriptor that becomes readable when the process ends, also one that is no child of this one
// (a pidfd); -1 when it cannot be watched (it ended already, or the system offers no such thing).
// The caller closes it.
int openEndWatch(qint64 pid);
// Sends the stop signal to the process an end watch watches; false when it has ended.
bool stopWatched(int endWatch);

// The seam through which the services start programs, so that a test can hand in a fake.
class Launcher {
public:
    Launcher() = default;
    virtual ~Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    virtual StartResult start(const QString& program, const QStringList& arguments) {
        return startProgram(program, arguments);
    }
};

} // namespace process
