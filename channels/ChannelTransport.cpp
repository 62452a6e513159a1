#include "ChannelTransport.h"

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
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
    if (errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

QStringList receivingEnds(const QString& folder, int channel) {
    const QString prefix = QString::number(channel) + u'.';
    QStringList ends;
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !isValidProgramName(QStringView(name).mid(prefix.size())))
            continue;
        const QString path = folder + u'/' + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            ends.append(path);
    }
    return ends;
}

bool peerUidAllowed(uid_t peer, uid_t self) {
    return peer == self || peer == 0;
}

std::optional<uid_t> peerUid(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool connectionAlive(int fd) {
    // Receiving ends never write, so anything readable here is the end of the connection.
    char c = 0;
    const ssize_t r = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r > 0)
        return true;
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

QByteArray encodeFrame(QStringView text) {
    const QByteArray bytes = common::toAnsi(text);
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(bytes.size()), frame.data());
    frame.append(bytes);
    return frame;
}

void FrameReader::append(QByteArrayView bytes) {
    if (!m_failed)
        m_buffer.append(bytes.data(), bytes.size());
}

std::optional<QByteArray> FrameReader::next() {
    if (m_failed || m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length > MaxFrameSize) {
        m_failed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    if (static_cast<quint64>(m_buffer.size()) < 4u + static_cast<quint64>(length))
        return std::nullopt;
    QByteArray frame = m_buffer.mid(4, length);
    m_buffer.remove(0, 4 + static_cast<qsizetype>(length));
    return frame;
}

void markBoundHere(const QString& path) {
    QMutexLocker lock(&g_boundMutex);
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
