#pragma once

#include <QByteArray>
#include <QString>

namespace common::registry {

// Tells a reader that keeps settings whether the settings database may have changed since it last
// asked, without asking the database: the system reports every write to the files in the database's
// folder. On a change the reader calls awaitWriters() (SettingsDatabase.h) and reads again; a database
// put in place of the one in use (a restore) is told as a change too, and the next read is the new one's.
class SettingsWatch final {
public:
    SettingsWatch() = default;
    ~SettingsWatch();
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    // True when the database may have changed since the last call: at the first call, when another
    // database is in use now, and at every call when the system cannot watch its folder.
    bool changed();

private:
    bool watch(const QString& path);
    void close();

    int m_fd = -1;
    QString m_path;    // the database watched
    QByteArray m_name; // its file name, which its journal files' names begin with
};

} // namespace common::registry
