#include "SettingsWatch.h"

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "SettingsDatabase.h"

namespace common::registry {
namespace {

// Writes, truncations, files made, removed or renamed in the folder; and the folder itself going.
constexpr uint32_t Events = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                            IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

SettingsWatch::~SettingsWatch() {
    close();
}

void SettingsWatch::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_name.clear();
}

bool SettingsWatch::watch(const QString& path) {
    close();
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const QFileInfo file(path);
    if (m_fd < 0 ||
        ::inotify_add_watch(m_fd, QFile::encodeName(file.absolutePath()).constData(), Events) < 0) {
        close();
        return false;
    }
    m_path = path;
    m_name = QFile::encodeName(file.fileName());
    return true;
}

bool SettingsWatch::changed() {
    const QString path = databasePath();
    if (m_fd < 0 || path != m_path) {
        watch(path);
        return true;
    }
    bool changed = false;
    bool gone = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            gone = true; // the watch no longer tells: set it up again
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Other files of the folder are no concern; the database's, its journals' and lost events are.
            const bool named =
                event->len > 0 && std::strncmp(event->name, m_name.constData(), size_t(m_name.size())) == 0;
            if (named || event->len == 0)
                changed = true;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                gone = true;
        }
    }
    // A folder removed or renamed is watched no more: the next call watches the folder the path names.
    if (gone)
        close();
    return changed || gone;
}

} // namespace common::registry
