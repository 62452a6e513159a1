/*
 * Checks the operations on record files and on the index "Last", which lists calls as lines of the
 * form number:folder key. Records have a fixed size and are numbered from 1, so removing one
 * changes the numbers after it and the index has to follow. Each test works on a new copy of the
 * fixture store, takes the bytes before the call, builds the expected bytes by hand and compares
 * the whole file. Where an operation takes a CallIdentity, the tests also pass that of another
 * call, which must be refused.
 */
#include <memory>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "FolderKey.h"
#include "ProgramFolder.h"
#include "RecentIndex.h"
#include "RecordFile.h"

using common::CallIdentity;
using common::CallRecord;
using namespace Qt::StringLiterals;
namespace RecordFile = common::RecordFile;
namespace RecentIndex = common::RecentIndex;

namespace {

// The keys are in the stored form, with a separator at both ends; path() turns them into file
// paths. The tests count on five records in this folder.
const QString Day16 = u"\\Data\\Log\\2026\\12\\16\\"_s;
const QString Day15 = u"\\Data\\Log\\2026\\12\\15\\"_s;
const QString Saved = u"\\Data\\Saved\\"_s;
const QString Work = u"\\Data\\Saved\\Work\\"_s;
const QString Recycle = u"\\Data\\Recycle\\"_s;
// Record n starts at byte (n - 1) * Size; record 3, for example, begins at 2 * Size.
constexpr int Size = CallRecord::RecordSize;

// The identity of a fixture record with other marks: what a grid row built before a mark holds.
CallIdentity identityOf(const QByteArray& record) {
    return CallIdentity::of(CallRecord::decode(record));
}

} // namespace

// The shared record file and index operations, byte by byte on the fixture store.
class RecordFileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_folder.reset(); }

    void appendWritesAfterTheLastWholeRecord_data();
    void appendWritesAfterTheLastWholeRecord();
    void appendListsTheRecordFirst();
    void addKeepsTheHeadOfALongIndex_data();
    void addKeepsTheHeadOfALongIndex();
    void setMarkChangesOneByte_data();
    void setMarkChangesOneByte();
    void putOverwritesOnlyTheSameCall();
    void removeMovesLaterRecordsDown_data();
    void removeMovesLaterRecordsDown();
    void removeKeepsTheIndexInStep_data();
    void removeKeepsTheIndexInStep();
    void removeManyTakesTheChosenAtOnce_data();
    void removeManyTakesTheChosenAtOnce();
    void removeFileDropsItsIndexEntries();
    void resolveAndPruneDropsDeadEntries();
    void resolveAndPruneLeavesAGoodIndexAlone();
    void resolveAndPruneDropsOnlyWhatNamesNothing_data();
    void resolveAndPruneDropsOnlyWhatNamesNothing();
    void removeEntriesKeepsTheIndexOrder();

private:
    // For the key "\Data\Log\" and the file "Data" this gives "Data/Log/Data" below the root: the
    // separators are turned and the first one dropped to make the path relative. An empty file
    // name gives the folder itself.
    QString path(const QString& key, const QString& file = u"Data"_s) const {
        QString rel = key + file;
        rel.replace(u'\\', u'/');
        return m_folder->path(rel.mid(1));
    }
    // A file that cannot be opened gives the same empty result as an empty file, so tests that
    // care about the difference ask QFile::exists() as well.
    QByteArray bytes(const QString& key, const QString& file = u"Data"_s) const {
        QFile f(path(key, file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed check in here leaves this helper but not the calling test, which runs on; the
    // failure is still recorded.
    void write(const QString& key, const QString& file, const QByteArray& content) const {
        QFile f(path(key, file));
        // Truncating matters when the new content is shorter than the old, as the end of the old
        // file would otherwise remain.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }
    QStringList index() const { return common::splitIndexLines(bytes(u"\\Data\\"_s, u"Last"_s)); }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

// Runs before every data row too, so each row starts from the untouched fixture and may change it
// freely.
void RecordFileTest::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    QVERIFY(m_folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA "/store")));
}

void RecordFileTest::appendWritesAfterTheLastWholeRecord_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("tail"); // written after the folder's records first
    QTest::addColumn<int>("expected");
    QTest::newRow("after five records") << Day16 << QByteArray() << 6;
    // The 300 bytes are less than one record, so they don't count: the new record is number 6 and
    // starts where the tail started.
    QTest::newRow("over a torn tail") << Day16 << QByteArray(300, 'x') << 6;
    QTest::newRow("new record file") << Recycle << QByteArray() << 1;
}

