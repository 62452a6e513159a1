/*
 * Tests the call log on real files: fixed-size records in a folder's Data file, and the index
 * Data\Last, whose lines pair a record number with a folder key, newest first. Before a test
 * function runs, init points VELLUMOR_HOME at a new temporary directory, so the paths the helpers
 * resolve lead there. The tests write raw bytes or index lines, call the functions of
 * svc::mdlCalls, then compare the returned values and the bytes on disk. Reading the files back
 * directly is what shows that a refused or out-of-range call changed nothing.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "AppPaths.h"
#include "Calls.h"
#include "ContactBook.h"
#include "FolderKey.h"
#include "LastEntry.h"

using common::CallRecord;
namespace calls = svc::mdlCalls;

namespace {

// Both keys end in a backslash, so appending "Data" names the record file itself. The day key
// matches record()'s default date, 5/17/2007, from which getLastCall expects the wave file's
// folder to be derived.
const QString DayKey = QStringLiteral("\\Data\\Log\\2007\\05\\17\\");
const QString SavedKey = QStringLiteral("\\Data\\Saved\\");

// The defaults give an unread voice message (type 2, mark 0). The mark is set on the finished
// record, after the conversion, so a test can choose it freely.
CallRecord record(const QString& name, const QString& type = QStringLiteral("2"),
                  const QString& date = QStringLiteral("5/17/2007"),
                  const QString& read = QStringLiteral("0")) {
    svc::CallInfo call;
    call.CallerName = name;
    call.CallerNumber = QStringLiteral("5551234");
    call.CallDate = date;
    call.CallTime = QStringLiteral("10:22:05 AM");
    call.Response = QStringLiteral("Call");
    CallRecord r = svc::toCallRecord(call, type, 0);
    r.ReadMark = read;
    return r;
}

} // namespace

// QtTest calls init and cleanup around each test function, and around each row where a _data slot
// supplies rows. No row therefore sees files left by the one before.
class CallRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appendWritesAfterTheLastRecordAndListsItFirst();
    void appendToAMissingFolderWritesNothing();
    void remoteAccessCallIsNotListed();
    void setRecordReadChangesOneByte_data();
    void setRecordReadChangesOneByte();
    void indexCap_data();
    void indexCap();
    void deleteFromLast_data();
    void deleteFromLast();
    void missingIndex();
    void countLastCalls();
    void getLastCall();
    void getLastCallOfAGoneFolderCreatesNothing();
    void unsafeFolderKeysAreRefused();

private:
    QString real(const QString& rel) const { return common::programPath(rel); }
    // Replaces the whole file. Its folder must already exist, because QFile creates files but not
    // directories.
    void writeFile(const QString& rel, const QByteArray& bytes);
    // A missing file and an empty one both give an empty array, so tests that care about the
    // difference ask QFileInfo::exists instead.
    QByteArray readFile(const QString& rel) const;
    void writeIndex(const QStringList& lines) {
        writeFile(QStringLiteral("\\Data\\Last"), common::joinIndexLines(lines));
    }
    QStringList index() const { return calls::ReadLastLines(); }

    // Held by pointer because a QTemporaryDir cannot be copied or reassigned; init needs a new one
    // each time.
    std::unique_ptr<QTemporaryDir> m_home;
};

void CallRecordsTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    // The folders have to be made here: AddCallRecord does not create a missing one, as
    // appendToAMissingFolderWritesNothing shows.
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Data/Log/2007/05/17")));
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Data/Saved")));
}

void CallRecordsTest::cleanup() {
    // Destroying the object removes the directory with all its files. The environment variable
    // keeps the old path until the next init overwrites it.
    m_home.reset();
}

void CallRecordsTest::writeFile(const QString& rel, const QByteArray& bytes) {
    QFile file(real(rel));
    // A failed check returns from this helper only; the calling test continues, with the failure
    // already recorded.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray CallRecordsTest::readFile(const QString& rel) const {
    QFile file(real(rel));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CallRecordsTest::appendWritesAfterTheLastRecordAndListsItFirst() {
    QByteArray three;
    for (const char* name : {"A", "B", "C"})
        three += record(QString::fromLatin1(name)).encode();
    // Three records of 467 bytes. The offsets in these tests rest on that size, so a changed
    // record layout shows up here first.
    QCOMPARE(three.size(), 1401);
    writeFile(DayKey + u"Data", three);
    writeIndex({QStringLiteral("1:") + SavedKey});

    // The result is the new record's number counted from 1, and the same number goes into the
    // index line.
    QCOMPARE(calls::AddCallRecord(record(QStringLiteral("D")), DayKey, false, 30), 4);
    const QByteArray bytes = readFile(DayKey + u"Data");
    QCOMPARE(bytes.size(), 4 * 467);
    QCOMPARE(bytes.left(1401), three);
    QCOMPARE(CallRecord::decode(bytes.mid(1401)).CallerName, QStringLiteral("D"));
    // Flag mark and note stay unset (NUL), as the line service leaves them.
    QCOMPARE(bytes.at(1401 + 1), '\0');
    // The note starts at byte 211 and takes 256 bytes, which ends exactly at 467, the end of the
    // record.
    QCOMPARE(bytes.mid(1401 + 211, 256), QByteArray(256, '\0'));
    // Compared as raw bytes so that the CRLF after the last line is checked too.
    QCOMPARE(readFile(QStringLiteral("\\Data\\Last")),
             QByteArray("4:\\Data\\Log\\2007\\05\\17\\\r\n1:\\Data\\Saved\\\r\n"));
}

void CallRecordsTest::appendToAMissingFolderWritesNothing() {
    const QString gone = QStringLiteral("\\Data\\Log\\2007\\05\\18\\");
    // 0 means nothing was stored. The call asks for listing, yet no index line may appear, since
    // it would point to a record that does not exist.
    QCOMPARE(calls::AddCallRecord(record(QStringLiteral("A")), gone, false, 30), 0);
    QVERIFY(!QFileInfo::exists(real(gone)));
    QVERIFY(index().isEmpty());
}

void CallRecordsTest::remoteAccessCallIsNotListed() {
    writeIndex({QStringLiteral("1:") + SavedKey});
    // With the third argument true the record is still stored, here as number 1 of an empty day;
    // only the index line is left out.
    QCOMPARE(calls::AddCallRecord(record(QStringLiteral("A")), DayKey, true, 30), 1);
    QCOMPARE(readFile(DayKey + u"Data").size(), 467);
    QCOMPARE(index(), QStringList{QStringLiteral("1:") + SavedKey});
}

void CallRecordsTest::setRecordReadChangesOneByte_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("changedAt"); // -1: nothing changes
    QTest::addColumn<char>("byte");
    // The read mark is byte 146 of a record. Record 2 starts at 467, so its mark is at 613; that
    // of record 3 is at 934 + 146 = 1080.
    QTest::newRow("record 2 read") << 2 << QStringLiteral("1") << 467 + 146 << '1';
    QTest::newRow("first character only") << 1 << QStringLiteral("10") << 146 << '1';
    QTest::newRow("empty mark is a blank") << 3 << QString() << 2 * 467 + 146 << ' ';
    QTest::newRow("past the end") << 4 << QStringLiteral("1") << -1 << '\0';
    QTest::newRow("zero") << 0 << QStringLiteral("1") << -1 << '\0';
}

void CallRecordsTest::setRecordReadChangesOneByte() {
    QFETCH(int, number);
    QFETCH(QString, mark);
    QFETCH(int, changedAt);
    QFETCH(char, byte);
    QByteArray before;
    for (const char* name : {"A", "B", "C"})
        before += record(QString::fromLatin1(name)).encode();
    writeFile(DayKey + u"Data", before);
    calls::SetRecordRead(number, DayKey, mark);
    // Comparing the whole file, not just the mark, proves that neighbouring fields and records
    // keep their bytes.
    QByteArray expected = before;
    if (changedAt >= 0)
        expected[changedAt] = byte;
    QCOMPARE(readFile(DayKey + u"Data"), expected);
}

void CallRecordsTest::indexCap_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("oldLines");
    QTest::addColumn<int>("expectedLines");
    // The new line counts towards the cap: three old lines and one new make four, so the oldest is
    // dropped.
    QTest::newRow("cap 3, three lines") << 3 << 3 << 3;
    QTest::newRow("cap 1") << 1 << 5 << 1;
    QTest::newRow("cap 0 counts as 30") << 0 << 40 << 30;
    // Ten old lines and the new one make 11, below the substituted limit of 30, so none is
    // dropped.
    QTest::newRow("negative counts as 30") << -5 << 10 << 11;
}

void CallRecordsTest::indexCap() {
    QFETCH(int, cap);
    QFETCH(int, oldLines);
    QFETCH(int, expectedLines);
    QStringList old;
    for (int i = 1; i <= oldLines; ++i)
        old << QString::number(i) + u':' + SavedKey;
    // Old lines differ in number and use the other folder key, so a wrong order or a misplaced new
    // line is visible.
    writeIndex(old);
    calls::AddToLast(7, DayKey, cap);
    const QStringList lines = index();
    QCOMPARE(lines.size(), expectedLines);
    QCOMPARE(lines.first(), QStringLiteral("7:") + DayKey);
    QCOMPARE(lines.mid(1), old.mid(0, expectedLines - 1)); // the newest old lines, in their order
}

void CallRecordsTest::deleteFromLast_data() {
    QTest::addColumn<int>("line");
    // Holds the record numbers expected to remain. Line i is written with record number i, so the
    // numbers also tell which line went.
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("line 2 of 5") << 2 << QList<int>{1, 3, 4, 5};
    QTest::newRow("line 1") << 1 << QList<int>{2, 3, 4, 5};
    QTest::newRow("line 5") << 5 << QList<int>{1, 2, 3, 4};
    QTest::newRow("line 9: unchanged") << 9 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("line 0: unchanged") << 0 << QList<int>{1, 2, 3, 4, 5};
}

void CallRecordsTest::deleteFromLast() {
    QFETCH(int, line);
    QFETCH(QList<int>, left);
    QStringList lines;
    for (int i = 1; i <= 5; ++i)
        lines << QString::number(i) + u':' + DayKey;
    writeIndex(lines);
    calls::DeleteFromLast(line);
    QStringList expected;
    for (int i : left)
        expected << QString::number(i) + u':' + DayKey;
    QCOMPARE(index(), expected);
    QCOMPARE(readFile(QStringLiteral("\\Data\\Last")), common::joinIndexLines(expected));
}

void CallRecordsTest::missingIndex() {
    const QString path = m_home->filePath(QStringLiteral("Data/Last"));
    // Starting at -1 shows that the zeros are written by the call and not merely left over.
    int c = -1, m = -1, nc = -1, nm = -1;
    calls::CountLastCalls(c, m, nc, nm);
    QCOMPARE(QList<int>({c, m, nc, nm}), QList<int>({0, 0, 0, 0}));

    svc::CallInfo call;
    call.CallerName = QStringLiteral("kept");
    // Without an index the caller's fields stay untouched. This differs from a line number past
    // the end of an existing index, which empties them (see getLastCall).
    calls::GetLastCall(1, call, true);
    QCOMPARE(call.CallerName, QStringLiteral("kept"));
    QVERIFY(!QFileInfo::exists(path)); // readers create nothing

    calls::DeleteFromLast(1);
    QVERIFY(QFileInfo::exists(path)); // a rewrite creates the index empty
    QCOMPARE(QFileInfo(path).size(), 0);
}

void CallRecordsTest::countLastCalls() {
    // Types 2 and 3 count as messages, 0 does not, and mark 0 means new. D has type 2 and mark 0
    // but an unreadable date, so it adds to the total alone.
    QByteArray day;
    day += record(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("5/17/2007"), QStringLiteral("0"))
               .encode();
    day += record(QStringLiteral("B"), QStringLiteral("0"), QStringLiteral("5/17/2007"), QStringLiteral("0"))
               .encode();
    day += record(QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("5/17/2007"), QStringLiteral("1"))
               .encode();
    day += record(QStringLiteral("D"), QStringLiteral("2"), QStringLiteral("not a date")).encode();
    writeFile(DayKey + u"Data", day);
    writeIndex({QStringLiteral("1:") + DayKey, QStringLiteral("2:") + DayKey, QStringLiteral("3:") + DayKey,
                QStringLiteral("1:") + DayKey, QStringLiteral("4:") + DayKey, // invalid record
                QStringLiteral("9:") + DayKey,                                // past the end
                QStringLiteral("1:\\Data\\Gone\\"), QStringLiteral("garbage")});
    int c = 0, m = 0, nc = 0, nm = 0;
    calls::CountLastCalls(c, m, nc, nm);
    // The total is the number of index lines, including those whose record is invalid or cannot be
    // found, and the one that cannot be parsed.
    QCOMPARE(c, 8);
    QCOMPARE(m, 3);  // A twice, C
    QCOMPARE(nc, 3); // A twice, B
    QCOMPARE(nm, 2); // A twice
}

void CallRecordsTest::getLastCall() {
    // A contact for the caller names the call.
    common::ContactRecord ann;
    ann.ContactName = QStringLiteral("Ann Lee");
    ann.CallerName = QStringLiteral("ANN");
    ann.CallerNumber = QStringLiteral("5551234");
    // The contact has the name and number of the second record below. X shares only the number and
    // gets no contact, so the number alone does not match.
    QCOMPARE(common::ContactBook::AppendContact(ann), 1);

    writeFile(SavedKey + u"Data", record(QStringLiteral("X"), QStringLiteral("0")).encode() +
                                      record(QStringLiteral("ANN"), QStringLiteral("3")).encode());
    writeIndex({QStringLiteral("2:") + SavedKey, QStringLiteral("1:") + SavedKey});

    svc::CallInfo call;
    call.Response = QStringLiteral("kept");
    calls::GetLastCall(1, call, true);
    QCOMPARE(call.CallerName, QStringLiteral("ANN"));
    QCOMPARE(call.CallType, QStringLiteral("3"));
    QCOMPARE(call.ReadFlag, qint16(0)); // read as it was before the mark
    QCOMPARE(call.Contact, QStringLiteral("Ann Lee"));
    QCOMPARE(call.Response, QStringLiteral("kept"));
    // The wave file is looked for in the day folder of its date, not in the saved folder.
    QCOMPARE(call.MessagePath,
             m_home->path() + QStringLiteral("/Data/Log/2007/05/17/ANN_5551234_5-17-2007_10-22-05 AM.wav"));
    QCOMPARE(readFile(SavedKey + u"Data").at(467 + 146), '1');
    QCOMPARE(readFile(SavedKey + u"Data").at(146), '0');

    // The same call object is used again, so the empty path and contact prove that values from the
    // previous call are cleared.
    calls::GetLastCall(2, call, false);
    QCOMPARE(call.CallType, QStringLiteral("0"));
    QVERIFY(call.MessagePath.isEmpty());
    QCOMPARE(call.Contact, QString());

    // Out of range: empty fields, nothing marked.
    const QByteArray before = readFile(SavedKey + u"Data");
    calls::GetLastCall(3, call, true);
    QCOMPARE(call.CallerName, QString());
    QCOMPARE(call.CallType, QString());
    QCOMPARE(call.ReadFlag, qint16(0));
    QCOMPARE(readFile(SavedKey + u"Data"), before);
}

void CallRecordsTest::getLastCallOfAGoneFolderCreatesNothing() {
    writeFile(DayKey + u"Data", record(QStringLiteral("A")).encode());
    writeIndex({QStringLiteral("1:") + DayKey, QStringLiteral("1:\\Data\\Log\\2001\\01\\01\\")});
    svc::CallInfo call;
    calls::GetLastCall(2, call, true);
    QCOMPARE(call.CallerName, QString());
    QCOMPARE(call.CallerNumber, QString());
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("Data/Log/2001"))));
    int c = 0, m = 0, nc = 0, nm = 0;
    calls::CountLastCalls(c, m, nc, nm);
    // The line of the missing folder counts in the total only; the other three counts come from A,
    // an unread message.
    QCOMPARE(QList<int>({c, m, nc, nm}), QList<int>({2, 1, 1, 1}));
}

void CallRecordsTest::unsafeFolderKeysAreRefused() {
    // The target folder must exist; otherwise the 0 below could come from a missing folder rather
    // than from the ".." in the key.
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("outside")));
    CallRecord r = record(QStringLiteral("A"));
    QCOMPARE(calls::AddCallRecord(r, QStringLiteral("\\Data\\..\\outside\\"), true, 30), 0);
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("outside/Data"))));
    QVERIFY(!calls::ReadCallRecord(r, QStringLiteral("\\..\\"), 1));
}

// Runs without a GUI. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(CallRecordsTest)
#include "tst_CallRecords.moc"
