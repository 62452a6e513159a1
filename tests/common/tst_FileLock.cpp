/*
 * Exercises the locked-file and atomic-replace helpers against real files in a fresh temporary
 * folder per test. The executable plays two parts: run plainly it is the test program, and started
 * again with a child switch it becomes a second process that competes for the same file. Parent
 * and child share just the path from the command line and report through the exit code and the
 * file contents. Cross-process tests therefore follow one order: start the children, let them
 * finish, then read the file back.
 */
#include <cstdio>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "CallRecord.h"
#include "FileLock.h"

using common::LockedFile;
using namespace Qt::StringLiterals;

namespace {

constexpr int RecordsPerWriter = 200;

// Pads "A:7;" with dots to a full record, so the parent can rebuild the expected bytes from the id
// alone. The check in twoProcessesAppendWholeRecords takes one byte for the tag, so tags have to
// stay one character long.
QByteArray recordOf(const QByteArray& tag, int n) {
    QByteArray bytes = tag + ':' + QByteArray::number(n) + ';';
    return bytes.leftJustified(common::CallRecord::RecordSize, '.', true);
}

// Child: appends records as a read-modify-write in two halves, so writers that did not exclude each
// other would overwrite or interleave.
int appendChild(const QString& path, const QByteArray& tag) {
    for (int i = 0; i < RecordsPerWriter; ++i) {
        // Declared inside the loop so that the lock is given up after each record and the other
        // writer gets its turn.
        LockedFile file;
        if (!file.open(path, LockedFile::Mode::Create))
            return 2;
        // Record numbers start at 1: with three whole records in the file the next is number 4,
        // which begins where the third ends. The size has to be read after the lock is held, or
        // both writers could compute the same offset.
        const qint64 end = common::recordOffset(int(common::wholeRecordCount(file.size())) + 1);
        const QByteArray record = recordOf(tag, i);
        if (!file.writeAt(end, record.first(200)) || !file.writeAt(end + 200, record.sliced(200)))
            return 3;
    }
    return 0;
}

// Child: waits for the lock, then appends one line.
int waitAppendChild(const QString& path, const QByteArray& text) {
    LockedFile file;
    if (!file.open(path, LockedFile::Mode::Create))
        return 2;
    return file.append(text) ? 0 : 3;
}

// Looks for the process among the waiters in /proc/locks, where a blocked request is marked with
// "->" and flock locks are listed as FLOCK. The blanks around the pid keep 123 from matching 1234.
// An unreadable list counts as not blocked.
bool blockedOnLock(qint64 pid) {
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = ' ' + QByteArray::number(pid) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n')) {
        if (line.contains("->") && line.contains("FLOCK") && line.contains(needle))
            return true;
    }
    return false;
}

// Reads by path without taking a lock, so it can look at a file that is still held. The
// "<missing>" text keeps a file that cannot be opened apart from an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestFileLock final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void openExistingDoesNotCreate();
    void readWriteThroughDescriptor();
    void twoProcessesAppendWholeRecords();
    void waiterFollowsReplacedFile_data();
    void waiterFollowsReplacedFile();
    void atomicRewriteKeepsModeAndLeavesNoTemporary();
    void renameNoReplace();
    void createNewFileKeepsAnExistingOne();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString filePath() const { return m_dir->filePath(u"Data"_s); }
};

// Qt Test calls this before each test function and each data row, so no row sees files of another.
// Assigning the new folder destroys the previous one, which removes its contents.
void TestFileLock::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
}

void TestFileLock::openExistingDoesNotCreate() {
    LockedFile file;
    QVERIFY(!file.open(filePath(), LockedFile::Mode::OpenExisting));
    QVERIFY(!file.isOpen());
    QVERIFY(!QFile::exists(filePath()));
    // Calls on a file that is not open report failure through their results: -1 for the size, no
    // value for reads and appends.
    QCOMPARE(file.size(), qint64(-1));
    QVERIFY(!file.readAll().has_value());
    QVERIFY(!file.append("x").has_value());
    // Create makes the file but not the folder it belongs in.
    QVERIFY(!file.open(m_dir->filePath(u"missing/Data"_s), LockedFile::Mode::Create));
}