void RecordFileTest::appendWritesAfterTheLastWholeRecord() {
    QFETCH(QString, key);
    QFETCH(QByteArray, tail);
    QFETCH(int, expected);
    // Read before the tail is written, so the expected content below holds no trace of the tail.
    const QByteArray before = bytes(key);
    // Called without a cap, append() leaves the index alone; the comparison after the call relies
    // on this copy.
    const QByteArray lastBefore = bytes(u"\\Data\\"_s, u"Last"_s);
    if (!tail.isEmpty())
        write(key, u"Data"_s, before + tail);
    const QByteArray record = bytes(Day15).first(Size);
    QCOMPARE(RecordFile::append(record, key), expected);
    QCOMPARE(bytes(key), before + record);
    QCOMPARE(bytes(u"\\Data\\"_s, u"Last"_s), lastBefore); // not listed
    QCOMPARE(RecordFile::read(key, expected)->bytes, record);
}

void RecordFileTest::appendListsTheRecordFirst() {
    const QStringList before = index();
    // Saved holds two records, so the new one is number 3. The last argument is the cap of the
    // index: of the fixture's seven lines, the first two stay behind the new one.
    QCOMPARE(RecordFile::append(bytes(Day15).first(Size), Saved, 3), 3);
    QCOMPARE(index(), QStringList({u"3:"_s + Saved, before.at(0), before.at(1)}));
    // A folder that is gone gets nothing, and the index stays.
    QCOMPARE(RecordFile::append(bytes(Day15).first(Size), u"\\Data\\Gone\\"_s, 30), 0);
    // Even with room for 30 lines, the failed append must list nothing.
    QCOMPARE(index().size(), 3);
    QVERIFY(!QFile::exists(path(u"\\Data\\Gone\\"_s)));
}

void RecordFileTest::addKeepsTheHeadOfALongIndex_data() {
    // The whole old index as raw bytes, so that the rows can vary its length and its line ends.
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("cap");
    const auto lines = [](int count, const char* end) {
        QByteArray text;
        for (int i = 1; i <= count; ++i)
            text += QByteArray::number(i) + ":\\Data\\Log\\2026\\12\\16\\" + end;
        return text;
    };
    QTest::newRow("5,000 lines, cap 30") << lines(5000, "\r\n") << 30;
    // The cut falls in the second block the index is read in.
    QTest::newRow("lone LF, cap 250") << lines(2000, "\n") << 250;
    // All 41 old lines fit below the cap. The last one has no line end and must still come out as
    // a line of its own.
    QTest::newRow("fewer lines than the cap, no last CR LF") << lines(40, "\r\n") + "41:\\Data\\" << 100;
    // The smallest cap here that keeps an old line: the new entry and the first of the 3,000.
    QTest::newRow("cap 2") << lines(3000, "\r\n") << 2;
}

// Only the lines the cap keeps are read, and they come out as a whole read would give them.
void RecordFileTest::addKeepsTheHeadOfALongIndex() {
    QFETCH(QByteArray, old);
    QFETCH(int, cap);
    write(u"\\Data\\"_s, u"Last"_s, old);
    RecentIndex::add({7, Saved}, cap);
    // The new entry counts towards the cap, so with a cap of 30 there is room for 29 old lines. No
    // old line names Saved, so the new entry repeats none of them.
    const QStringList expected = QStringList{u"7:"_s + Saved} + common::splitIndexLines(old).mid(0, cap - 1);
    QCOMPARE(index(), expected);
    // Compared as bytes as well, since splitting hides the line ends: an index with lone LF must
    // come out with the ends that joinIndexLines() writes.
    QCOMPARE(bytes(u"\\Data\\"_s, u"Last"_s), common::joinIndexLines(expected));
}

