#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include "CallInfo.h"
#include "Calls.h"
#include "CallsGridModel.h"
#include "FakeCallsWindow.h"
#include "RecentIndex.h"
#include "StoreFixture.h"
#include "mdlCallsList.h"

using common::CallRecord;
using namespace Qt::StringLiterals;
namespace mdlCallsList = gui::mdlCallsList;

namespace {

const QString Day = u"\\Data\\Log\\2026\\12\\16\\"_s;
const QString Moved = u"\\Data\\Saved\\Moved\\"_s;
constexpr int Appends = 1000;
constexpr int IndexCap = 5000; // every call stays listed

// The desktop lets the line service go on by this many calls for each of its own operations, so the two
// interleave however the machine schedules them.
constexpr int AppendsPerTurn = 5;

// The line service's part: one call after another, each appended and listed first.
int lineService() {
    for (int i = 0; i < Appends; ++i) {
        char turn = 0;
        if (i % AppendsPerTurn == 0 && std::fread(&turn, 1, 1, stdin) != 1)
            return 1;
        svc::CallInfo call;
        call.CallerName = u"Caller "_s + QString::number(i);
        call.CallerNumber = u"5550100"_s;
        call.CallDate = u"12/16/2026"_s;
        call.CallTime = u"9:05:07 PM"_s;
        if (svc::mdlCalls::AddCallRecord(svc::toCallRecord(call, u"2"_s, 0), Day, false, IndexCap) < 1)
            return 1;
    }
    return 0;
}

} // namespace

// The line service appends to a day folder while the desktop program marks, deletes, moves and shows
// the recent calls of the same folder.
class StoreConcurrencyTest : public QObject {
    Q_OBJECT

private slots:
    void desktopAndLineServiceShareADayFolder();
};

