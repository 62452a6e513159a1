#include <memory>
#include <thread>

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include "AppPaths.h"
#include "CallFixture.h"
#include "Calls.h"
#include "ContactBook.h"
#include "FileLock.h"
#include "FileStamp.h"
#include "FolderKey.h"
#include "ProgramFolder.h"
#include "ServedFolder.h"
#include "RecordFile.h"
#include "frmHTTP.h"
#include "frmMain.h"

using namespace Qt::StringLiterals;
using namespace webtest;

namespace {

constexpr qint64 Second = 1'000'000'000;

common::ContactRecord contact(const QString& name, const QString& callerName, const QString& number) {
    common::ContactRecord record;
    record.ContactName = name;
    record.CallerName = callerName;
    record.CallerNumber = number;
    return record;
}

// What changes the store between two requests for the page.
enum class Change {
    RecordEditedInPlace,
    CallAdded,
    CallDeleted,
    ContactEdited,
    ContactBookRemoved,
    RecordFileRemoved,
    IndexRewrittenInPlace,
    CodePageChanged,
    CapLowered,
    // As the desktop program does: through a connection of its own to the settings.
    CapLoweredElsewhere,
};

} // namespace

// The calls table's rows kept between requests, and the file stamps that tell when they are stale.
class tst_CallsTable final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stampsFollowTheFile();
    void stampSettlesOnlyWithoutAWriterOrARecentChange();
    void keptPageIsThePageBuiltAfresh();
    void pageFollowsEveryChange_data();
    void pageFollowsEveryChange();

private:
    // Requests the page until its rows are kept for the next request.
    bool waitUntilKept();
    // A page of another server, whose delete tokens are its own: without its time and tokens.
    QString freshPage() {
        svc::frmHTTP fresh(*m_main);
        return withoutTokens(withoutTime(fresh.LastCalls()));
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<svc::frmMain> m_main;
    std::unique_ptr<svc::frmHTTP> m_web;
    QString m_day;
};

void tst_CallsTable::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    serveFolder(*m_folder, false);
    m_main = std::make_unique<svc::frmMain>(svc::HostParts{});
    m_web = std::make_unique<svc::frmHTTP>(*m_main);

    // Three calls in the index, newest first, one of them a contact's.
    m_day = QString::fromLatin1(DayKey);
    QCOMPARE(addRecord(m_day, call(u"Ann"_s, u"5551234"_s, u"2"_s)), 1);
    QCOMPARE(addRecord(m_day, call(u"Zoë"_s, u"5550002"_s, u"3"_s, u"9:06:00 PM"_s)), 2);
    QCOMPARE(addRecord(m_day, call(u"Bob"_s, u"5550003"_s, u"0"_s, u"9:07:00 PM"_s)), 3);
    writeIndex({u"3:"_s + m_day, u"2:"_s + m_day, u"1:"_s + m_day});
    QCOMPARE(common::ContactBook::AppendContact(contact(u"Aunt Ann"_s, u"Ann"_s, u"5551234"_s)), 1);
}

void tst_CallsTable::cleanup() {
    m_web.reset();
    m_main.reset();
    m_folder.reset();
}

bool tst_CallsTable::waitUntilKept() {
    // The files were written just now: their rows are kept once their change times lie in the past.
    return QTest::qWaitFor(
        [this] {
            m_web->LastCalls();
            return m_web->callsTable().isKept();
        },
        20000);
}

void tst_CallsTable::stampsFollowTheFile() {
    const QString path = m_folder->path(u"Data/Stamped"_s);
    QCOMPARE(svc::FileStamp::of(path).exists, false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("abc"), 3);
    file.close();
    const svc::FileStamp first = svc::FileStamp::of(path);
    QVERIFY(first.exists);
    QCOMPARE(first.size, 3);
    QCOMPARE(svc::FileStamp::of(path), first);

    // Replaced by another file of the same length: another inode, whatever the times say.
    QVERIFY(common::atomicRewrite(path, "xyz"));
    const svc::FileStamp replaced = svc::FileStamp::of(path);
    QCOMPARE(replaced.size, 3);
    QVERIFY(replaced.inode != first.inode);
    QVERIFY(replaced != first);
}

void tst_CallsTable::stampSettlesOnlyWithoutAWriterOrARecentChange() {
    const QString path = m_folder->path(u"Data/Stamped"_s);
    const qint64 before = svc::FileStamp::coarseNowNs();
    const std::optional<svc::FileStamp> missing = svc::FileStamp::settled(path, before);
    QVERIFY(missing && !missing->exists);

    QVERIFY(common::atomicRewrite(path, "abc"));
    // Changed at or after the clock's reading: a change later in the same step could keep its time.
    QVERIFY(!svc::FileStamp::settled(path, before));
    const qint64 later = svc::FileStamp::coarseNowNs() + 10 * Second;
    QVERIFY(svc::FileStamp::settled(path, later) == svc::FileStamp::of(path));

    // A writer holding the file may be midway through a change.
    common::LockedFile writer;
    QVERIFY(writer.open(path, common::LockedFile::Mode::OpenExisting));
    QVERIFY(!svc::FileStamp::settled(path, later));
    writer.close();
    QVERIFY(svc::FileStamp::settled(path, later));
}

