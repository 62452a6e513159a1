#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace common {

// A file opened and held under an exclusive advisory lock (flock) for one read-modify-write.
// Both programs take it on every shared store file, so their changes never interleave. The lock is
// checked to be on the file the path names now: a holder may have replaced the file meanwhile.
// Locks belong to the open file, so a second LockedFile on the same path, even in the same thread,
// waits for the first: never nest two on one path.
class LockedFile {
public:
    enum class Mode { OpenExisting, Create };

    LockedFile() = default;
    ~LockedFile();
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens the real path (already mapped), waiting for the lock. False when the file is missing
    // (OpenExisting) or cannot be opened or created.
    bool open(const QString& path, Mode mode);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    // -1 on failure.
    qint64 size() const;
    std::optional<QByteArray> readAll() const;
    // Up to length bytes from offset; fewer at the end of the file.
    std::optional<QByteArray> readAt(qint64 offset, qint64 length) const;
    bool writeAt(qint64 offset, QByteArrayView bytes);
    // Writes at the current end; returns the offset written at.
    std::optional<qint64> append(QByteArrayView bytes);
    bool truncate(qint64 size);
    bool sync();

    // A whole new content written beside the held file and flushed, not yet in place: what can fail
    // for want of room fails before anything changes. Dropped (its file removed) unless committed.
    class Replacement {
    public:
        Replacement() = default;
        ~Replacement();
        Replacement(Replacement&& other) noexcept;
        Replacement& operator=(Replacement&& other) noexcept;
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

    private:
        friend class LockedFile;
        void drop();
        int m_fd = -1;
        QByteArray m_tempName;
    };
    std::optional<Replacement> prepareReplacement(QByteArrayView bytes) const;
    // The same, the new content being these parts of the held file, one after the other: the system
    // copies them without their bytes passing through this program.
    struct Range {
        qint64 offset = 0;
        qint64 length = 0;
    };
    std::optional<Replacement> prepareReplacement(const QList<Range>& ranges) const;
    // Puts a prepared content in place of the held file and keeps the lock on it, so no other process
    // gets in before this holder closes.
    bool commitReplacement(Replacement& replacement);

    // Both steps at once.
    bool replaceContents(QByteArrayView bytes);
    // Removes what replacements of the held file cut off before they were put in place left beside
    // it. None can be under way: a replacement is made only while its file is held.
    void dropCutReplacements();

    // Writes bytes over the held file itself and cuts it to their length, only when the blocks the
    // file has already hold them: the way left on a disk with no room for a new file. A cut in the
    // middle of it leaves a mix of old and new.
    bool overwriteWithinBlocks(QByteArrayView bytes);

private:
    std::optional<Replacement> prepareReplacement(const std::function<bool(int)>& fill) const;

    int m_fd = -1;
    QString m_path;
};

// Writes bytes to a new file in the same folder, flushes it to disk and renames it over path, which
// is the only file replaced. Call it while holding the LockedFile of path and close that right after
// (processes waiting on the old file then see the change and open the new one); prefer
// LockedFile::replaceContents, which also keeps the lock over the new file.
bool atomicRewrite(const QString& path, QByteArrayView bytes);

// Renames from to to only when nothing named to exists. False, with nothing changed, otherwise.
bool renameNoReplace(const QString& from, const QString& to);

// Writes bytes to a new file in path's folder, flushes it to disk and gives it path's name only when
// nothing has that name. False, with nothing changed, otherwise.
bool createNewFile(const QString& path, QByteArrayView bytes);

// One of the programs' own small files, read whole: only a plain file (never through a link, never a
// FIFO or a device) of at most maxBytes, a bound far above what the programs write, so that a file
// grown or put there by another hand costs a look and no more.
struct OwnFile {
    enum class Outcome { Read, Missing, NotAFile, TooLarge, Unreadable };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes; // what was read, when Read
};
OwnFile readOwnFile(const QString& path, qint64 maxBytes);

} // namespace common