void RecordFileTest::setMarkChangesOneByte_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("sameCall"); // the identity given is the record's own
    // The offset is counted from the start of the file: (number - 1) * Size plus the offset of the
    // field within the record.
    QTest::addColumn<int>("changedAt"); // -1: refused, nothing changes
    QTest::addColumn<char>("byte");
    const int read = CallRecord::fieldOffset(CallRecord::ReadMarkField);
    const int flag = CallRecord::fieldOffset(CallRecord::FlagMarkField);
    QTest::newRow("read mark of record 3")
        << 3 << int(CallRecord::ReadMarkField) << u"0"_s << true << 2 * Size + read << '0';
    QTest::newRow("flag of a NUL flag")
        << 1 << int(CallRecord::FlagMarkField) << u"1"_s << true << flag << '1';
    // The mark takes one byte. Of "10" the '1' is written, and the '0' must not spill into the
    // byte that follows.
    QTest::newRow("first character only")
        << 5 << int(CallRecord::FlagMarkField) << u"10"_s << true << 4 * Size + flag << '1';
    QTest::newRow("empty mark is a blank")
        << 2 << int(CallRecord::ReadMarkField) << QString() << true << Size + read << ' ';
    QTest::newRow("number 0") << 0 << int(CallRecord::ReadMarkField) << u"1"_s << true << -1 << '\0';
    QTest::newRow("past the end") << 6 << int(CallRecord::ReadMarkField) << u"1"_s << true << -1 << '\0';
    QTest::newRow("negative") << -1 << int(CallRecord::ReadMarkField) << u"1"_s << true << -1 << '\0';
    // The number is valid but the identity is that of record 3, so the write is refused. This is
    // what protects a call when records have moved since the caller read them.
    QTest::newRow("another call") << 2 << int(CallRecord::ReadMarkField) << u"0"_s << false << -1 << '\0';
    // The identity matches here; the refusal comes from the field, which is not one of the marks.
    QTest::newRow("not a mark") << 2 << int(CallRecord::CallTypeField) << u"0"_s << true << -1 << '\0';
}

void RecordFileTest::setMarkChangesOneByte() {
    QFETCH(int, number);
    QFETCH(int, field);
    QFETCH(QString, mark);
    QFETCH(bool, sameCall);
    QFETCH(int, changedAt);
    QFETCH(char, byte);
    const QByteArray before = bytes(Day16);
    // The row was built before the line service marked the call read: its marks differ, its call not.
    const int own = std::clamp(number, 1, 5);
    QByteArray rowRecord = before.mid((own - 1) * Size, Size);
    rowRecord[CallRecord::fieldOffset(CallRecord::ReadMarkField)] = '0';
    // own % 5 * Size is the start of the record after `own`: for 2 it is record 3, and for 5 it
    // wraps round to record 1.
    const CallIdentity expected = identityOf(sameCall ? rowRecord : before.mid(own % 5 * Size, Size));

    const bool changed = RecordFile::setMark(Day16, number, CallRecord::Field(field), mark, expected);
    QCOMPARE(changed, changedAt >= 0);
    // Built from the old content, so the comparison covers every other byte of the file, not just
    // the mark.
    QByteArray after = before;
    if (changedAt >= 0)
        after[changedAt] = byte;
    QCOMPARE(bytes(Day16), after);
}

void RecordFileTest::putOverwritesOnlyTheSameCall() {
    const QByteArray before = bytes(Day16);
    CallRecord record = CallRecord::decode(before.mid(Size, Size));
    // The identity passed below is taken after this change and must still match the stored call:
    // editing a note doesn't make it another call.
    record.Note = u"Called back\r\nall fine"_s;
    QVERIFY(RecordFile::put(record.encode(), Day16, 2, CallIdentity::of(record)));
    // Record 2 is replaced in place; record 1 before it and records 3 to 5 after it keep their
    // bytes and positions.
    QCOMPARE(bytes(Day16), before.first(Size) + record.encode() + before.sliced(2 * Size));

    const QByteArray now = bytes(Day16);
    QVERIFY(!RecordFile::put(record.encode(), Day16, 3, CallIdentity::of(record))); // another call there
    // With no identity to compare, the number still has to name an existing record. One past the
    // end is refused, so put() never serves as an append.
    QVERIFY(!RecordFile::put(record.encode(), Day16, 6, std::nullopt));
    QVERIFY(!RecordFile::put(record.encode(), Day16, 0, std::nullopt));
    QCOMPARE(bytes(Day16), now);
}

void RecordFileTest::removeMovesLaterRecordsDown_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("records");
    QTest::newRow("record 2 of 5") << Day16 << 2 << 5;
    QTest::newRow("first") << Day16 << 1 << 5;
    QTest::newRow("last") << Day16 << 5 << 5;
    // Removing this one leaves a file of no bytes, which must stay in place.
    QTest::newRow("the only record") << Work << 1 << 1;
}

