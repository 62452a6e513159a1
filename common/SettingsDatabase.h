#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The settings database that stands in for the registry: keys under the three predefined roots,
// values with their type number and raw bytes. Paths are backslash-separated below the root handle;
// empty segments are ignored. Names compare case-insensitively and keep their first spelling.
// Every function is one short transaction; none throws. Each thread keeps its own connection.
namespace common::registry {

// Error codes as the platform reports them.
inline constexpr qint32 ErrorSuccess = 0;
inline constexpr qint32 ErrorFileNotFound = 2;
inline constexpr qint32 ErrorAccessDenied = 5;
inline constexpr qint32 ErrorIoFailed = 1016;

struct StoredValue {
    QString name;
    qint32 type = 0;
    QByteArray data;
};

// While one lives, the reads of this thread share one read transaction and look each key up once, so
// a group of settings is read as it stood at one moment, in one go. A write of this thread ends the
// shared transaction first; the next read begins another. Snapshots nest.
class ReadSnapshot {
public:
    ReadSnapshot();
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
};

// <program folder>/Registry.db, or $VELLUMOR_REGISTRY.
QString databasePath();

// True when another program keeps this one from reading and writing the settings (holds the
// database locked) for waitMs; the waits of the operations below are bounded but long.
bool isHeldElsewhere(int waitMs);

// Changes with every change of the database, whoever made it (this thread, another connection,
// another process): what was read may be used again while it stays the same.
struct Version {
    quint64 connection = 0; // this thread's connection, numbered as opened
    qint64 committed = 0;   // the commits of other connections, as the database counts them
    qint64 own = 0;         // the rows this connection changed
    bool operator==(const Version&) const = default;
};
// nullopt when the database cannot be read.
std::optional<Version> version();

// Returns once no writer is midway through a change, so that what this thread reads next includes every
// change whose writing has begun by now (a SettingsWatch tells of a change as its writing begins). Waits
// as long as a write may; false when the database cannot be had.
bool awaitWriters();

bool keyExists(qint32 hkey, const QString& path);
// Creates the key and every missing key above it; true when it exists afterwards.
bool createKey(qint32 hkey, const QString& path);
// Deletes a key with its values. Without withSubkeys a key that has subkeys stays (ErrorAccessDenied).
// A root itself is never deleted.
qint32 deleteKey(qint32 hkey, const QString& path, bool withSubkeys = false);
qint32 deleteValue(qint32 hkey, const QString& path, const QString& name);

// Subkey and value names in creation order; nullopt when the key is missing or unreadable.
std::optional<QStringList> subkeyNames(qint32 hkey, const QString& path);
std::optional<QStringList> valueNames(qint32 hkey, const QString& path);
// Values with their data, in creation order.
std::optional<QList<StoredValue>> values(qint32 hkey, const QString& path);

std::optional<StoredValue> readValue(qint32 hkey, const QString& path, const QString& name);
// Writes into an existing key only; an existing value keeps its place and its name's spelling.
bool writeValue(qint32 hkey, const QString& path, const QString& name, qint32 type, const QByteArray& data);

} // namespace common::registry
