/*
 * Detects a second copy of a program through a non-blocking flock on a lock file in the program
 * folder.
 */
#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

#include "AppPaths.h"

namespace common {

bool otherInstanceRunning(const QString& program) {
    static int lockFd = -1;
    if (lockFd >= 0)
        return false;
    const QByteArray path = QFile::encodeName(appPath() + u"/." + program + u".lock");
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    // Stays open from here on: closing the descriptor would release the lock.
    lockFd = fd;
    return false;
}

} // namespace common
