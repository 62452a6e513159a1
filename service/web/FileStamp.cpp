#include "FileStamp.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace svc {
namespace {

constexpr qint64 Second = 1'000'000'000;

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * Second + time.tv_nsec;
}

// The step of the clock a file system keeps times in, judged from one of its times: a time kept to
// 10^k ns ends in k zeros (a finer time does so by chance, which only asks for a longer wait). Whole
// seconds may be steps of two, as on FAT.
qint64 stepOf(qint64 timeNs) {
    qint64 step = 1;
    while (step < Second && timeNs % (step * 10) == 0)
        step *= 10;
    return step < Second ? step : 2 * Second;
}

FileStamp missing(const QString& path) {
    FileStamp stamp;
    stamp.path = path;
    return stamp;
}

FileStamp stampOf(const QString& path, const struct stat& st) {
    FileStamp stamp = missing(path);
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    return stamp;
}

} // namespace

FileStamp FileStamp::of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return missing(path);
    return stampOf(path, st);
}

std::optional<FileStamp> FileStamp::settled(const QString& path, qint64 sinceNs) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::optional(missing(path)) : std::nullopt;
    std::optional<FileStamp> stamp;
    struct stat held {};
    struct stat named {};
    // Writers hold the exclusive lock from before they touch the file until they are done with it.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        // A time kept in steps is the step's start: a later change in the same step would get it too.
        const qint64 changed = nanoseconds(held.st_ctim);
        if (changed + stepOf(changed) <= sinceNs)
            stamp = stampOf(path, held);
    }
    ::close(fd); // releases the lock
    return stamp;
}

qint64 FileStamp::coarseNowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

} // namespace svc