void TestFileLock::readWriteThroughDescriptor() {
    LockedFile file;
    QVERIFY(file.open(filePath(), LockedFile::Mode::Create));
    QCOMPARE(file.size(), qint64(0));
    QCOMPARE(file.append("hello"), std::optional<qint64>(0));
    // append returns the offset at which the text begins, here 5, right after "hello".
    QCOMPARE(file.append(" world"), std::optional<qint64>(5));
    QVERIFY(file.writeAt(0, "J"));
    QCOMPARE(file.readAll(), std::optional<QByteArray>("Jello world"));
    // A read is cut at the end of the file: of the 11 bytes, 5 remain from offset 6. Starting
    // beyond the end gives an empty value, which is distinct from the missing value of a failed
    // read.
    QCOMPARE(file.readAt(6, 100), std::optional<QByteArray>("world"));
    QCOMPARE(file.readAt(20, 5), std::optional<QByteArray>(QByteArray()));
    QVERIFY(file.truncate(5));
    QVERIFY(file.sync());
    QCOMPARE(file.size(), qint64(5));
    QVERIFY(!file.writeAt(-1, "x"));

    LockedFile moved = std::move(file);
    // The move hands over the open file, so closing falls to the new object alone.
    QVERIFY(!file.isOpen());
    QVERIFY(moved.isOpen());
    QCOMPARE(moved.path(), filePath());
    moved.close();
    QCOMPARE(readFile(filePath()), QByteArray("Jello"));
}

void TestFileLock::twoProcessesAppendWholeRecords() {
    QProcess first;
    QProcess second;
    first.start(QCoreApplication::applicationFilePath(), {u"--append-child"_s, filePath(), u"A"_s});
    second.start(QCoreApplication::applicationFilePath(), {u"--append-child"_s, filePath(), u"B"_s});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    const QByteArray bytes = readFile(filePath());
    QCOMPARE(bytes.size(), 2 * RecordsPerWriter * common::CallRecord::RecordSize);
    QSet<QByteArray> seen;
    for (qsizetype offset = 0; offset < bytes.size(); offset += common::CallRecord::RecordSize) {
        const QByteArray record = bytes.mid(offset, common::CallRecord::RecordSize);
        const QByteArray id = record.left(record.indexOf(';'));
        // The id, such as "A:17", gives the tag at position 0 and the number from position 2.
        // Rebuilding the record from it reveals a half that came from elsewhere.
        QVERIFY2(record == recordOf(id.left(1), id.mid(2).toInt()), record.constData());
        seen.insert(id);
    }
    // Size and distinct ids together show that nothing was lost or written twice: 2 * 200 = 400
    // records with 400 different ids.
    QCOMPARE(seen.size(), 2 * RecordsPerWriter);
}

void TestFileLock::waiterFollowsReplacedFile_data() {
    QTest::addColumn<bool>("keepLock");
    QTest::newRow("replaceContents keeps the lock") << true;
    QTest::newRow("atomicRewrite then close") << false;
}

