#include "SocketListener.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "Journal.h"

namespace common {

namespace {

// Out of descriptors, nothing frees one by itself: look again after a pause instead of spinning on a
// socket that stays readable.
constexpr int RetryMs = 200;

} // namespace

SocketListener::SocketListener(int fd, QString label, QObject* parent)
    : QObject(parent), m_fd(fd), m_label(std::move(label)) {
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SocketListener::acceptPending);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptPending();
    });
}

SocketListener::~SocketListener() {
    endBurst();
    delete m_notifier;
    ::close(m_fd);
}

void SocketListener::acceptPending() {
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            emit accepted(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The backlog is drained: descriptors are to be had again, one for the journal too.
            endBurst();
            return;
        }
        // Out of descriptors or memory: the socket keeps listening and the callers wait in its backlog.
        if (!m_failingSince.isValid()) {
            m_failingSince.start();
            m_failure = errno;
        }
        m_notifier->setEnabled(false);
        m_retry.start();
        return;
    }
}

void SocketListener::endBurst() {
    if (!m_failingSince.isValid())
        return;
    const qint64 ms = m_failingSince.elapsed();
    m_failingSince.invalidate();
    writeSystemJournal(m_label,
                       QStringLiteral("No connection could be accepted for %1 ms (%2); kept listening")
                           .arg(ms)
                           .arg(QString::fromLocal8Bit(std::strerror(m_failure))),
                       m_failure);
}

} // namespace common