void RecordFileTest::removeMovesLaterRecordsDown() {
    QFETCH(QString, key);
    QFETCH(int, number);
    QFETCH(int, records);
    const QByteArray before = bytes(key);
    QCOMPARE(before.size(), records * Size);
    QVERIFY(RecordFile::remove(key, number, identityOf(before.mid((number - 1) * Size, Size))));
    QByteArray expected = before;
    // Removing number 2 cuts the bytes from Size up to 2 * Size, so the old record 3 becomes
    // record 2.
    expected.remove((number - 1) * Size, Size);
    QCOMPARE(bytes(key), expected);
    QVERIFY(QFile::exists(path(key))); // an emptied record file stays
    QCOMPARE(RecordFile::dataSize(key), qint64(expected.size()));
    // A working file with a dot name would be left in the record's folder if the removal didn't
    // tidy up after itself. The empty file name makes path() give that folder.
    QVERIFY(QDir(path(key, QString())).entryList({u".*"_s}, QDir::Files | QDir::Hidden).isEmpty());
}

void RecordFileTest::removeKeepsTheIndexInStep_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("expected");
    const QString day = Day16;
    // The fixture's index: 5, 1, 9 (dead) of the day, 1 of Saved, 0002 of the 15th, 1 of the day, gone.
    QTest::newRow("record 2") << 2 << QStringList{u"4:"_s + day,        u"1:"_s + day,      u"8:"_s + day,
                                                  u"1:"_s + Saved,      u"0002:"_s + Day15, u"1:"_s + day,
                                                  u"1:\\Data\\Gone\\"_s};
    // Both lines for record 1 go, not just the first, because neither has a call to name any more.
    QTest::newRow("record 1, listed twice") << 1
                                            << QStringList{u"4:"_s + day, u"8:"_s + day, u"1:"_s + Saved,
                                                           u"0002:"_s + Day15, u"1:\\Data\\Gone\\"_s};
    // The line for 5 goes. The dead 9 still becomes 8, since its number lies above the removed
    // one.
    QTest::newRow("record 5") << 5 << QStringList{u"1:"_s + day,      u"8:"_s + day, u"1:"_s + Saved,
                                                  u"0002:"_s + Day15, u"1:"_s + day, u"1:\\Data\\Gone\\"_s};
}

void RecordFileTest::removeKeepsTheIndexInStep() {
    QFETCH(int, number);
    QFETCH(QStringList, expected);
    const QByteArray before = bytes(Day16);
    // A key spelt in another case names the same folder.
    QVERIFY(RecordFile::remove(u"\\data\\LOG\\2026\\12\\16\\"_s, number,
                               identityOf(before.mid((number - 1) * Size, Size))));
    QCOMPARE(index(), expected);
}

void RecordFileTest::removeManyTakesTheChosenAtOnce_data() {
    QTest::addColumn<QList<int>>("chosen");
    // For these numbers the test passes the identity of a different call, so they must be skipped
    // while the rest are removed.
    QTest::addColumn<QList<int>>("stale"); // chosen, but no longer the call the caller saw
    QTest::addColumn<QByteArray>("tail");
    // The numbers really taken, in ascending order and without repeats, whatever the order of
    // `chosen`.
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QStringList>("expected");
    const QString day = Day16;
    const QString gone = u"1:\\Data\\Gone\\"_s;
    // The fixture's index: 5, 1, 9 (dead) of the day, 1 of Saved, 0002 of the 15th, 1 of the day, gone.
    QTest::newRow("two apart") << QList<int>{4, 2} << QList<int>{} << QByteArray() << QList<int>{2, 4}
                               << QStringList{
                                      u"3:"_s + day,      u"1:"_s + day, u"7:"_s + day, u"1:"_s + Saved,
                                      u"0002:"_s + Day15, u"1:"_s + day, gone};
    // Record 3 is kept, so two records go, not three, and the dead 9 becomes 7.
    QTest::newRow("first and last, one stale")
        << QList<int>{1, 3, 5} << QList<int>{3} << QByteArray() << QList<int>{1, 5}
        << QStringList{u"7:"_s + day, u"1:"_s + Saved, u"0002:"_s + Day15, gone};
    // The 3 given twice counts once. Five records go, so the dead 9 becomes 4; counting six would
    // give 3.
    QTest::newRow("every one, one twice")
        << QList<int>{5, 3, 1, 2, 4, 3} << QList<int>{} << QByteArray() << QList<int>{1, 2, 3, 4, 5}
        << QStringList{u"4:"_s + day, u"1:"_s + Saved, u"0002:"_s + Day15, gone};
    QTest::newRow("the last two over a torn tail")
        << QList<int>{4, 5} << QList<int>{} << QByteArray(300, 'x') << QList<int>{4, 5}
        << QStringList{u"1:"_s + day,      u"7:"_s + day, u"1:"_s + Saved,
                       u"0002:"_s + Day15, u"1:"_s + day, gone};
    // Number 2 is stale and 7 is past the end. The answer is an empty list and the index keeps all
    // its lines.
    QTest::newRow("nothing left to take")
        << QList<int>{2, 7} << QList<int>{2} << QByteArray() << QList<int>{}
        << QStringList{u"5:"_s + day,      u"1:"_s + day, u"9:"_s + day, u"1:"_s + Saved,
                       u"0002:"_s + Day15, u"1:"_s + day, gone};
}