void StoreConcurrencyTest::desktopAndLineServiceShareADayFolder() {
    const auto folder = store::make();
    QVERIFY(folder);
    QFile last(folder->path(u"Data/Last"_s));
    QVERIFY(last.open(QIODevice::WriteOnly | QIODevice::Truncate)); // only the line service's calls
    last.close();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--line-service"_s});
    QVERIFY(child.waitForStarted(30000));
    QVERIFY(QDir(folder->root()).mkpath(u"Data/Saved/Moved"_s));

    QRandomGenerator random(13);
    QSet<QString> deleted;
    QSet<QString> markedRead;
    QSet<QString> flagged;
    QSet<QString> moved;
    FakeCallsWindow window;
    gui::CallsGridModel recent(gui::CallsGridModel::Layout::Main);
    gui::CallsGridModel shown(gui::CallsGridModel::Layout::Main);
    const QDeadlineTimer deadline(240000);
    child.write("t", 1);
    bool lineServiceDone = false;
    while (!lineServiceDone) {
        QVERIFY2(!deadline.hasExpired(), "the line service did not finish");
        lineServiceDone = child.waitForFinished(1);
        // Only the line service's calls: the fixture's own five stay as they are.
        QList<gui::CallRow> rows = gui::folderRows(Day).mid(5);
        if (rows.isEmpty())
            continue;
        const gui::CallRow& row = rows.at(random.bounded(int(rows.size())));
        const QString name = row.record.CallerName;
        // Several of the line service's calls chosen in the shown folder, for one batch.
        const auto choose = [&](QSet<QString>& names) {
            shown.setRows(gui::folderRows(Day));
            QList<int> chosen;
            for (int i = random.bounded(2, 9); i > 0; --i) {
                const int r = 5 + random.bounded(shown.rowCount() - 5);
                chosen.append(r);
                names.insert(shown.row(r).record.CallerName);
            }
            return chosen;
        };
        switch (random.bounded(7)) {
        case 0:
            QVERIFY(mdlCallsList::SetReadMark(row.index, Day, u"1"_s, row.identity()));
            markedRead.insert(name);
            break;
        case 1:
            QVERIFY(mdlCallsList::SetFlagMark(row.index, Day, u"1"_s, row.identity()));
            flagged.insert(name);
            break;
        case 2:
            QVERIFY(mdlCallsList::DeleteCallRecord(row.index, Day, row.identity()));
            deleted.insert(name);
            break;
        case 3:
            QVERIFY(mdlCallsList::DeleteSelectedForGood(shown, choose(deleted), window));
            break;
        case 4:
            QVERIFY(mdlCallsList::CopyOrMoveSelected(shown, choose(moved), Day, Moved, false, window));
            break;
        default:
            // A dead entry for the view to drop while new calls are listed.
            common::RecentIndex::add({1, u"\\Data\\Gone\\"_s}, IndexCap);
            mdlCallsList::FillLastView(recent, window);
        }
        child.write("t", 1);
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(deleted.size() > 10);
    QVERIFY(moved.size() > 10);

    // Every call is there whole, once, unless the desktop deleted it; its marks are as set.
    const QByteArray bytes = store::bytes(*folder, Day, u"Data"_s);
    QCOMPARE(bytes.size() % CallRecord::RecordSize, 0);
    QHash<QString, int> numberOf;
    const QList<gui::CallRow> rows = gui::folderRows(Day);
    for (const gui::CallRow& row : rows.mid(5)) {
        const CallRecord& r = row.record;
        QVERIFY2(r.isValid() && r.CallerNumber == u"5550100" && r.CallType == u"2", qPrintable(r.CallerName));
        QVERIFY2(!numberOf.contains(r.CallerName), qPrintable(r.CallerName));
        numberOf.insert(r.CallerName, row.index);
        QCOMPARE(r.ReadMark, markedRead.contains(r.CallerName) ? u"1"_s : u"0"_s);
        QCOMPARE(r.FlagMark, flagged.contains(r.CallerName) ? u"1"_s : u"0"_s);
    }
    // The moved calls are in the other folder, whole and once, with their marks.
    QSet<QString> movedThere;
    for (const gui::CallRow& row : gui::folderRows(Moved)) {
        const CallRecord& r = row.record;
        QVERIFY2(r.isValid() && r.CallerNumber == u"5550100" && r.CallType == u"2", qPrintable(r.CallerName));
        QVERIFY2(!numberOf.contains(r.CallerName) && !movedThere.contains(r.CallerName),
                 qPrintable(r.CallerName));
        movedThere.insert(r.CallerName);
        QCOMPARE(r.ReadMark, markedRead.contains(r.CallerName) ? u"1"_s : u"0"_s);
        QCOMPARE(r.FlagMark, flagged.contains(r.CallerName) ? u"1"_s : u"0"_s);
    }
    QCOMPARE(movedThere, moved);
    QCOMPARE(numberOf.size() + moved.size() + deleted.size(), Appends);
    for (const QString& name : deleted)
        QVERIFY2(!numberOf.contains(name) && !moved.contains(name), qPrintable(name));

    // The index names each remaining call of the line service once: deletes renumbered it in step,
    // and the view's pruning dropped the dead entries without losing one listed meanwhile.
    mdlCallsList::FillLastView(recent, window);
    const QStringList lines = common::RecentIndex::readLines();
    QHash<int, int> listed;
    for (const QString& line : lines) {
        const std::optional<common::LastEntry> entry = common::LastEntry::parse(line);
        QVERIFY2(entry && entry->folderKey == Day, qPrintable(line));
        ++listed[entry->record];
    }
    for (auto it = numberOf.cbegin(); it != numberOf.cend(); ++it)
        QVERIFY2(listed.value(it.value()) == 1, qPrintable(it.key()));
    QCOMPARE(lines.size(), numberOf.size());
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--line-service") == 0) {
        QCoreApplication app(argc, argv);
        return lineService();
    }
    QGuiApplication app(argc, argv);
    StoreConcurrencyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StoreConcurrency.moc"
