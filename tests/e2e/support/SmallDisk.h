#pragma once

#include <QString>

namespace e2e {

// A small file system (tmpfs) mounted over an empty folder, to run out of room on purpose. Mounting
// needs root (CAP_SYS_ADMIN): isMounted() says whether it worked and why() why not. Unmounted again
// when it goes.
class SmallDisk {
    Q_DISABLE_COPY_MOVE(SmallDisk)

public:
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();

    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }

    qint64 freeBytes() const;
    // Takes room with a file of its own until at most `left` bytes stay free; true when done.
    bool fillLeaving(qint64 left);
    // Gives back what fillLeaving took.
    bool unfill();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace e2e
