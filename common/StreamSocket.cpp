/*
 * Carries a byte stream over a non-blocking socket, with one buffer for each direction. A
 * descriptor comes in through a connect call or setDescriptor() and reaches takeOver(), which
 * opens the device and sets up the notifiers. Incoming bytes go from readAvailable() into m_in,
 * where the QIODevice read calls fetch them; written bytes go into m_out, which sendPending()
 * empties at once or later from writable(). A broken connection passes through ended(), which
 * keeps m_in, while abort() drops both buffers. The notifiers need a running event loop on the
 * owning thread.
 */
#include "StreamSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

namespace common {

namespace {

constexpr int ReadChunk = 64 * 1024;

// The present flags are read first so that setting O_NONBLOCK leaves the others as they are.
bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

StreamSocket::StreamSocket(QObject* parent) : QIODevice(parent) {}

StreamSocket::~StreamSocket() {
    dropDescriptor();
}

bool StreamSocket::connectToPath(const QString& path, int waitMs) {
    abort();
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // The path must leave room for a closing NUL: with the 108 bytes Linux gives sun_path, 107 fit
    // and 108 are refused.
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    // Blocking while the listener's queue is full, as long as the send time-out lets it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 µs.
    const timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    // A zero time-out means no limit, which takes the one for connecting off again.
    const timeval none{};
    if (rc != 0 || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none) != 0 ||
        !setNonBlocking(fd)) {
        ::close(fd);
        return false;
    }
    takeOver(fd);
    return true;
}

void StreamSocket::connectToLocalPort(quint16 port) {
    abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int rc = fd < 0 ? -1 : ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc == 0) {
        takeOver(fd);
        // Queued, so that the signal comes from the event loop after this call has returned, as it
        // does when the connection takes time.
        QMetaObject::invokeMethod(this, &StreamSocket::connected, Qt::QueuedConnection);
        return;
    }
    if (fd < 0 || errno != EINPROGRESS) {
        if (fd >= 0)
            ::close(fd);
        QMetaObject::invokeMethod(this, &StreamSocket::errorOccurred, Qt::QueuedConnection);
        return;
    }
    // Connected, or refused, once the socket can be written.
    m_fd = fd;
    // The device is not open yet in this state; writable() learns the outcome and calls takeOver()
    // on success.
    m_state = State::Connecting;
    m_writeNotifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &StreamSocket::writable);
}

bool StreamSocket::setDescriptor(int fd) {
    abort();
    if (fd < 0 || !setNonBlocking(fd)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    takeOver(fd);
    return true;
}

// Expects a connected, non-blocking descriptor and owns it from here on. Unbuffered keeps
// QIODevice from holding a second read buffer beside m_in.
void StreamSocket::takeOver(int fd) {
    m_fd = fd;
    m_state = State::Connected;
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!m_readNotifier) {
        m_readNotifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, &StreamSocket::readAvailable);
    }
    if (!m_writeNotifier) {
        m_writeNotifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &StreamSocket::writable);
    }
    // An idle socket is nearly always writable, so this notifier would fire without end;
    // sendPending() enables it only while bytes wait.
    m_writeNotifier->setEnabled(false);
}

// The base class adds what it holds itself, such as characters put back with ungetChar().
qint64 StreamSocket::bytesAvailable() const {
    return m_in.size() + QIODevice::bytesAvailable();
}

qint64 StreamSocket::bytesToWrite() const {
    return m_out.size();
}

bool StreamSocket::canReadLine() const {
    return m_in.contains('\n') || QIODevice::canReadLine();
}

qint64 StreamSocket::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, m_in.size());
    std::memcpy(data, m_in.constData(), static_cast<size_t>(n));
    m_in.remove(0, n);
    return n;
}

// Takes the line break along: with "ab\ncd" buffered and enough room, 3 bytes are returned and
// "cd" stays. Without a line break it hands out what there is.
qint64 StreamSocket::readLineData(char* data, qint64 maxSize) {
    const qsizetype end = m_in.indexOf('\n');
    return readData(data, std::min<qint64>(maxSize, end < 0 ? m_in.size() : end + 1));
}

