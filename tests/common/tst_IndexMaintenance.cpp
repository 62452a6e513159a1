/*
 * Checks how the index of last entries is pruned: a callback is asked about the lines and those it
 * refuses are dropped. Each test writes an index file, or leaves it out, runs the prune and
 * compares the reported result with what is on disk. The inode number tells whether the file was
 * replaced or left alone.
 */
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "IndexMaintenance.h"
#include "LastEntry.h"

using namespace Qt::StringLiterals;

class tst_IndexMaintenance final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void dropsLinesUnderTheLock();
    void leavesTheFileAloneWhenAllAreKept();
    void missingIndexStaysMissing();

private:
    QString indexPath() const { return m_home->filePath(u"Data/Last"_s); }
    void writeIndex(const QStringList& lines);
    QStringList readIndex() const;
    ino_t inode() const;

    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_IndexMaintenance::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    // The folder exists but the index does not, so a test that wants one has to write it.
    QVERIFY(QDir(m_home->path()).mkpath(u"Data"_s));
}

void tst_IndexMaintenance::writeIndex(const QStringList& lines) {
    QFile file(indexPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(common::joinIndexLines(lines));
}

QStringList tst_IndexMaintenance::readIndex() const {
    QFile file(indexPath());
    return file.open(QIODevice::ReadOnly) ? common::splitIndexLines(file.readAll()) : QStringList();
}

// Gives 0 when the file cannot be examined.
ino_t tst_IndexMaintenance::inode() const {
    struct stat st {};
    return ::stat(QFile::encodeName(indexPath()).constData(), &st) == 0 ? st.st_ino : 0;
}

void tst_IndexMaintenance::dropsLinesUnderTheLock() {
    // The refused line occurs twice, to show that the callback is asked per line and not per
    // distinct text. Positions 1 and 3 go, so kept is {0, 2}, counted in the original list.
    const QStringList lines{u"1:\\Data\\Log\\2026\\12\\16\\"_s, u"9:\\Data\\Gone\\"_s, u"2:\\Data\\Saved\\"_s,
                            u"9:\\Data\\Gone\\"_s};
    writeIndex(lines);
    const ino_t before = inode();
    QStringList asked;
    bool lockedMeanwhile = true;
    const common::IndexPrune result = common::pruneLastIndex([&](const QString& line) {
        asked << line;
        // Another open file description of the index cannot take the lock while the prune runs.
        const int fd = ::open(QFile::encodeName(indexPath()).constData(), O_RDONLY | O_CLOEXEC);
        // flock treats separate opens as rivals even within one process, so this attempt fails
        // while the prune holds the lock. LOCK_NB makes it return at once; a blocking request
        // would hang the test. The flag stays true just as long as each call finds the file
        // locked.
        lockedMeanwhile = lockedMeanwhile && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        return !line.contains(u"Gone"_s);
    });
    QCOMPARE(asked, lines);
    QVERIFY(lockedMeanwhile);
    QCOMPARE(result.lines, lines);
    QCOMPARE(result.kept, QList<qsizetype>({0, 2}));
    QVERIFY(result.fileHoldsKept);
    QCOMPARE(readIndex(), QStringList({lines.at(0), lines.at(2)}));
    // Replaced through a new file, so a reader never sees it half written.
    QVERIFY(inode() != before);
    QCOMPARE(QDir(m_home->filePath(u"Data"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList({u"Last"_s}));
}

void tst_IndexMaintenance::leavesTheFileAloneWhenAllAreKept() {
    // Written without the CR LF the writers use: a rewrite would show.
    QFile file(indexPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A rewrite through joinIndexLines would end both lines with CR LF. The inode check catches a
    // replaced file and the byte comparison catches one rewritten in place.
    file.write("1:\\Data\\Saved\\\n2:\\Data\\Saved\\");
    file.close();
    const ino_t before = inode();
    const common::IndexPrune result = common::pruneLastIndex([](const QString&) { return true; });
    QCOMPARE(result.kept, QList<qsizetype>({0, 1}));
    QVERIFY(result.fileHoldsKept);
    QCOMPARE(inode(), before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "1:\\Data\\Saved\\\n2:\\Data\\Saved\\"_ba);
}

void tst_IndexMaintenance::missingIndexStaysMissing() {
    int asked = 0;
    const common::IndexPrune result = common::pruneLastIndex([&](const QString&) {
        ++asked;
        // Refusing would drop any line offered, so the count of 0 shows that a missing index is
        // not treated as one with an empty line.
        return false;
    });
    QCOMPARE(asked, 0);
    QVERIFY(result.lines.isEmpty());
    QVERIFY(!QFile::exists(indexPath()));
}

QTEST_GUILESS_MAIN(tst_IndexMaintenance)
#include "tst_IndexMaintenance.moc"
