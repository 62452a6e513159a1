#include "SettingsDatabase.h"

#include <unordered_map>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>

#include "AppPaths.h"
#include "CodePage.h"
#include "SettingsKeys.h"

namespace common::registry {
namespace {

constexpr qint32 RootClasses = qint32(0x80000000u);
constexpr qint32 RootCurrentUser = qint32(0x80000001u);
constexpr qint32 RootLocalMachine = qint32(0x80000002u);
constexpr int BusyTimeoutMs = 10000;
constexpr qint32 TypeString = 1;

// Root keys are rows 1..3 of the keys table, made with the schema.
std::optional<qint64> rootRow(qint32 hkey) {
    switch (hkey) {
    case RootClasses:
        return 1;
    case RootCurrentUser:
        return 2;
    case RootLocalMachine:
        return 3;
    default:
        return std::nullopt;
    }
}

QStringList segments(const QString& path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

// A file as the system knows it, whatever its name: its device and inode.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// One connection per thread, opened again when the database path changes, or when the path names
// another file than the one opened (a database restored by putting a copy in its place). It keeps its
// statements prepared: preparing costs more than running the short statements here.
struct Connection {
    struct Prepared {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };

    QString path;
    sqlite3* db = nullptr;
    // The database file opened, and its write-ahead log and index as they were once it was read.
    std::optional<FileId> file;
    std::optional<FileId> wal;
    std::optional<FileId> shm;
    quint64 serial = 0;                                   // counts the connections this thread opened
    std::unordered_map<const char*, Prepared> statements; // by SQL text; references stay valid

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }
    void close() {
        for (const auto& [sql, prepared] : statements)
            sqlite3_finalize(prepared.stmt);
        statements.clear();
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
        path.clear();
        file.reset();
        wal.reset();
        shm.reset();
    }
};

thread_local Connection connection;

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db == connection.db) {
            Connection::Prepared& prepared = connection.statements[sql];
            if (!prepared.inUse &&
                (prepared.stmt || sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared.stmt,
                                                     nullptr) == SQLITE_OK)) {
                prepared.inUse = true;
                m_stmt = prepared.stmt;
                m_kept = &prepared;
                return;
            }
        }
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() {
        if (!m_kept) {
            sqlite3_finalize(m_stmt);
            return;
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_kept->inUse = false;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement& bind(int index, qint64 value) {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    Statement& bind(int index, const QString& text) {
        if (m_stmt) {
            const QByteArray utf8 = text.toUtf8();
            sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& bindBlob(int index, const QByteArray& bytes) {
        if (!m_stmt)
            return *this;
        if (bytes.isEmpty()) // a null pointer would bind NULL, not an empty value
            sqlite3_bind_zeroblob(m_stmt, index, 0);
        else
            sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        return data ? QByteArray(data, size) : QByteArray();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    Connection::Prepared* m_kept = nullptr;
};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One transaction; rolled back unless committed.
class Transaction {
public:
    Transaction(sqlite3* db, bool write) : m_db(db) {
        // Writers take the write lock up front, so the busy timeout applies instead of a failed upgrade.
        m_open = exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction() {
        if (m_open)
            exec(m_db, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return m_open; }
    bool commit() {
        if (!m_open)
            return false;
        m_open = false;
        if (exec(m_db, "COMMIT"))
            return true;
        exec(m_db, "ROLLBACK");
        return false;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

std::optional<qint64> childKey(sqlite3* db, qint64 parent, const QString& name) {
    Statement st(db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    st.bind(1, parent).bind(2, name.toCaseFolded());
    if (st.step() == SQLITE_ROW)
        return st.integer(0);
    return std::nullopt;
}

std::optional<qint64> findKey(sqlite3* db, qint32 hkey, const QString& path) {
    std::optional<qint64> id = rootRow(hkey);
    for (const QString& segment : segments(path)) {
        if (!id)
            break;
        id = childKey(db, *id, segment);
    }
    return id;
}

std::optional<qint64> makeKey(sqlite3* db, qint32 hkey, const QString& path) {
    std::optional<qint64> id = rootRow(hkey);
    for (const QString& segment : segments(path)) {
        if (!id)
            return std::nullopt;
        std::optional<qint64> child = childKey(db, *id, segment);
        if (!child) {
            Statement st(db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            st.bind(1, *id).bind(2, segment).bind(3, segment.toCaseFolded());
            if (!st.run())
                return std::nullopt;
            child = sqlite3_last_insert_rowid(db);
        }
        id = child;
    }
    return id;
}

bool upsertValue(sqlite3* db, qint64 key, const QString& name, qint32 type, const QByteArray& data) {
    Statement st(db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    st.bind(1, key).bind(2, name).bind(3, name.toCaseFolded()).bind(4, type).bindBlob(5, data);
    return st.run();
}

// Made once, in the same transaction as the schema, as an installer would; keys deleted later stay deleted.
bool createSchema(sqlite3* db) {
    static const char* const schema[] = {
        "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, "
        "fold TEXT NOT NULL, UNIQUE(parent, fold))",
        "CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL, "
        "fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold))",
        "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
        "(1, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
        "(2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
        "(3, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine')",
    };
    for (const char* sql : schema) {
        if (!exec(db, sql))
            return false;
    }
    const QString product = QString::fromUtf16(SettingsRootKey);
    if (!makeKey(db, RootLocalMachine, product))
        return false;
    for (const QString& key : seededSettingsKeys()) {
        if (!makeKey(db, RootLocalMachine, product + u'\\' + key))
            return false;
    }
    for (const SeededSetting& setting : seededSettings()) {
        const std::optional<qint64> key = makeKey(db, RootLocalMachine, product + u'\\' + setting.key);
        if (!key)
            return false;
        Statement present(db, "SELECT 1 FROM vals WHERE key = ?1 AND fold = ?2");
        present.bind(1, *key).bind(2, setting.name.toCaseFolded());
        if (present.step() == SQLITE_ROW)
            continue;
        if (!upsertValue(db, *key, setting.name, TypeString, toAnsi(setting.text) + '\0'))
            return false;
    }
    return exec(db, QByteArray("PRAGMA user_version = " + QByteArray::number(SeedVersion)).constData());
}

bool prepare(sqlite3* db) {
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    // WAL is a property of the file: when another process holds it busy right now it already set it.
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = NORMAL");
    Transaction tx(db, true);
    if (!tx.ok())
        return false;
    Statement version(db, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW)
        return false;
    if (version.integer(0) < SeedVersion && !createSchema(db))
        return false;
    return tx.commit();
}

// The read transaction the ReadSnapshot objects alive on this thread share, and what was read in it:
// key ids and whole keys' values, by root and key path as given.
struct SharedRead {
    int depth = 0;
    sqlite3* db = nullptr; // the connection whose transaction is open; null while none is
    QHash<QString, std::optional<qint64>> keys;
    QHash<QString, QHash<QString, StoredValue>> values; // by folded value name
};
thread_local SharedRead sharedRead;

void endSharedRead() {
    if (sharedRead.db)
        exec(sharedRead.db, "COMMIT");
    sharedRead.db = nullptr;
    sharedRead.keys.clear();
    sharedRead.values.clear();
}

// The prepared connection to path becomes this thread's.
sqlite3* keep(sqlite3* db, const QString& path) {
    connection.db = db;
    connection.path = path;
    // Prepared, it has read the database: its log and index are there.
    connection.file = fileId(path);
    connection.wal = fileId(path + u"-wal");
    connection.shm = fileId(path + u"-shm");
    static thread_local quint64 opened = 0;
    connection.serial = ++opened;
    return db;
}

// Another database was put in place of the one this thread's connection reads. The log and index that
// go by the database's name are still those of the old one (any connection to it keeps them) and
// would be read as the new one's: while they are the very files this connection had, their names are
// freed for the new database, and this connection goes without writing the old log back or removing
// anything by name. Connections still on the old file keep reading it whole, as before.
void leaveReplacedDatabase() {
    endSharedRead();
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (const auto& [suffix, id] :
         {std::pair{u"-wal", connection.wal}, std::pair{u"-shm", connection.shm}}) {
        const QString name = connection.path + suffix;
        if (id && fileId(name) == id)
            ::unlink(QFile::encodeName(name).constData());
    }
    connection.close();
}

sqlite3* database() {
    const QString path = databasePath();
    if (connection.db && connection.path == path) {
        // Looked at once per transaction: a read shared by a snapshot goes on with the file it began on.
        if (sharedRead.db == connection.db)
            return connection.db;
        const std::optional<FileId> now = fileId(path);
        if (!now || now == connection.file)
            return connection.db;
        leaveReplacedDatabase();
    }
    connection.close();
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK ||
        !prepare(db)) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return keep(db, path);
}

// What one read runs in: the shared transaction while a snapshot lives (begun on first need), or a
// transaction of its own.
class ReadScope {
public:
    explicit ReadScope(sqlite3* db) : m_db(db) {
        if (sharedRead.depth == 0) {
            m_own.emplace(db, false);
            m_ok = m_own->ok();
            return;
        }
        if (sharedRead.db != db) {
            endSharedRead();
            if (exec(db, "BEGIN"))
                sharedRead.db = db;
        }
        m_ok = sharedRead.db == db;
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    bool ok() const { return m_ok; }

    std::optional<qint64> key(qint32 hkey, const QString& path) {
        if (m_own)
            return findKey(m_db, hkey, path);
        const QString cacheKey = sharedKey(hkey, path);
        auto found = sharedRead.keys.constFind(cacheKey);
        if (found == sharedRead.keys.cend())
            found = sharedRead.keys.insert(cacheKey, findKey(m_db, hkey, path));
        return *found;
    }

    // In a snapshot, every value of the key, read with its first value asked for (none for a missing
    // key); null outside one, where each value is read by itself.
    const QHash<QString, StoredValue>* values(qint32 hkey, const QString& path) {
        if (m_own)
            return nullptr;
        const QString cacheKey = sharedKey(hkey, path);
        auto found = sharedRead.values.constFind(cacheKey);
        if (found == sharedRead.values.cend()) {
            QHash<QString, StoredValue> all;
            if (const std::optional<qint64> id = key(hkey, path)) {
                Statement st(m_db, "SELECT name, type, data, fold FROM vals WHERE key = ?1");
                st.bind(1, *id);
                while (st.step() == SQLITE_ROW)
                    all.insert(st.text(3), StoredValue{st.text(0), qint32(st.integer(1)), st.blob(2)});
            }
            found = sharedRead.values.insert(cacheKey, all);
        }
        return &*found;
    }

private:
    static QString sharedKey(qint32 hkey, const QString& path) {
        return QString::number(hkey) + u'\\' + path;
    }

    sqlite3* m_db;
    std::optional<Transaction> m_own;
    bool m_ok = false;
};

QStringList names(Statement& st) {
    QStringList result;
    while (st.step() == SQLITE_ROW)
        result.append(st.text(0));
    return result;
}

} // namespace

QString databasePath() {
    const QString configured = qEnvironmentVariable("VELLUMOR_REGISTRY");
    return configured.isEmpty() ? appPath() + u"/Registry.db" : configured;
}

bool isHeldElsewhere(int waitMs) {
    // A connection of its own, so the waits of the other operations stay as they are. When the database
    // is free and this thread has no connection yet, it becomes this thread's: a program starts with
    // this look, and closing the connection (its only one, which ends the WAL files) to open another
    // at the first read made the start open the database twice.
    const QString path = databasePath();
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, waitMs);
    const int begun = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begun == SQLITE_OK)
        exec(db, "ROLLBACK");
    if (begun == SQLITE_OK && !connection.db && prepare(db)) {
        keep(db, path);
        return false;
    }
    sqlite3_close_v2(db);
    return begun == SQLITE_BUSY || begun == SQLITE_LOCKED;
}

ReadSnapshot::ReadSnapshot() {
    ++sharedRead.depth;
}

ReadSnapshot::~ReadSnapshot() {
    if (--sharedRead.depth == 0)
        endSharedRead();
}

std::optional<Version> version() {
    sqlite3* db = database();
    if (!db)
        return std::nullopt;
    Statement st(db, "PRAGMA data_version");
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return Version{connection.serial, st.integer(0), sqlite3_total_changes64(db)};
}

bool awaitWriters() {
    sqlite3* db = database();
    if (!db)
        return false;
    // The write lock, held by a writer from its first write until its change is there for every reader.
    if (sharedRead.db == db)
        endSharedRead();
    return Transaction(db, true).ok();
}

bool keyExists(qint32 hkey, const QString& path) {
    sqlite3* db = database();
    if (!db)
        return false;
    ReadScope scope(db);
    return scope.ok() && scope.key(hkey, path).has_value();
}

bool createKey(qint32 hkey, const QString& path) {
    endSharedRead();
    sqlite3* db = database();
    if (!db)
        return false;
    Transaction tx(db, true);
    return tx.ok() && makeKey(db, hkey, path) && tx.commit();
}

qint32 deleteKey(qint32 hkey, const QString& path, bool withSubkeys) {
    endSharedRead();
    sqlite3* db = database();
    if (!db)
        return ErrorIoFailed;
    Transaction tx(db, true);
    if (!tx.ok())
        return ErrorIoFailed;
    const std::optional<qint64> id = findKey(db, hkey, path);
    if (!id)
        return ErrorFileNotFound;
    if (segments(path).isEmpty())
        return ErrorAccessDenied;
    if (!withSubkeys) {
        Statement children(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        children.bind(1, *id);
        if (children.step() == SQLITE_ROW)
            return ErrorAccessDenied;
    }
    Statement dropValues(db, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                             "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                             "DELETE FROM vals WHERE key IN tree");
    Statement dropKeys(db, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                           "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
                           "DELETE FROM keys WHERE id IN tree");
    dropValues.bind(1, *id);
    dropKeys.bind(1, *id);
    if (!dropValues.run() || !dropKeys.run() || !tx.commit())
        return ErrorIoFailed;
    return ErrorSuccess;
}

qint32 deleteValue(qint32 hkey, const QString& path, const QString& name) {
    endSharedRead();
    sqlite3* db = database();
    if (!db)
        return ErrorIoFailed;
    Transaction tx(db, true);
    if (!tx.ok())
        return ErrorIoFailed;
    const std::optional<qint64> id = findKey(db, hkey, path);
    if (!id)
        return ErrorFileNotFound;
    Statement st(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    st.bind(1, *id).bind(2, name.toCaseFolded());
    if (!st.run())
        return ErrorIoFailed;
    if (sqlite3_changes(db) == 0)
        return ErrorFileNotFound;
    return tx.commit() ? ErrorSuccess : ErrorIoFailed;
}

namespace {

// Runs read(db, key id) in one read transaction when the key exists; nothing when it does not.
template <typename Result, typename Read>
std::optional<Result> readInKey(qint32 hkey, const QString& path, Read read) {
    sqlite3* db = database();
    if (!db)
        return std::nullopt;
    ReadScope scope(db);
    const std::optional<qint64> id = scope.ok() ? scope.key(hkey, path) : std::nullopt;
    if (!id)
        return std::nullopt;
    return read(db, *id);
}

} // namespace

std::optional<QStringList> subkeyNames(qint32 hkey, const QString& path) {
    return readInKey<QStringList>(hkey, path, [](sqlite3* db, qint64 id) {
        Statement st(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id");
        st.bind(1, id);
        return names(st);
    });
}

std::optional<QStringList> valueNames(qint32 hkey, const QString& path) {
    return readInKey<QStringList>(hkey, path, [](sqlite3* db, qint64 id) {
        Statement st(db, "SELECT name FROM vals WHERE key = ?1 ORDER BY seq");
        st.bind(1, id);
        return names(st);
    });
}

std::optional<QList<StoredValue>> values(qint32 hkey, const QString& path) {
    return readInKey<QList<StoredValue>>(hkey, path, [](sqlite3* db, qint64 id) {
        Statement st(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq");
        st.bind(1, id);
        QList<StoredValue> result;
        while (st.step() == SQLITE_ROW)
            result.append({st.text(0), qint32(st.integer(1)), st.blob(2)});
        return result;
    });
}

std::optional<StoredValue> readValue(qint32 hkey, const QString& path, const QString& name) {
    if (sqlite3* db = sharedRead.depth > 0 ? database() : nullptr) {
        ReadScope scope(db);
        const QHash<QString, StoredValue>* all = scope.ok() ? scope.values(hkey, path) : nullptr;
        const auto found =
            all ? all->constFind(name.toCaseFolded()) : QHash<QString, StoredValue>::const_iterator();
        if (!all || found == all->cend())
            return std::nullopt;
        return *found;
    }
    return readInKey<StoredValue>(hkey, path, [&name](sqlite3* db, qint64 id) -> std::optional<StoredValue> {
        Statement st(db, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
        st.bind(1, id).bind(2, name.toCaseFolded());
        if (st.step() != SQLITE_ROW)
            return std::nullopt;
        return StoredValue{st.text(0), qint32(st.integer(1)), st.blob(2)};
    });
}

bool writeValue(qint32 hkey, const QString& path, const QString& name, qint32 type, const QByteArray& data) {
    endSharedRead();
    sqlite3* db = database();
    if (!db)
        return false;
    Transaction tx(db, true);
    if (!tx.ok())
        return false;
    const std::optional<qint64> id = findKey(db, hkey, path);
    return id && upsertValue(db, *id, name, type, data) && tx.commit();
}

} // namespace common::registry
