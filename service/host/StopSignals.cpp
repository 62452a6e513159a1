/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop. The handler writes one
 * byte to a non-blocking socket pair, and the notifier on the other end runs readSignals, which
 * emits StopRequested.
 */
#include "StopSignals.h"

#include <cerrno>
#include <csignal>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace svc {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT};

// The write end of the socket pair, for the handler.
volatile sig_atomic_t g_writeFd = -1;

void onSignal(int signalNumber) {
    // write may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : Signals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        return;
    // The write end and the notifier are in place before the handlers, so the first signal already
    // has somewhere to go.
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(static_cast<qintptr>(m_fds[1]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignals);
    setHandler(onSignal);
    // Started with the stop signal blocked (as for the service manager), the process would never see it.
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : Signals)
        sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

StopSignals::~StopSignals() {
    // Default handling comes back first, so no new signal runs onSignal while its descriptor is
    // being closed.
    setHandler(SIG_DFL);
    g_writeFd = -1;
    delete m_notifier;
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

void StopSignals::readSignals() {
    char bytes[16];
    for (;;) {
        const ssize_t count = ::read(m_fds[1], bytes, sizeof bytes);
        // The non-blocking read returns -1 once the socket is drained, which ends the loop.
        // SIGTERM arrives as byte 15 and is emitted as 15.
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit StopRequested(bytes[i]);
    }
}

} // namespace svc
