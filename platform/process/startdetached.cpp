// startdetached PATH ARGV0 [ARG...]: starts PATH with that argument list in a session of its own and
// ends at once, so the program is left to init and nobody has to reap it. A program with a large
// memory (the desktop program) spawns this small one rather than copying itself with fork.
//
// What it is given: its stdout is the caller's report pipe, stdin and stderr /dev/null, an empty
// signal mask and default signal dispositions. On the pipe it writes the program's pid, or the errno
// of a fork that failed; the program's own process writes the errno of an exec that failed. The
// pipe closes when the exec succeeds.
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "LaunchReport.h"

extern char** environ;

namespace {

void report(int fd, int kind, long value) {
    const process::LaunchReport message{kind, value};
    const char* bytes = reinterpret_cast<const char*>(&message);
    std::size_t size = sizeof message;
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Every signal back to its default handling, also the two the C library keeps for itself: its
// posix_spawn leaves those ignored in the spawned program, and ignored signals survive exec. Its
// sigaction refuses them, so the system call is made directly.
void defaultSignals() {
    struct KernelAction {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    };
    const KernelAction standard{SIG_DFL, 0, nullptr, 0};
    for (int signal = 1; signal <= 64; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::syscall(SYS_rt_sigaction, signal, &standard, nullptr, sizeof standard.mask);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    defaultSignals();
    // The report pipe moves off stdout, which the program gets as /dev/null.
    const int reportFd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (reportFd < 0 || nullFd < 0)
        return 2;
    ::setsid();
    const pid_t program = ::fork();
    if (program == 0) {
        ::dup2(nullFd, 1);
        // Sockets and files the caller left open do not leak into the program; the pipe closes on exec.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(argv[1], argv + 2, environ);
        report(reportFd, process::LaunchReport::ExecError, errno);
        ::_exit(127);
    }
    if (program < 0)
        report(reportFd, process::LaunchReport::ForkError, errno);
    else
        report(reportFd, process::LaunchReport::Pid, program);
    return 0;
}
