#pragma once

#include <optional>

#include <QString>

namespace svc {

// Which file a path names and when it last changed. Two equal stamps of a path mean the file stayed
// as it was in between, provided the first was taken settled: while no writer was midway (writers
// hold the file's exclusive lock for the whole change) and late enough after the file's last change
// that any later change is given another change time.
struct FileStamp {
    QString path;
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The file the path names now; a missing file gives a stamp that says so.
    static FileStamp of(const QString& path);
    // The same, taken under a shared lock that is granted at once, when the file's change time is at
    // least one step of its file system's clock before since (a coarseNowNs() taken earlier). nullopt
    // when a writer holds the file or it changed later.
    static std::optional<FileStamp> settled(const QString& path, qint64 sinceNs);

    // Now on the clock file systems take change times from (nanoseconds since the epoch): a change
    // made after this reading gets this time or a later one.
    static qint64 coarseNowNs();

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

} // namespace svc