void RecordFileTest::removeManyTakesTheChosenAtOnce() {
    QFETCH(QList<int>, chosen);
    QFETCH(QList<int>, stale);
    QFETCH(QByteArray, tail);
    QFETCH(QList<int>, removed);
    QFETCH(QStringList, expected);
    const QByteArray before = bytes(Day16);
    if (!tail.isEmpty())
        write(Day16, u"Data"_s, before + tail);
    QList<RecordFile::Removal> removals;
    for (const int n : chosen) {
        // A stale number gets the first record of the 15th. For 7, mid() starts past the end and
        // gives an empty array, so the identity is made from no bytes.
        const QByteArray record =
            stale.contains(n) ? bytes(Day15).first(Size) : before.mid((n - 1) * Size, Size);
        removals.append({n, identityOf(record)});
    }
    // Numbers in the list mean positions before the call. Removing them one by one in the given
    // order would shift the later ones.
    QCOMPARE(RecordFile::removeMany(u"\\data\\LOG\\2026\\12\\16\\"_s, removals), removed);
    QByteArray kept;
    for (int n = 1; n <= 5; ++n) {
        if (!removed.contains(n))
            kept += before.mid((n - 1) * Size, Size);
    }
    // The torn tail is no record and is not dropped either: it moves down behind the records that
    // stay.
    QCOMPARE(bytes(Day16), kept + tail);
    QCOMPARE(index(), expected);
    QVERIFY(QDir(path(Day16, QString())).entryList({u".*"_s}, QDir::Files | QDir::Hidden).isEmpty());
    // No value means the folder's records could not be worked on, which differs from the empty
    // list given when nothing matched.
    QCOMPARE(RecordFile::removeMany(u"\\Data\\Missing\\"_s, removals), std::nullopt);
}

void RecordFileTest::removeFileDropsItsIndexEntries() {
    // All four lines of the day go, the dead 9 among them. The line for the missing folder "Gone"
    // stays, as this call doesn't clear up after other folders.
    QVERIFY(RecordFile::removeFile(Day16));
    QVERIFY(!QFile::exists(path(Day16)));
    QCOMPARE(index(), QStringList({u"1:"_s + Saved, u"0002:"_s + Day15, u"1:\\Data\\Gone\\"_s}));
    // The second call finds no file and has to report that.
    QVERIFY(!RecordFile::removeFile(Day16));
}

void RecordFileTest::resolveAndPruneDropsDeadEntries() {
    write(u"\\Data\\"_s, u"Last"_s, bytes(u"\\Data\\"_s, u"Last"_s) + "garbage\r\n");
    const QStringList before = index();
    RecentIndex::PruneReport report;
    // Set to false first, so the check below proves that the call itself set it to true.
    report.inStep = false;
    const QList<RecentIndex::Resolved> resolved = RecentIndex::resolveAndPrune(&report);
    QCOMPARE(report.linesRead, before.size());
    QVERIFY(report.inStep);
    const QStringList alive{u"5:"_s + Day16, u"1:"_s + Day16, u"1:"_s + Saved, u"2:"_s + Day15,
                            u"1:"_s + Day16};
    QStringList entries;
    for (const RecentIndex::Resolved& r : resolved) {
        entries.append(r.entry.format());
        // The record returned has to be the one the entry's number points at, read whole.
        QCOMPARE(r.stored.bytes, bytes(r.entry.folderKey).mid((r.entry.record - 1) * Size, Size));
    }
    QCOMPARE(entries, alive);
    QCOMPARE(index(), alive); // leading zeros go when the index is written again
    // Each entry knows the line it was read from, past the lines dropped before it.
    for (const RecentIndex::Resolved& r : resolved)
        QVERIFY(common::LastEntry::parse(before.at(r.line)) == r.entry);
    QVERIFY(resolved.last().line >= resolved.size());
}

