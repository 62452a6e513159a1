/*
 * Opens shared files under an exclusive flock, reads and writes them by absolute offset, and swaps
 * in new content by renaming a flushed temporary file over the old one. A LockedFile is the
 * descriptor that carries the lock plus the path it was opened by; work on it needs a successful
 * open() first, and closing it lets the next waiter in. New content goes through writeTemporary
 * into a Replacement, which owns the temporary file until commitReplacement hands its descriptor
 * to the LockedFile. The free functions at the end take no lock themselves.
 */
#include "FileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace common {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Blocks until the lock is granted. A signal arriving during the wait ends flock with EINTR, which
// is no refusal, so the call is repeated.
bool lockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// pwrite may take fewer bytes than offered, so the loop goes on from where it stopped: 1794 bytes
// at offset 3588 with 1000 taken leaves 794 for offset 4588. On false, part of the bytes may
// already be in the file.
bool writeAll(int fd, qint64 offset, QByteArrayView bytes) {
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(left), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        offset += n;
        left -= n;
    }
    return true;
}

// A rename changes the folder, not the file, so flushing the file alone would not make the new
// name survive a power cut. This is best effort: a failure is not reported, since the rename has
// already happened.
void syncFolderOf(const QString& path) {
    const int dir =
        ::open(native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Copies length bytes at offset of one file to the end of what was written to another (at *written).
bool copyRange(int from, qint64 offset, qint64 length, int to, qint64* written) {
    // copy_file_range advances in and out itself, so the loop through memory below picks up
    // exactly where the kernel copy stopped.
    loff_t in = offset;
    loff_t out = *written;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length -= n;
    }
    // A file system or kernel that cannot copy between the files: through memory.
    QByteArray block;
    while (length > 0) {
        block.resize(qsizetype(std::min<qint64>(length, 1 << 20)));
        const ssize_t n = ::pread(from, block.data(), size_t(block.size()), off_t(in));
        if (n < 0 && errno == EINTR)
            continue;
        // Reading nothing while length is still above zero means the range reaches past the end of
        // the source; the copy then fails instead of coming out short.
        if (n <= 0 || !writeAll(to, out, QByteArrayView(block.constData(), n)))
            return false;
        in += n;
        out += n;
        length -= n;
    }
    *written = out;
    return true;
}

// A new file beside path, filled by fill (given its descriptor), flushed to disk, with path's
// permissions when it exists. Returns its descriptor, or -1.
int writeTemporary(const QString& path, const std::function<bool(int)>& fill, QByteArray* tempName) {
    const QFileInfo info(path);
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that case is tried again with another random
    // number. dropCutReplacements finds leftovers by this name pattern, so the two must change
    // together.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *tempName = native(info.absolutePath() + u"/." + info.fileName() + u'.' +
                           QString::number(QRandomGenerator::global()->generate(), 36) + u".tmp");
        fd = ::open(tempName->constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    // The file's own permissions, never those of what a link in its place leads to.
    struct stat old {};
    // The owner is set before the mode because changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    if (::lstat(native(path).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)::fchown(fd, old.st_uid, old.st_gid); // only root can; others keep their own
        ::fchmod(fd, old.st_mode & 07777);
    }
    // The flush has to come before any rename by the caller; otherwise a crash could leave the
    // final name on a file whose data never reached the disk.
    if (!fill(fd) || ::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(tempName->constData());
        return -1;
    }
    return fd;
}

} // namespace

LockedFile::~LockedFile() {
    close();
}

// The source is left with -1, so its destructor closes nothing and the lock lives on in the new
// object.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and lose the lock.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

bool LockedFile::open(const QString& path, Mode mode) {
    // Closing first also matters when the same path is opened again: the new descriptor would
    // otherwise wait for this object's own lock without end.
    close();
    const QByteArray name = native(path);
    const int flags = O_RDWR | O_CLOEXEC | (mode == Mode::Create ? O_CREAT : 0);
    // Another holder may replace or remove the file while we wait; then the lock is on a file the
    // path no longer names, and we start over on what it names now.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(name.constData(), flags, 0666);
        if (fd < 0)
            return false;
        if (!lockExclusive(fd)) {
            ::close(fd);
            return false;
        }
        struct stat held {};
        struct stat named {};
        // Device and inode together identify a file, so equal pairs mean that the lock is on what
        // the path names. A failed stat, as after a removal, counts as a mismatch; the next
        // attempt then creates the file or, without O_CREAT, gives up.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void LockedFile::close() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
    m_fd = -1;
}