void tst_CallsTable::keptPageIsThePageBuiltAfresh() {
    QVERIFY(waitUntilKept());
    const QString kept = m_web->LastCalls();
    QVERIFY(m_web->callsTable().isKept());
    QVERIFY(kept.contains(u">Aunt Ann<"_s));
    QCOMPARE(withoutTokens(withoutTime(kept)), freshPage());
}

void tst_CallsTable::pageFollowsEveryChange_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("gone");
    QTest::newRow("record edited in place, as a mark is set")
        << Change::RecordEditedInPlace << u">Ann Edited<"_s << u">Ann<"_s;
    QTest::newRow("call added") << Change::CallAdded << u">Cy<"_s << u">3 Calls<"_s;
    QTest::newRow("call deleted") << Change::CallDeleted << u">2 Calls<"_s << u">Bob<"_s;
    QTest::newRow("contact edited") << Change::ContactEdited << u">Aunt Annie<"_s << u">Aunt Ann<"_s;
    QTest::newRow("contact book removed") << Change::ContactBookRemoved << u">Ann<"_s << u">Aunt Ann<"_s;
    // The index names records that are gone: the page drops them and the index with it.
    QTest::newRow("record file removed") << Change::RecordFileRemoved << u">3 Calls<"_s << u">Ann<"_s;
    QTest::newRow("index rewritten in place, same length")
        << Change::IndexRewrittenInPlace << u">3 Calls<"_s << u">Zoë<"_s;
    QTest::newRow("code page changed") << Change::CodePageChanged << u">ZoÃ«<"_s << u">Zoë<"_s;
    QTest::newRow("recent-calls cap lowered") << Change::CapLowered << u">2 Calls<"_s << u">Ann<"_s;
    QTest::newRow("recent-calls cap lowered by another connection")
        << Change::CapLoweredElsewhere << u">2 Calls<"_s << u">Ann<"_s;
}

void tst_CallsTable::pageFollowsEveryChange() {
    QFETCH(Change, change);
    QFETCH(QString, shown);
    QFETCH(QString, gone);
    const auto unsetCodePage = qScopeGuard([] { qunsetenv("VELLUMOR_CODEPAGE"); });
    QVERIFY(waitUntilKept());
    const QString before = m_web->LastCalls();
    QVERIFY(before.contains(gone));

    switch (change) {
    case Change::RecordEditedInPlace:
        QVERIFY(common::RecordFile::put(call(u"Ann Edited"_s, u"5551234"_s, u"2"_s).encode(), m_day, 1));
        break;
    case Change::CallAdded:
        QCOMPARE(svc::mdlCalls::AddCallRecord(call(u"Cy"_s, u"5550004"_s, u"2"_s), m_day, false, 0), 4);
        break;
    case Change::CallDeleted:
        svc::mdlCalls::DeleteFromLast(1);
        break;
    case Change::ContactEdited:
        QVERIFY(common::ContactBook::OverwriteContact(1, contact(u"Aunt Annie"_s, u"Ann"_s, u"5551234"_s)));
        break;
    case Change::ContactBookRemoved:
        QVERIFY(QFile::remove(common::ContactBook::path()));
        break;
    case Change::RecordFileRemoved:
        QVERIFY(QFile::remove(common::dataFilePath(m_day)));
        break;
    case Change::IndexRewrittenInPlace:
        writeIndex({u"3:"_s + m_day, u"1:"_s + m_day, u"1:"_s + m_day});
        break;
    case Change::CodePageChanged:
        qputenv("VELLUMOR_CODEPAGE", "CP1252");
        break;
    case Change::CapLowered:
        QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"2"_s));
        break;
    case Change::CapLoweredElsewhere: {
        // Each thread keeps its own connection to the settings.
        bool written = false;
        std::thread([&] {
            written = m_folder->setting(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"2"_s);
        }).join();
        QVERIFY(written);
        break;
    }
    }

    // The very next request shows the change, as a page built afresh does.
    const QString after = m_web->LastCalls();
    QVERIFY2(after.contains(shown), qPrintable(after));
    QVERIFY(!after.contains(gone));
    if (change == Change::RecordFileRemoved) {
        // The request that finds the records gone counts the lines it read and drops them.
        QCOMPARE(readIndex(), QStringList());
        QVERIFY(m_web->LastCalls().contains(u">0 Calls<"_s));
    } else {
        QCOMPARE(withoutTokens(withoutTime(after)), freshPage());
    }
}

QTEST_GUILESS_MAIN(tst_CallsTable)
#include "tst_CallsTable.moc"
