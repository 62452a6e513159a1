/*
 * Carries exit signals out of the asynchronous handler through a socket pair, whose read end wakes
 * a notifier that runs the callback on the Qt event loop.
 */
#include "ExitSignals.h"

#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace gui {

namespace {

int g_signalFds[2] = {-1, -1};
constexpr int ExitSignalNumbers[] = {SIGTERM, SIGHUP, SIGINT};

void onExitSignal(int) {
    const char byte = 1;
    // A full socket drops this byte harmlessly, since the unread ones already wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[1], &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : ExitSignalNumbers)
        ::sigaction(number, &action, nullptr);
}

} // namespace

ExitSignals::ExitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Signals that arrive together, say three bytes, are drained here into one callback; the
        // non-blocking read ends the loop.
        while (::read(g_signalFds[0], bytes, sizeof bytes) > 0) {
        }
        m_onSignal();
    });
    setHandler(onExitSignal);
}

ExitSignals::~ExitSignals() {
    if (!m_notifier)
        return;
    // The handler goes before its descriptors, so a late signal cannot write to a closed one.
    setHandler(SIG_DFL);
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    g_signalFds[0] = g_signalFds[1] = -1;
}

} // namespace gui