void RecordFileTest::resolveAndPruneLeavesAGoodIndexAlone() {
    // Both entries name real records. The leading zeros would be lost if the index were written
    // again, so the bytes show whether it was left alone.
    const QByteArray good = "0002:\\Data\\Log\\2026\\12\\15\\\r\n3:\\Data\\Log\\2026\\12\\16\\\r\n";
    write(u"\\Data\\"_s, u"Last"_s, good);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(m_folder->path(u"Data/Last"_s)).constData(), &before), 0);
    RecentIndex::PruneReport report;
    const QList<RecentIndex::Resolved> resolved = RecentIndex::resolveAndPrune(&report);
    QCOMPARE(resolved.size(), 2);
    QCOMPARE(resolved.at(1).line, 1);
    QCOMPARE(report.linesRead, 2);
    QVERIFY(report.inStep);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(m_folder->path(u"Data/Last"_s)).constData(), &after), 0);
    // Replacing the file by a new one would normally change its inode, even with equal content.
    // The same inode and the same bytes together show that nothing was written.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(bytes(u"\\Data\\"_s, u"Last"_s), good);
}

void RecordFileTest::resolveAndPruneDropsOnlyWhatNamesNothing_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("stays");
    // A failure to read doesn't prove that the call is gone, so the entry stays listed although it
    // can't be resolved.
    QTest::newRow("record file out of reach") << u"1:\\Data\\Saved\\Odd\\"_s << true;
    // The record exists but has no date. Existing is enough to keep the line, not enough to
    // resolve it.
    QTest::newRow("record that is no valid call") << u"1:"_s + Recycle << true;
    QTest::newRow("no such folder") << u"1:\\Data\\Gone\\"_s << false;
    QTest::newRow("folder without a record file") << u"1:\\Data\\Saved\\Empty\\"_s << false;
    // The day has five records, so 6 is the first number that names nothing.
    QTest::newRow("past the file's end") << u"6:"_s + Day16 << false;
    QTest::newRow("record 0") << u"0:"_s + Day16 << false;
    QTest::newRow("no entry") << u"garbage"_s << false;
    QTest::newRow("a key that leaves the store") << u"1:\\Data\\..\\"_s << false;
}

void RecordFileTest::resolveAndPruneDropsOnlyWhatNamesNothing() {
    QFETCH(QString, line);
    QFETCH(bool, stays);
    // A record file that cannot be read: the folder's "Data" is a folder.
    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Saved/Odd/Data"_s));
    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Saved/Empty"_s));
    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Recycle"_s));
    write(Recycle, u"Data"_s, CallRecord().encode()); // no date
    // The entry to judge first, then one that resolves; a dead one after them makes the index be
    // written again either way.
    write(u"\\Data\\"_s, u"Last"_s, (line + u"\r\n5:"_s + Day16 + u"\r\n9:"_s + Day16 + u"\r\n"_s).toUtf8());
    RecentIndex::PruneReport report;
    const QList<RecentIndex::Resolved> resolved = RecentIndex::resolveAndPrune(&report);
    QVERIFY(report.inStep);
    // In every row the middle line is the one that resolves: the first is unreadable, invalid or
    // dead, and 9 is past the end.
    QCOMPARE(resolved.size(), 1);
    QCOMPARE(resolved.first().line, 1);
    // `line` is the place in the index as read, `lineAfter` the place in the index as written. The
    // entry moves from 1 to 0 if the line before it was dropped.
    QCOMPARE(resolved.first().lineAfter, stays ? 1 : 0);
    QCOMPARE(index(), stays ? QStringList({line, u"5:"_s + Day16}) : QStringList({u"5:"_s + Day16}));
}

void RecordFileTest::removeEntriesKeepsTheIndexOrder() {
    RecentIndex::add({2, Saved}, 30); // what the other program listed since the view was filled
    // One given entry takes one line: of the two lines for record 1 of the day, the first goes and
    // the later one stays. "\DATA\saved\" matches Saved in spite of its case, and 7 matches no
    // line. The records themselves remain, so 5 and 9 keep their numbers.
    RecentIndex::removeEntries({{1, Day16}, {1, u"\\DATA\\saved\\"_s}, {7, Day16}});
    QCOMPARE(index(), QStringList({u"2:"_s + Saved, u"5:"_s + Day16, u"9:"_s + Day16, u"0002:"_s + Day15,
                                   u"1:"_s + Day16, u"1:\\Data\\Gone\\"_s}));
}

QTEST_GUILESS_MAIN(RecordFileTest)
#include "tst_RecordFile.moc"