// Replaces the file while another process waits for its lock. The lock belongs to the old file,
// not to its name, so a waiter that simply went on after waking would append to a file the path no
// longer names.
void TestFileLock::waiterFollowsReplacedFile() {
    QFETCH(bool, keepLock);
    if (!QFile::exists(u"/proc/locks"_s))
        QSKIP("no /proc/locks to see the waiter");

    LockedFile holder;
    QVERIFY(holder.open(filePath(), LockedFile::Mode::Create));
    QVERIFY(holder.append("old\r\n"));

    QProcess waiter;
    waiter.start(QCoreApplication::applicationFilePath(),
                 {u"--wait-append-child"_s, filePath(), u"child\r\n"_s});
    QVERIFY(waiter.waitForStarted());
    // The replacement has to come after the waiter is seen blocked. Otherwise it might open the
    // new file straight away and the case under test would not occur.
    QTRY_VERIFY_WITH_TIMEOUT(blockedOnLock(waiter.processId()), 10000);

    if (keepLock) {
        QVERIFY(holder.replaceContents("new\r\n"));
        // The waiter wakes on the old file, finds it replaced and has to wait for us on the new one.
        QVERIFY(holder.append("more\r\n"));
        // The child's line is not there yet, because the holder has the lock on the new file too.
        QCOMPARE(readFile(filePath()), QByteArray("new\r\nmore\r\n"));
    } else {
        QVERIFY(common::atomicRewrite(filePath(), "new\r\n"));
        QVERIFY(holder.append("lost\r\n")); // goes to the replaced file, as documented
    }
    // Lets the waiter go on. Its line must land in the file the path names now, and "lost" must
    // not show up there.
    holder.close();

    QVERIFY(waiter.waitForFinished(10000));
    QCOMPARE(waiter.exitCode(), 0);
    QCOMPARE(readFile(filePath()),
             keepLock ? QByteArray("new\r\nmore\r\nchild\r\n") : QByteArray("new\r\nchild\r\n"));
}

void TestFileLock::atomicRewriteKeepsModeAndLeavesNoTemporary() {
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    // 0640 differs from the 0600 of a usual temporary file and from the 0644 a umask of 022 gives,
    // so the mode must have been carried over. Going from ten bytes to three would also show any
    // old tail.
    QVERIFY(::chmod(QFile::encodeName(filePath()).constData(), 0640) == 0);

    QVERIFY(common::atomicRewrite(filePath(), "abc"));
    QCOMPARE(readFile(filePath()), QByteArray("abc"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(filePath()).constData(), &st) == 0);
    // The mask drops the file type bits, which stat returns in the same field.
    QCOMPARE(int(st.st_mode & 07777), 0640);
    // Hidden is included because a temporary file may have a name that starts with a dot.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Data"_s});

    // A folder that is not there: nothing written, nothing reported as done.
    QVERIFY(!common::atomicRewrite(m_dir->filePath(u"missing/Data"_s), "abc"));
}

void TestFileLock::renameNoReplace() {
    const QString from = m_dir->filePath(u"a.wav"_s);
    const QString to = m_dir->filePath(u"b.wav"_s);
    for (const auto& [path, text] : {std::pair{from, "A"}, std::pair{to, "B"}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // With the target present the rename must fail and leave both files as they were. Once the
    // target is removed, the same call has to succeed.
    QVERIFY(!common::renameNoReplace(from, to));
    QCOMPARE(readFile(from), QByteArray("A"));
    QCOMPARE(readFile(to), QByteArray("B"));
    QVERIFY(QFile::remove(to));
    QVERIFY(common::renameNoReplace(from, to));
    QVERIFY(!QFile::exists(from));
    QCOMPARE(readFile(to), QByteArray("A"));
}

void TestFileLock::createNewFileKeepsAnExistingOne() {
    QVERIFY(common::createNewFile(filePath(), "new"));
    QCOMPARE(readFile(filePath()), QByteArray("new"));
    QVERIFY(!common::createNewFile(filePath(), "other"));
    QCOMPARE(readFile(filePath()), QByteArray("new"));
    // Neither left a temporary file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Data"_s});
    QVERIFY(!common::createNewFile(m_dir->filePath(u"missing/Data"_s), "new"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child switches are handled before Qt Test sees the arguments, since it would reject them
    // as unknown options. Four arguments are the program, the switch, the path and the tag or
    // text.
    if (args.size() == 4 && args.at(1) == u"--append-child")
        return appendChild(args.at(2), args.at(3).toUtf8());
    if (args.size() == 4 && args.at(1) == u"--wait-append-child")
        return waitAppendChild(args.at(2), args.at(3).toUtf8());
    TestFileLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileLock.moc"
