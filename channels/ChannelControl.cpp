#include "ChannelControl.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>

#include "CodePage.h"
#include "Journal.h"
#include "SocketListener.h"
#include "StreamSocket.h"

using namespace Qt::StringLiterals;

namespace channels {

namespace {

constexpr int WriteWaitMs = 1000;
constexpr int ConnectWaitMs = 1000;

bool fillAddress(const QByteArray& path, sockaddr_un& addr) {
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// Someone listens on the socket file right now (a program that does not take our lock, since we
// hold it). A full backlog also means someone is there.
bool socketAnswers(const QByteArray& path) {
    sockaddr_un addr{};
    if (!fillAddress(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const bool answers = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

// A listening socket bound to path, mode 0600, non-blocking; -1 on failure.
int listenOn(const QByteArray& path) {
    sockaddr_un addr{};
    if (!fillAddress(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    if (::chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::unlink(path.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Written {
    Whole,
    // Nothing of the frame went: the receiving end had closed the connection.
    PeerGone,
    Failed,
};

Written writeWhole(common::StreamSocket* socket, const QByteArray& frame) {
    if (!socket->isConnected())
        return Written::PeerGone;
    // Straight to the system while the socket holds nothing unwritten: a frame the system takes whole
    // is written without a turn through the socket's buffer and a wait for it.
    qsizetype done = 0;
    if (socket->bytesToWrite() == 0) {
        const ssize_t sent = ::send(socket->descriptor(), frame.constData(),
                                    static_cast<size_t>(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == frame.size())
            return Written::Whole;
        if (sent < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN))
            return Written::PeerGone;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Written::Failed;
        done = qMax<ssize_t>(sent, 0);
    }
    const QByteArray rest = frame.sliced(done);
    if (socket->write(rest) != rest.size())
        return Written::Failed;
    const QDeadlineTimer deadline(WriteWaitMs);
    while (socket->bytesToWrite() > 0) {
        if (!socket->isConnected() || deadline.hasExpired())
            return Written::Failed;
        socket->waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    return socket->isConnected() ? Written::Whole : Written::Failed;
}

bool peerAllowed(int fd) {
    const auto uid = transport::peerUid(fd);
    return uid && transport::peerUidAllowed(*uid, ::geteuid());
}

void closeQuietly(common::StreamSocket* socket, QObject* receiver) {
    if (!socket)
        return;
    socket->disconnect(receiver);
    socket->abort();
    socket->deleteLater();
}

} // namespace

ChannelControl::ChannelControl(Role role, const QString& program, QObject* parent)
    : QObject(parent), m_role(role), m_program(program) {}

ChannelControl::~ChannelControl() {
    Disconnect();
}

bool ChannelControl::Connect(int channel) {
    if (channel != m_channel) {
        release();
        dropOutgoing();
    }
    m_channel = channel;
    m_folder = transport::channelFolder();

    bool joined = true;
    if (m_role != Role::Sending && !stillBound()) {
        release();
        joined = bind(channel);
    }
    if (m_role != Role::Receiving) {
        reachReceivers(Liveness::Check);
        joined = joined && !m_outgoing.isEmpty();
    }
    return joined;
}

bool ChannelControl::Send(const QString& text) {
    if (m_role == Role::Receiving || m_channel < 0)
        return false;
    // The folder tells of receiving ends that came or went (one look while it is unchanged); one that
    // closed its end of a connection shows by the write failing, which costs nothing while it is there.
    reachReceivers(Liveness::FromWrites);

    const QByteArray frame = transport::encodeFrame(text);
    int delivered = 0;
    const auto targets = m_outgoing;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        common::StreamSocket* socket = it.value();
        if (!socket)
            continue;
        Written written = writeWhole(socket, frame);
        if (written == Written::Whole) {
            ++delivered;
            continue;
        }
        // Not written in time: the frame is dropped and the connection with it.
        if (m_outgoing.value(it.key()) == socket)
            m_outgoing.remove(it.key());
        closeQuietly(socket, this);
        // A receiving end that closed the connection, while its socket stayed: whoever listens there now
        // gets the frame on a new one.
        if (written != Written::PeerGone)
            continue;
        common::StreamSocket* fresh = connectTo(it.key());
        if (!fresh)
            continue;
        written = writeWhole(fresh, frame);
        if (written == Written::Whole) {
            m_outgoing.insert(it.key(), fresh);
            ++delivered;
        } else {
            closeQuietly(fresh, this);
        }
    }
    return delivered > 0;
}

void ChannelControl::Disconnect() {
    release();
    dropOutgoing();
    m_pending.clear();
    m_channel = -1;
}

bool ChannelControl::isListening() const {
    return m_listener != nullptr;
}

QList<qint64> ChannelControl::receiverProcesses() const {
    QList<qint64> pids;
    for (const QPointer<common::StreamSocket>& socket : m_outgoing) {
        if (socket)
            if (const std::optional<pid_t> pid = transport::peerPid(socket->descriptor()))
                pids.append(*pid);
    }
    return pids;
}

QString ChannelControl::journalSource() const {
    return u"Channel " + QString::number(m_channel);
}

bool ChannelControl::bind(int channel) {
    if (!transport::isValidProgramName(m_program))
        return false;
    const QString folder = transport::channelFolder();
    if (!transport::ensureChannelFolder(folder))
        return false;

    const QString path = folder + u'/' + transport::socketFileName(channel, m_program);
    const QByteArray native = QFile::encodeName(path);
    if (static_cast<size_t>(native.size()) >= sizeof(sockaddr_un{}.sun_path))
        return false;

    // The lock says who holds the socket: a live holder keeps it, a dead one has let go of it.
    const int lockFd = ::open(QByteArray(native + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return false;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return false;
    }

    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || socketAnswers(native)) {
            ::close(lockFd);
            return false;
        }
        ::unlink(native.constData()); // left behind by a process that died
    }

    const int fd = listenOn(native);
    if (fd < 0) {
        ::close(lockFd);
        return false;
    }
    m_listener = new common::SocketListener(fd, journalSource(), this);
    connect(m_listener, &common::SocketListener::accepted, this, &ChannelControl::adopt);
    m_socketPath = path;
    m_lockFd = lockFd;
    transport::markBoundHere(path);
    return true;
}

void ChannelControl::release() {
    for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it)
        closeQuietly(it->socket, this);
    m_incoming.clear();

    delete m_listener;
    m_listener = nullptr;
    if (!m_socketPath.isEmpty()) {
        // Remove the file before the lock goes, so no newcomer's socket is ever taken away.
        ::unlink(QFile::encodeName(m_socketPath).constData());
        transport::unmarkBoundHere(m_socketPath);
        m_socketPath.clear();
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

bool ChannelControl::stillBound() const {
    if (!isListening() || m_socketPath.isEmpty())
        return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(m_socketPath).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void ChannelControl::reachReceivers(Liveness liveness) {
    if (m_channel < 0)
        return;
    const transport::Listing listing = transport::socketListing(m_folder);
    // The folder as it was at the last look and every receiving end still connected: nothing to do.
    if (listing.number != 0 && listing.number == m_listing && m_outgoing.size() == m_reachable &&
        std::all_of(
            m_outgoing.cbegin(), m_outgoing.cend(), [liveness](const QPointer<common::StreamSocket>& socket) {
                return socket && socket->isConnected() &&
                       (liveness == Liveness::FromWrites || transport::connectionAlive(socket->descriptor()));
            }))
        return;
    const QStringList ends = transport::receivingEnds(listing, m_folder, m_channel);

    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        common::StreamSocket* socket = it.value();
        const bool keep = socket && ends.contains(it.key()) && !transport::isBoundHere(it.key()) &&
                          socket->isConnected() && transport::connectionAlive(socket->descriptor());
        if (keep) {
            ++it;
            continue;
        }
        closeQuietly(socket, this);
        it = m_outgoing.erase(it);
    }

    qsizetype reachable = 0;
    for (const QString& path : ends) {
        if (transport::isBoundHere(path))
            continue;
        ++reachable;
        if (m_outgoing.contains(path))
            continue;
        if (common::StreamSocket* socket = connectTo(path))
            m_outgoing.insert(path, socket);
    }
    m_listing = listing.number;
    m_reachable = reachable;
}

void ChannelControl::dropOutgoing() {
    for (auto it = m_outgoing.begin(); it != m_outgoing.end(); ++it)
        closeQuietly(it.value(), this);
    m_outgoing.clear();
    m_listing = 0;
}

common::StreamSocket* ChannelControl::connectTo(const QString& path) {
    auto* socket = new common::StreamSocket(this);
    if (!socket->connectToPath(path, ConnectWaitMs)) {
        delete socket;
        return nullptr;
    }
    // A receiving end of another user could be a planted socket: it gets nothing of ours.
    if (!peerAllowed(socket->descriptor())) {
        delete socket;
        return nullptr;
    }
    connect(socket, &common::StreamSocket::disconnected, this,
            [this, path, socket] { outgoingGone(path, socket); });
    // Receiving ends never write; whatever arrives is thrown away so it cannot pile up.
    connect(socket, &common::StreamSocket::readyRead, this, [socket] { socket->readAll(); });
    return socket;
}

void ChannelControl::adopt(int fd) {
    if (!peerAllowed(fd)) {
        ::close(fd);
        return;
    }
    auto* socket = new common::StreamSocket(this);
    if (!socket->setDescriptor(fd)) {
        delete socket;
        return;
    }
    m_incoming.insert(socket, Incoming{socket, {}});
    connect(socket, &common::StreamSocket::readyRead, this, [this, socket] { readIncoming(socket); });
    connect(socket, &common::StreamSocket::disconnected, this, [this, socket] { incomingGone(socket); });
}

void ChannelControl::readIncoming(common::StreamSocket* socket) {
    auto it = m_incoming.find(socket);
    if (it == m_incoming.end())
        return;
    takeFrames(it->reader, socket);
    if (it->reader.failed()) {
        common::writeSystemJournal(journalSource(), u"A frame longer than "_s +
                                                        QString::number(transport::MaxFrameSize) +
                                                        u" bytes was announced; the connection is closed"_s);
        socket->abort();
        incomingGone(socket);
    }
}

void ChannelControl::incomingGone(common::StreamSocket* socket) {
    auto it = m_incoming.find(socket);
    if (it == m_incoming.end())
        return;
    takeFrames(it->reader, socket);
    m_incoming.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    if (m_incoming.isEmpty())
        post(std::nullopt);
}

void ChannelControl::takeFrames(transport::FrameReader& reader, common::StreamSocket* socket) {
    if (socket->isOpen())
        reader.append(socket->readAll());
    while (const auto frame = reader.next())
        post(common::fromAnsi(*frame));
}

void ChannelControl::outgoingGone(const QString& path, common::StreamSocket* socket) {
    if (m_outgoing.value(path) == socket)
        m_outgoing.remove(path);
    socket->disconnect(this);
    socket->deleteLater();
}

void ChannelControl::post(std::optional<QString> item) {
    // One queued call per item: handlers that pump events see later texts in order.
    m_pending.append(std::move(item));
    QMetaObject::invokeMethod(this, &ChannelControl::deliverNext, Qt::QueuedConnection);
}

void ChannelControl::deliverNext() {
    if (m_pending.isEmpty())
        return;
    const std::optional<QString> item = m_pending.takeFirst();
    if (item)
        emit Received(*item);
    else
        emit Closed();
}

} // namespace channels
