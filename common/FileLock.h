#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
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

    // Replaces the whole file by bytes (atomicRewrite) and keeps the lock on the new file, so no
    // other process gets in before this holder closes.
    bool replaceContents(QByteArrayView bytes);

private:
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

} // namespace common