qint64 LockedFile::size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

std::optional<QByteArray> LockedFile::readAll() const {
    const qint64 length = size();
    if (length < 0)
        return std::nullopt;
    return readAt(0, length);
}

// Reading 1794 bytes from offset 1794 of a 2000-byte file returns 206 bytes, not a failure.
// Callers that need whole records must check the size they get.
std::optional<QByteArray> LockedFile::readAt(qint64 offset, qint64 length) const {
    if (m_fd < 0 || offset < 0 || length < 0)
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    // The buffer was allocated uninitialized, so the part that was not filled must be cut off.
    bytes.truncate(done);
    return bytes;
}

bool LockedFile::writeAt(qint64 offset, QByteArrayView bytes) {
    return m_fd >= 0 && offset >= 0 && writeAll(m_fd, offset, bytes);
}

// A closed file is caught by size() returning -1. The end stays put between measuring and writing
// only as long as other writers take the lock too.
std::optional<qint64> LockedFile::append(QByteArrayView bytes) {
    const qint64 end = size();
    if (end < 0 || !writeAll(m_fd, end, bytes))
        return std::nullopt;
    return end;
}

// A size beyond the current end lengthens the file with zero bytes.
bool LockedFile::truncate(qint64 size) {
    return m_fd >= 0 && size >= 0 && ::ftruncate(m_fd, off_t(size)) == 0;
}

// writeAt, append and truncate do not flush, so a caller that needs their changes on disk calls
// this afterwards.
bool LockedFile::sync() {
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

LockedFile::Replacement::~Replacement() {
    drop();
}

LockedFile::Replacement::Replacement(Replacement&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_tempName(std::move(other.m_tempName)) {}

LockedFile::Replacement& LockedFile::Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        drop();
        m_fd = std::exchange(other.m_fd, -1);
        m_tempName = std::move(other.m_tempName);
    }
    return *this;
}

// A descriptor of -1 marks a replacement that was committed, moved from or never filled; its
// temporary name must then be left alone.
void LockedFile::Replacement::drop() {
    if (m_fd < 0)
        return;
    ::unlink(m_tempName.constData());
    ::close(m_fd);
    m_fd = -1;
}

std::optional<LockedFile::Replacement> LockedFile::prepareReplacement(QByteArrayView bytes) const {
    return prepareReplacement([&](int fd) { return writeAll(fd, 0, bytes); });
}

std::optional<LockedFile::Replacement> LockedFile::prepareReplacement(const QList<Range>& ranges) const {
    return prepareReplacement([&](int fd) {
        // written is shared by all ranges, so each lands right behind the one before: lengths 100
        // and 50 go to offsets 0 and 100. The first range that fails stops the rest.
        qint64 written = 0;
        return std::all_of(ranges.begin(), ranges.end(), [&](const Range& range) {
            return copyRange(m_fd, range.offset, range.length, fd, &written);
        });
    });
}

std::optional<LockedFile::Replacement>
LockedFile::prepareReplacement(const std::function<bool(int)>& fill) const {
    if (m_fd < 0)
        return std::nullopt;
    Replacement replacement;
    replacement.m_fd = writeTemporary(m_path, fill, &replacement.m_tempName);
    if (replacement.m_fd < 0)
        return std::nullopt;
    return replacement;
}

// On failure the held file keeps its content and its lock, while the replacement is used up and
// has to be prepared anew.
bool LockedFile::commitReplacement(Replacement& replacement) {
    if (m_fd < 0 || replacement.m_fd < 0)
        return false;
    // Lock the new file before it gets the name: whoever opens the path next waits for us.
    if (!lockExclusive(replacement.m_fd) ||
        ::rename(replacement.m_tempName.constData(), native(m_path).constData()) != 0) {
        replacement.drop();
        return false;
    }
    syncFolderOf(m_path);
    ::close(m_fd); // waiters on the old file wake, see it replaced and come to the new one
    // Taking the descriptor out of the replacement keeps its destructor from closing the file that
    // now carries the lock.
    m_fd = std::exchange(replacement.m_fd, -1);
    return true;
}