// Takes all bytes whatever the system accepts now, so m_out has no upper limit. A send that fails
// here emits disconnected() before the write returns.
qint64 StreamSocket::writeData(const char* data, qint64 size) {
    if (m_state != State::Connected)
        return -1;
    m_out.append(data, size);
    sendPending();
    return size;
}

// If 100 bytes wait and the system takes 60, the other 40 are tried at once; on EAGAIN they stay
// in m_out until writable() is called. MSG_NOSIGNAL turns a write to a closed connection into an
// error instead of a SIGPIPE that could end the process.
void StreamSocket::sendPending() {
    while (!m_out.isEmpty() && m_state == State::Connected) {
        const ssize_t sent =
            ::send(m_fd, m_out.constData(), static_cast<size_t>(m_out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_out.remove(0, sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        } else {
            ended();
            return;
        }
    }
    if (m_writeNotifier && m_state == State::Connected)
        m_writeNotifier->setEnabled(false);
}

bool StreamSocket::flush() {
    const qsizetype before = m_out.size();
    sendPending();
    return m_out.size() < before;
}

// Waits once and flushes once, so bytes can still be left after a true result.
bool StreamSocket::waitForBytesWritten(int msecs) {
    if (m_state != State::Connected || m_out.isEmpty())
        return false;
    pollfd ready{m_fd, POLLOUT, 0};
    int rc;
    do {
        rc = ::poll(&ready, 1, msecs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && flush();
}

void StreamSocket::writable() {
    if (m_state == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        const int fd = m_fd;
        // Being writable only says that the attempt is over; SO_ERROR says whether it succeeded.
        const bool ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        m_writeNotifier->setEnabled(false);
        m_writeNotifier->deleteLater();
        // Cleared so that takeOver() makes a new notifier; the old one is still emitting and is
        // deleted later.
        m_writeNotifier = nullptr;
        m_fd = -1;
        m_state = State::Unconnected;
        if (!ok) {
            ::close(fd);
            emit errorOccurred();
            return;
        }
        takeOver(fd);
        emit connected();
        return;
    }
    sendPending();
}

// Reads until the system has no more. m_in grows by a full chunk and is cut back to what came:
// with 10 bytes held and 500 received it goes to 65546, then 510. After an error it returns to 10.
void StreamSocket::readAvailable() {
    const QPointer<StreamSocket> alive(this);
    bool arrived = false;
    bool end = false;
    while (m_state == State::Connected) {
        const qsizetype had = m_in.size();
        m_in.resize(had + ReadChunk);
        const ssize_t n = ::recv(m_fd, m_in.data() + had, ReadChunk, MSG_DONTWAIT);
        m_in.resize(had + std::max<ssize_t>(n, 0));
        if (n > 0) {
            arrived = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        end = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // Announced before the end, so that a reader gets the last bytes first. A slot may delete this
    // object, hence the check of alive below.
    if (arrived)
        emit readyRead();
    if (alive && end)
        ended();
}

// The state check keeps disconnected() from being emitted twice for one connection. The device
// stays open for reading m_in.
void StreamSocket::ended() {
    if (m_state == State::Unconnected)
        return;
    dropDescriptor();
    m_out.clear();
    emit disconnected();
}

void StreamSocket::dropDescriptor() {
    // Either may be the one reporting now: each goes once that is over.
    for (QSocketNotifier* notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    // Closed only after the notifiers are off, since the system may give the same number to
    // another descriptor.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::Unconnected;
}

void StreamSocket::abort() {
    dropDescriptor();
    m_out.clear();
    m_in.clear();
    // The base class's close() by name: this class's own calls abort() and would recurse.
    if (isOpen())
        QIODevice::close();
}

// Makes one last attempt without waiting; what the system does not take then is dropped.
void StreamSocket::close() {
    sendPending();
    abort();
}

} // namespace common
