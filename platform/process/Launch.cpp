#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

#include "LaunchReport.h"
#include "ProgramModule.h"
#include "Spawn.h"

extern char** environ;

namespace process {

namespace {

size_t readAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

StartResult failure(int error) {
    StartResult result;
    result.error = error;
    result.errorText = QString::fromLocal8Bit(std::strerror(error));
    return result;
}

// The small program that starts the others detached; found once, next to the program or in the
// build's program folder.
const QByteArray& launcherPath() {
    static const QByteArray path = QFile::encodeName(common::helperProgram(QStringLiteral("startdetached")));
    return path;
}

} // namespace

StartResult startProgram(const QString& program, const QStringList& arguments) {
    if (program.isEmpty())
        return failure(ENOENT);
    QString path = program;
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return failure(ENOENT);
    }
    const QByteArray& launcher = launcherPath();
    if (launcher.isEmpty())
        return failure(ENOENT);

    // startdetached PATH ARGV0 ARGS...
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(static_cast<size_t>(arguments.size()) + 3);
    argumentBytes.push_back(launcher);
    argumentBytes.push_back(QFile::encodeName(path));
    argumentBytes.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return failure(errno);
    // posix_spawn does not copy this process's memory the way fork does: the desktop program's is large.
    // The line service blocks SIGTERM for its own use: the program starts with nothing blocked or
    // ignored whatever this process set.
    pid_t child = -1;
    const int spawned = common::spawnQuietly(launcher.constData(), argv.data(), report[1], &child);
    ::close(report[1]);
    if (spawned != 0) {
        ::close(report[0]);
        return failure(spawned);
    }
    // startdetached ends as soon as it has forked the program.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }

    // The pid report comes first; a second report means the exec failed (the pipe closes on success).
    LaunchReport first{};
    LaunchReport second{};
    const bool gotFirst = readAll(report[0], &first, sizeof first) == sizeof first;
    const bool gotSecond = gotFirst && readAll(report[0], &second, sizeof second) == sizeof second;
    ::close(report[0]);
    if (!gotFirst)
        return failure(ECHILD);
    if (first.kind == LaunchReport::ForkError)
        return failure(static_cast<int>(first.value));
    if (gotSecond && second.kind == LaunchReport::ExecError)
        return failure(static_cast<int>(second.value));
    if (first.kind == LaunchReport::ExecError) // the exec error overtook the pid report
        return failure(static_cast<int>(first.value));
    StartResult result;
    result.ok = true;
    result.pid = first.value;
    return result;
}

bool startDetachedProgram(const QString& program, const QStringList& arguments, qint64* pid) {
    const StartResult result = startProgram(program, arguments);
    if (result.ok && pid)
        *pid = result.pid;
    return result.ok;
}

int openEndWatch(qint64 pid) {
    if (pid <= 0)
        return -1;
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0U);
    if (fd < 0)
        return -1;
    return int(fd);
}

bool stopWatched(int endWatch) {
    return endWatch >= 0 && ::syscall(SYS_pidfd_send_signal, endWatch, SIGTERM, nullptr, 0U) == 0;
}

} // namespace process
