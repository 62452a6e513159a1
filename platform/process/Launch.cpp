#include "Process.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

extern char** environ;

namespace process {

namespace {

#ifndef CLOSE_RANGE_CLOEXEC
constexpr unsigned closeRangeCloexec = 4U;
#else
constexpr unsigned closeRangeCloexec = CLOSE_RANGE_CLOEXEC;
#endif

// What the intermediate child reports through the pipe: the program's pid, or the errno of a failed exec.
struct Report {
    int kind; // 1 pid, 2 exec error, 3 fork error
    long value;
};

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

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

// Runs in the grandchild between fork and exec: async-signal-safe calls only.
[[noreturn]] void execProgram(const char* path, char* const* argv, int nullFd, int reportFd) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals survive exec; handled ones are reset by it anyway.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    if (nullFd >= 0) {
        ::dup2(nullFd, 0);
        ::dup2(nullFd, 1);
        ::dup2(nullFd, 2);
    }
    // Sockets and files of the caller do not leak into the program; the report pipe closes on exec.
    ::syscall(SYS_close_range, 3U, ~0U, closeRangeCloexec);
    ::execve(path, argv, environ);
    const Report failed{2, errno};
    writeAll(reportFd, &failed, sizeof failed);
    ::_exit(127);
}

StartResult failure(int error) {
    StartResult result;
    result.error = error;
    result.errorText = QString::fromLocal8Bit(std::strerror(error));
    return result;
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

    // Everything the children need is made before fork: after it only async-signal-safe calls.
    const QByteArray pathBytes = QFile::encodeName(path);
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(static_cast<size_t>(arguments.size()) + 1);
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
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (nullFd >= 0)
            ::close(nullFd);
        return failure(error);
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // A second fork leaves the program to init, so the caller never has a zombie to reap.
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            execProgram(pathBytes.constData(), argv.data(), nullFd, report[1]);
        const Report started = grandchild > 0 ? Report{1, grandchild} : Report{3, errno};
        writeAll(report[1], &started, sizeof started);
        ::_exit(0);
    }

    ::close(report[1]);
    if (nullFd >= 0)
        ::close(nullFd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // The pid report comes first; a second report means the exec failed (the pipe closes on success).
    Report first{};
    Report second{};
    const bool gotFirst = readAll(report[0], &first, sizeof first) == sizeof first;
    const bool gotSecond = gotFirst && readAll(report[0], &second, sizeof second) == sizeof second;
    ::close(report[0]);
    if (!gotFirst)
        return failure(ECHILD);
    if (first.kind == 3)
        return failure(static_cast<int>(first.value));
    if (gotSecond && second.kind == 2)
        return failure(static_cast<int>(second.value));
    if (first.kind == 2) // the exec error overtook the pid report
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

} // namespace process