bool LockedFile::replaceContents(QByteArrayView bytes) {
    std::optional<Replacement> replacement = prepareReplacement(bytes);
    return replacement && commitReplacement(*replacement);
}

void LockedFile::dropCutReplacements() {
    if (m_fd < 0)
        return;
    const QFileInfo info(m_path);
    const QDir folder = info.absoluteDir();
    // The temporary names begin with a dot, so the listing finds them only with QDir::Hidden.
    const QStringList left =
        folder.entryList({u'.' + info.fileName() + u".*.tmp"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left)
        QFile::remove(folder.filePath(name));
}

bool LockedFile::overwriteWithinBlocks(QByteArrayView bytes) {
    // st_blocks counts units of 512 bytes: 8 blocks hold 4096 bytes, so 3588 bytes fit and 4097
    // are refused before anything is written.
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || qint64(st.st_blocks) * 512 < bytes.size())
        return false;
    // The cut comes after the write, because shortening first could give back the blocks the write
    // counts on.
    return writeAll(m_fd, 0, bytes) && ::ftruncate(m_fd, off_t(bytes.size())) == 0;
}

bool atomicRewrite(const QString& path, QByteArrayView bytes) {
    QByteArray tempName;
    const int fd = writeTemporary(
        path, [&](int file) { return writeAll(file, 0, bytes); }, &tempName);
    if (fd < 0)
        return false;
    const bool renamed = ::rename(tempName.constData(), native(path).constData()) == 0;
    if (!renamed)
        ::unlink(tempName.constData());
    else
        syncFolderOf(path);
    ::close(fd);
    return renamed;
}

bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray src = native(from);
    const QByteArray dst = native(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean that the flag or the call is not supported. Any other, such as EEXIST
    // for a taken name, is a real refusal.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: link fails when the name is taken, so nothing is replaced.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    ::unlink(src.constData());
    return true;
}

bool createNewFile(const QString& path, QByteArrayView bytes) {
    QByteArray tempName;
    const int fd = writeTemporary(
        path, [&](int file) { return writeAll(file, 0, bytes); }, &tempName);
    if (fd < 0)
        return false;
    ::close(fd);
    // The name is decoded because renameNoReplace takes a QString and encodes it again.
    if (!renameNoReplace(QFile::decodeName(tempName), path)) {
        ::unlink(tempName.constData());
        return false;
    }
    syncFolderOf(path);
    return true;
}

OwnFile readOwnFile(const QString& path, qint64 maxBytes) {
    OwnFile file;
    // Not through a link, and never waiting on a FIFO or a device that has nothing to give.
    const int fd =
        ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW a link as the last part of the path fails with ELOOP, hence NotAFile.
        file.outcome = errno == ENOENT  ? OwnFile::Outcome::Missing
                       : errno == ELOOP ? OwnFile::Outcome::NotAFile
                                        : OwnFile::Outcome::Unreadable;
        return file;
    }
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that is read below,
    // whatever happens to the name.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        file.outcome = OwnFile::Outcome::NotAFile;
        return file;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        file.outcome = OwnFile::Outcome::TooLarge;
        return file;
    }
    // One more byte than allowed is asked for: a file that grew meanwhile is still refused.
    file.bytes.resize(qsizetype(maxBytes) + 1);
    qint64 done = 0;
    while (done < maxBytes + 1) {
        const ssize_t n = ::read(fd, file.bytes.data() + done, size_t(maxBytes + 1 - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            file.bytes.clear();
            file.outcome = OwnFile::Outcome::Unreadable;
            return file;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    // With maxBytes 100 up to 101 bytes are read: 100 are accepted, the 101st makes the file too
    // large and what was read is discarded.
    if (done > maxBytes) {
        file.bytes.clear();
        file.outcome = OwnFile::Outcome::TooLarge;
        return file;
    }
    file.bytes.resize(qsizetype(done));
    file.outcome = OwnFile::Outcome::Read;
    return file;
}

} // namespace common
