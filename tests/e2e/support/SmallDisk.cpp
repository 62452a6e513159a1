/*
 * Mounts a tmpfs of a given size and uses up its room on demand. The constructor's mount decides
 * m_mounted, on which filling and unmounting depend. fillLeaving() and unfill() share one filler
 * file inside the mount.
 */
#include "SmallDisk.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>

namespace e2e {

namespace {

const char* const Filler = "/.filler";

} // namespace

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder) {
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_why = QStringLiteral("a small tmpfs cannot be mounted here (needs root with CAP_SYS_ADMIN): ") +
                QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount away even while files on it are open; a plain unmount would fail
    // as busy.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool SmallDisk::fillLeaving(qint64 left) {
    const qint64 free = freeBytes();
    // Without the mount the folder lies on the real disk, which must not be filled.
    if (!m_mounted || free < 0)
        return false;
    if (free <= left)
        return true;
    const int fd = ::open(QFile::encodeName(m_folder + QLatin1String(Filler)).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // Room is added at the file's present end, so repeated calls take more: with 1000000 free and
    // 200000 to leave, 800000 are added. posix_fallocate reserves real blocks, where a mere change
    // of length would take none.
    const bool taken = ::fstat(fd, &st) == 0 && ::posix_fallocate(fd, st.st_size, free - left) == 0;
    ::close(fd);
    return taken && freeBytes() <= left;
}

// False when there is no filler, as after a fillLeaving() that found little enough room free
// already.
bool SmallDisk::unfill() {
    return QFile::remove(m_folder + QLatin1String(Filler));
}

} // namespace e2e
