/*
 * Finds the receiving ends of a channel by the names of socket files in one folder, tells who is
 * at the far end of a connection, and turns texts into length-prefixed frames and back.
 * socketListing reads the folder and receivingEnds picks one channel's names out of the result.
 * The last listing and the set of paths bound here are shared by the whole process, each behind
 * its own mutex. A FrameReader has no lock and keeps the state of one byte stream, so each
 * connection needs its own.
 */
#include "ChannelTransport.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include "AppPaths.h"
#include "CodePage.h"

namespace channels::transport {

namespace {

QMutex g_boundMutex;
QSet<QString> g_bound; // guarded by g_boundMutex

} // namespace

QString channelFolder() {
    return common::appPath() + QStringLiteral("/.channels");
}

bool ensureChannelFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) == 0) {
        // The umask may have taken bits away, never added any; set the mode we mean anyway.
        ::chmod(path.constData(), 0700);
        return true;
    }
    // An existing entry is the one failure that can still end well. Trying mkdir first, instead of
    // looking first, leaves no gap in which another program could make the folder and turn this
    // call into an error.
    if (errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link is refused even when it points to a folder.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Without a dot or slash in the name, "7.tts" has one dot, right after the number, and the file
// stays inside the channel folder.
bool isValidProgramName(QStringView program) {
    if (program.isEmpty() || program.size() > 32)
        return false;
    for (QChar c : program) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

QString socketFileName(int channel, QStringView program) {
    return QString::number(channel) + u'.' + program;
}

namespace {

// The socket files of the channel folder, read again only when the folder has changed. A folder
// changed within the last second is read every time: its time stamp is too coarse to tell a change
// made right after the last reading.
struct FolderListing {
    QString folder;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    Listing listing;
};

QMutex g_listingMutex;
FolderListing g_listing; // guarded by g_listingMutex
quint64 g_readings = 0;  // guarded by g_listingMutex

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

Listing socketListing(const QString& folder) {
    struct stat dir {};
    // The time stamp is taken before the entries are read. A change made during the reading then
    // leaves an older stamp in the cache, and the next call reads again.
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0)
        return {};
    QMutexLocker lock(&g_listingMutex);
    if (g_listing.folder == folder && g_listing.device == dir.st_dev && g_listing.inode == dir.st_ino &&
        sameTime(g_listing.changed, dir.st_mtim))
        return g_listing.listing;

    // Counting up before use makes the first reading number 1, which keeps 0 for the failed stat
    // above.
    Listing listing{++g_readings, {}};
    // The entry's type as the folder gives it; looked up only where the file system does not say.
    const QByteArray native = QFile::encodeName(folder);
    if (DIR* dir = ::opendir(native.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            bool socket = entry->d_type == DT_SOCK;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                socket = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISSOCK(st.st_mode);
            }
            if (socket)
                listing.sockets.append(QFile::decodeName(entry->d_name));
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order; sorting makes the result depend on the names alone.
    listing.sockets.sort();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared, so a difference of 1 is not enough: 100.9 and 101.0 differ by 1
    // but lie 0.1 s apart. From 2 on, more than a second has surely passed.
    if (now.tv_sec - dir.st_mtim.tv_sec > 1)
        g_listing = {folder, dir.st_dev, dir.st_ino, dir.st_mtim, listing};
    else
        g_listing = {};
    return listing;
}

QStringList receivingEnds(const Listing& listing, const QString& folder, int channel) {
    // The dot belongs to the prefix so that channel 10 does not pick up "105.Vellumor".
    const QString prefix = QString::number(channel) + u'.';
    QStringList ends;
    for (const QString& name : listing.sockets) {
        if (name.startsWith(prefix) && isValidProgramName(QStringView(name).mid(prefix.size())))
            ends.append(folder + u'/' + name);
    }
    return ends;
}

QStringList receivingEnds(const QString& folder, int channel) {
    return receivingEnds(socketListing(folder), folder, channel);
}

bool peerUidAllowed(uid_t peer, uid_t self) {
    return peer == self || peer == 0;
}

std::optional<uid_t> peerUid(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // The kernel recorded these credentials when the connection was made or the socket began to
    // listen; the peer does not supply them in its data.
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

std::optional<pid_t> peerPid(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
        cred.pid <= 0)
        return std::nullopt;
    return cred.pid;
}

bool connectionAlive(int fd) {
    // Receiving ends never write, so anything readable here is the end of the connection.
    char c = 0;
    // Peeking leaves the byte in place, and MSG_DONTWAIT keeps an idle connection from blocking
    // the caller. A result of 0 is the far end's orderly close.
    const ssize_t r = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0)
        return true;
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

QByteArray encodeFrame(QStringView text) {
    const QByteArray bytes = common::toAnsi(text);
    QByteArray frame(4, Qt::Uninitialized);
    // The length counts converted bytes, not characters, and leaves out the header itself: five
    // bytes of text give 00 00 00 05 and a frame of nine.
    qToBigEndian(static_cast<quint32>(bytes.size()), frame.data());
    frame.append(bytes);
    return frame;
}

void FrameReader::append(QByteArrayView bytes) {
    if (!m_failed)
        m_buffer.append(bytes.data(), bytes.size());
}

// One append may complete several frames, so call this until it returns nullopt. A frame of length
// 0 comes out as an empty array, which is not the same as nullopt.
std::optional<QByteArray> FrameReader::next() {
    if (m_failed || m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Checked as soon as the four header bytes are there, before any of the body is waited for.
    // Exactly MaxFrameSize still passes.
    if (length > MaxFrameSize) {
        m_failed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    // With 00 00 00 02 41 42 00 buffered, 7 bytes cover the 6 needed: "AB" is handed out and the
    // last 00 stays as the start of the next header.
    if (static_cast<quint64>(m_buffer.size()) < 4u + static_cast<quint64>(length))
        return std::nullopt;
    QByteArray frame = m_buffer.mid(4, length);
    m_buffer.remove(0, 4 + static_cast<qsizetype>(length));
    return frame;
}

void markBoundHere(const QString& path) {
    QMutexLocker lock(&g_boundMutex);
    // A set does not count: one unmark clears the path however often it was marked. Paths are
    // compared as text, so they must be spelled as receivingEnds spells them.
    g_bound.insert(path);
}

void unmarkBoundHere(const QString& path) {
    QMutexLocker lock(&g_boundMutex);
    g_bound.remove(path);
}

bool isBoundHere(const QString& path) {
    QMutexLocker lock(&g_boundMutex);
    return g_bound.contains(path);
}

} // namespace channels::transport
