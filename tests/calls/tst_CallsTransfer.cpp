/*
 * Runs the copy, move, delete and recent-calls operations of mdlCallsList on a fresh store in real
 * files, then compares the bytes of the record files, the recordings on disk, the index lines, the
 * grid rows and what the fake window was told. Most tests read a folder into a grid, take the
 * bytes before the operation and build the expected bytes from slices of them. A grid is a
 * snapshot: its rows are 0-based, the record numbers they carry are 1-based, and it must be filled
 * again to show records appended since. One group writes a transfer journal by hand, carries out
 * some of the steps itself and lets finishCut do the rest.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "CallsGridModel.h"
#include "FakeCallsWindow.h"
#include "FolderKey.h"
#include "RecentIndex.h"
#include "StoreFixture.h"
#include "TransferJournal.h"
#include "mdlCallsList.h"

using gui::CallsGridModel;
using namespace Qt::StringLiterals;
namespace mdlCallsList = gui::mdlCallsList;

namespace {

// Records have one fixed length and lie end to end, so record n starts at byte (n - 1) * Size. The
// slices below count on it: before.mid(3 * Size, Size) is record 4.
constexpr int Size = common::CallRecord::RecordSize;
// A recording is named by caller, number, date and time of its call, with dashes where the record
// has slashes or colons: the call of 9:05:07 AM gives 9-05-07 AM. Two records of the same call
// therefore name the same file, which the sharing tests rely on.
const QString AnnMorning = u"Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s;
const QString Carol = u"Carol Smithers_5550000_12-16-2026_2-00-00 PM.wav"_s;
// An index line that leads to no call. Moves and deletes leave it as it is; only filling the
// recent-calls view drops it.
const QString Gone = u"1:\\Data\\Gone\\"_s;

} // namespace

// Copy, move and delete of calls, and dropping rows of the recent-calls view, on the fixture store.
class CallsTransferTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row too, so no row sees files that an
    // earlier one changed.
    void init();
    void cleanup() { m_folder.reset(); }

    void readCallRecord_data();
    void readCallRecord();
    void copyIntoItsOwnFolderSharesTheWave();
    void moveRenumbersAndKeepsTheIndexInStep();
    void moveOfASharedWaveCopiesIt();
    void callsSharingARecordingMoveTogether();
    void moveNeverReplacesAnotherRecording();
    void moveThatCannotAppendKeepsTheCall();
    void cutTransferIsFinishedAtTheNextStart_data();
    void cutTransferIsFinishedAtTheNextStart();
    void staleRowIsRefused();
    void deleteForGood_data();
    void deleteForGood();
    void deletingEveryRowEmptiesTheGrid();
    void recentCallsOfSeveralFoldersLeaveAtOnce_data();
    void recentCallsOfSeveralFoldersLeaveAtOnce();
    void removeSelectedFromLastKeepsTheIndexOrder();
    void emptyFolderFiles();
    void fillLastViewPrunesDeadEntries();
    void fillLastViewOfAMissingIndex();

private:
    QByteArray data(const QString& key) const { return store::bytes(*m_folder, key, u"Data"_s); }
    // n counts from 1 as record numbers do: record 3 is the Size bytes from 2 * Size. Past the end
    // the result is empty, not an error.
    QByteArray record(const QString& key, int n) const { return data(key).mid((n - 1) * Size, Size); }
    bool hasFile(const QString& key, const QString& name) const {
        return QFile::exists(store::path(*m_folder, key, name));
    }
    // Takes the lines straight from the file, so dead entries and odd spellings such as 0002 show
    // up as they are stored.
    QStringList index() const {
        return common::splitIndexLines(store::bytes(*m_folder, u"\\Data\\"_s, u"Last"_s));
    }
    // The record numbers the rows carry, in the order the rows stand. They must follow the record
    // file, as later operations address records by them.
    QList<int> numbers(const CallsGridModel& grid) const {
        QList<int> n;
        for (int r = 0; r < grid.rowCount(); ++r)
            n.append(grid.row(r).index);
        return n;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    FakeCallsWindow m_window;
};

void CallsTransferTest::init() {
    m_folder = store::make();
    QVERIFY(m_folder);
    // The fake gathers captions, progress values and refusals as it is called, and the tests
    // compare whole lists, so each one needs an empty fake.
    m_window = FakeCallsWindow();
}

void CallsTransferTest::readCallRecord_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("valid");
    // Kept means that the read left the variable alone. The blank-date row differs: the record is
    // read into the variable although the result is false.
    QTest::addColumn<QString>("caller"); // what the record variable holds afterwards
    QTest::newRow("valid") << store::Day16 << 3 << true << u"Bob Lee"_s;
    QTest::newRow("blank date: read, not valid") << store::Recycle << 1 << false << u"Nobody"_s;
    // The folder of the 16th has five records, so 6 is the first number past the end, and 0 lies
    // below the first.
    QTest::newRow("past the end") << store::Day16 << 6 << false << u"kept"_s;
    QTest::newRow("number 0") << store::Day16 << 0 << false << u"kept"_s;
    QTest::newRow("no record file") << store::Work + u"Sub\\"_s << 1 << false << u"kept"_s;
}

void CallsTransferTest::readCallRecord() {
    QFETCH(QString, key);
    QFETCH(int, number);
    QFETCH(bool, valid);
    QFETCH(QString, caller);
    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Recycle"_s));
    common::CallRecord blank;
    blank.CallerName = u"Nobody"_s;
    // Only the caller is set, so the date stays blank. Append returns the number of the new
    // record, here 1 as the folder had none.
    QCOMPARE(mdlCallsList::AppendCallRecord(blank, store::Recycle), 1);
    QCOMPARE(mdlCallsList::FolderDataSize(store::Recycle), qint64(Size));

    common::CallRecord record;
    record.CallerName = u"kept"_s;
    QCOMPARE(mdlCallsList::ReadCallRecord(record, key, number), valid);
    QCOMPARE(record.CallerName, caller);
    // Reading from a folder that does not exist must not create it.
    QVERIFY(!QFile::exists(store::path(*m_folder, store::Work, u"Sub"_s)));
}

void CallsTransferTest::copyIntoItsOwnFolderSharesTheWave() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    const QByteArray before = data(store::Day16);
    const QByteArray wave = store::bytes(*m_folder, store::Day16, AnnMorning);

    // Today's folder caption is refreshed too: the day the program's clock reads.
    m_window.day = QDate(2001, 2, 3);
    // Source and destination are the same folder, so the recording is already where the copy needs
    // it: only a record is appended, and both records name one file.
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {0}, store::Day16, store::Day16, true, m_window));
    QCOMPARE(data(store::Day16), before + before.first(Size));
    QCOMPARE(store::bytes(*m_folder, store::Day16, AnnMorning), wave);
    // The record file and the four recordings; a duplicated recording would make six.
    QCOMPARE(QDir(m_folder->dayFolder(QDate(2026, 12, 16))).entryList(QDir::Files).size(), 5);
    QCOMPARE(grid.rowCount(), 5); // a copy leaves the rows as they were
    QCOMPARE(m_window.progressMaximum, 1);
    QVERIFY(!m_window.progressVisible);
    // Captions are refreshed in the order source, destination, recent calls, today's folder.
    // Source and destination are the same here, and its key still comes twice.
    QCOMPARE(m_window.captions.mid(0, 3), QStringList({store::Day16, store::Day16, u"Last"_s}));
    QCOMPARE(m_window.captions.size(), 4);
    QCOMPARE(m_window.captions.last(), u"\\Data\\Log\\2001\\02\\03\\"_s);
}

void CallsTransferTest::moveRenumbersAndKeepsTheIndexInStep() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    const QByteArray before = data(store::Day16);
    const QByteArray saved = data(store::Saved);
    const QByteArray carol = store::bytes(*m_folder, store::Day16, Carol);
    m_window.row = 4;

    // The rows are given out of order on purpose. The calls must arrive in record order, 2 before
    // 4, and removing one must not shift the number under which the other is found.
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {3, 1}, store::Day16, store::Saved, false, m_window));
    // Records 2 and 4 went to the end of Saved, byte for byte; the others moved down.
    QCOMPARE(data(store::Saved), saved + before.mid(Size, Size) + before.mid(3 * Size, Size));
    QCOMPARE(data(store::Day16),
             before.first(Size) + before.mid(2 * Size, Size) + before.mid(4 * Size, Size));
    // Records 1, 3 and 5 stay and close up to 1, 2 and 3, so the last row is the former record 5,
    // the evening call checked next.
    QCOMPARE(numbers(grid), QList<int>({1, 2, 3}));
    QCOMPARE(grid.row(2).record.CallTime, u"9:41:30 PM"_s);
    // The recording went with its call; the call without one moved alone.
    QVERIFY(!hasFile(store::Day16, Carol));
    QCOMPARE(store::bytes(*m_folder, store::Saved, Carol), carol);
    // Each entry drops by the number of removed records below it: 5 becomes 3, while 1 stays. The
    // entry now at 7 lay past the end and moves down by two all the same; entries of other folders
    // keep their very spelling, as 0002 does.
    QCOMPARE(index(),
             QStringList({u"3:"_s + store::Day16, u"1:"_s + store::Day16, u"7:"_s + store::Day16,
                          u"1:"_s + store::Saved, u"0002:"_s + store::Day15, u"1:"_s + store::Day16, Gone}));
    // Zero at the start, one step for each call, and back to zero at the end.
    QCOMPARE(m_window.progressValues, QList<int>({0, 1, 2, 0}));
    // The current row was 4 and two rows above it went, so it stays on the same call at row 2.
    QCOMPARE(m_window.row, 2);
    QCOMPARE(m_window.itemCount, 3);
    QVERIFY(!m_window.noItems);
}

void CallsTransferTest::moveOfASharedWaveCopiesIt() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {0}, store::Day16, store::Day16, true, m_window));
    grid.setRows(gui::folderRows(store::Day16)); // record 6 names the same recording
    const QByteArray wave = store::bytes(*m_folder, store::Day16, AnnMorning);

    // Record 6 still names the recording, so this move has to copy the file; renaming it would
    // leave that record without its sound.
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {0}, store::Day16, store::Saved, false, m_window));
    QCOMPARE(store::bytes(*m_folder, store::Day16, AnnMorning), wave); // still needed by the copy
    QCOMPARE(store::bytes(*m_folder, store::Saved, AnnMorning), wave);

    // The copy follows into the folder that holds the same recording already; the last user of the
    // source file took it along.
    QCOMPARE(grid.row(4).index, 5);
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {4}, store::Day16, store::Saved, false, m_window));
    QVERIFY(!hasFile(store::Day16, AnnMorning));
    QCOMPARE(store::bytes(*m_folder, store::Saved, AnnMorning), wave);
    // Saved began with two records and got one from each move. Sharing a recording does not merge
    // the records.
    QCOMPARE(data(store::Saved).size(), 4 * Size);
}

void CallsTransferTest::callsSharingARecordingMoveTogether() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {0}, store::Day16, store::Day16, true, m_window));
    grid.setRows(gui::folderRows(store::Day16)); // records 1 and 6 name the same recording
    const QByteArray wave = store::bytes(*m_folder, store::Day16, AnnMorning);
    const QByteArray saved = data(store::Saved);
    const QByteArray call = record(store::Day16, 1);
    const QByteArray unknown = record(store::Day16, 2);

    // Rows 5, 1 and 0 are records 6, 2 and 1. Two of them share a file, so it may leave the source
    // only when no call that stays or is still to be moved needs it there.
    QVERIFY(mdlCallsList::CopyOrMoveSelected(grid, {5, 1, 0}, store::Day16, store::Saved, false, m_window));
    // The order is that of the records, not of the selection: 1, 2, 6. Record 6 is a byte for byte
    // copy of record 1, so call stands twice.
    QCOMPARE(data(store::Saved), saved + call + unknown + call);
    QCOMPARE(store::bytes(*m_folder, store::Saved, AnnMorning), wave);
    QVERIFY(!hasFile(store::Day16, AnnMorning)); // its last call took it along
    QCOMPARE(numbers(grid), QList<int>({1, 2, 3}));
}

void CallsTransferTest::moveNeverReplacesAnotherRecording() {
    QFile other(store::path(*m_folder, store::Saved, AnnMorning));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("another recording");
    other.close();
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    const QByteArray day = data(store::Day16);
    const QByteArray saved = data(store::Saved);
    const QByteArray wave = store::bytes(*m_folder, store::Day16, AnnMorning);

    // A file of the same name with other content refuses the whole call, for a move and a copy
    // alike: no record is appended and no file or row changes. In moveOfASharedWaveCopiesIt the
    // same name with the same content is accepted.
    for (const bool copy : {false, true}) {
        QVERIFY(!mdlCallsList::CopyOrMoveSelected(grid, {0}, store::Day16, store::Saved, copy, m_window));
        QCOMPARE(data(store::Day16), day);
        QCOMPARE(data(store::Saved), saved);
        QCOMPARE(store::bytes(*m_folder, store::Day16, AnnMorning), wave);
        QCOMPARE(store::bytes(*m_folder, store::Saved, AnnMorning), QByteArray("another recording"));
        QCOMPARE(grid.rowCount(), 5);
    }
    QCOMPARE(m_window.notMoved, QList<int>({1, 1})); // the owner is told each time
}

void CallsTransferTest::moveThatCannotAppendKeepsTheCall() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    const QByteArray day = data(store::Day16);
    // The first key names a folder that is not there, the second climbs out of the data folder.
    // Both must fail before the source loses its record or its recording.
    QVERIFY(!mdlCallsList::CopyOrMoveCall(grid.row(0), u"\\Data\\Gone\\"_s, false));
    QVERIFY(!mdlCallsList::CopyOrMoveCall(grid.row(0), u"\\Data\\..\\"_s, false));
    QCOMPARE(data(store::Day16), day);
    QVERIFY(hasFile(store::Day16, AnnMorning));
}

void CallsTransferTest::cutTransferIsFinishedAtTheNextStart_data() {
    QTest::addColumn<bool>("copy");
    QTest::addColumn<int>("stepsDone"); // of: recording placed, record appended, source record removed
    QTest::addColumn<bool>("written");  // the journal got its name
    QTest::newRow("move written down only") << false << 0 << true;
    QTest::newRow("move: recording moved") << false << 1 << true;
    QTest::newRow("move: record appended") << false << 2 << true;
    // All the work is done and only the journal is left. Finishing must not remove record 1 again,
    // since that number now belongs to the next call.
    QTest::newRow("move: source removed") << false << 3 << true;
    QTest::newRow("copy written down only") << true << 0 << true;
    QTest::newRow("copy: recording copied") << true << 1 << true;
    QTest::newRow("copy: record appended") << true << 2 << true;
    QTest::newRow("journal cut while written") << false << 0 << false;
}

void CallsTransferTest::cutTransferIsFinishedAtTheNextStart() {
    QFETCH(bool, copy);
    QFETCH(int, stepsDone);
    QFETCH(bool, written);
    namespace transfers = gui::transfers;
    const QByteArray day = data(store::Day16);
    const QByteArray saved = data(store::Saved);
    const QByteArray call = record(store::Day16, 1);
    const QByteArray wave = store::bytes(*m_folder, store::Day16, AnnMorning);
    // Taken before any step, while the record file is as the transfer found it; the journal stores
    // both parts of the id beside the folder key.
    const auto source = transfers::recordFileId(store::Day16);
    QVERIFY(source);
    // The journal holds the bytes of the record itself, not just its number, so the call can still
    // be told from its neighbours after records have moved. A lone move plans to rename the
    // recording, a copy plans to copy it.
    const transfers::Transfer transfer{copy,
                                       store::Saved,
                                       2,
                                       {{store::Day16, source->first, source->second, 1, call,
                                         copy ? transfers::WavePlan::Copy : transfers::WavePlan::Rename}}};
    const std::optional<QString> journal = transfers::write(transfer);
    QVERIFY(journal);
    if (!written) // as if the program ended before the journal took its name
        QVERIFY(QFile::rename(*journal, QFileInfo(*journal).dir().filePath(u".cut.transfer.x1.tmp"_s)));
    const QString from = store::path(*m_folder, store::Day16, AnnMorning);
    const QString to = store::path(*m_folder, store::Saved, AnnMorning);
    // The steps add up: a value of 2 passes this test and the next one, so the recording is placed
    // and the record appended, but the source record is still there.
    if (stepsDone >= 1)
        QVERIFY(copy ? QFile::copy(from, to) : QFile::rename(from, to));
    // Append returns 3 because Saved starts with two records. From here on, finishing must see
    // that the call has arrived and not append it a second time.
    if (stepsDone >= 2)
        QCOMPARE(common::RecordFile::append(call, store::Saved), 3);
    if (stepsDone >= 3)
        QVERIFY(common::RecordFile::remove(store::Day16, 1));

    // A journal that never got its name counts as no transfer, yet its leftover file is cleared
    // away too. Hidden files are listed because that name starts with a dot.
    QCOMPARE(transfers::finishCut().transfers, written ? 1 : 0);
    QVERIFY(QDir(m_folder->path(u".transfers"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty());
    if (!written) {
        QCOMPARE(data(store::Day16), day);
        QCOMPARE(data(store::Saved), saved);
        QVERIFY(!hasFile(store::Saved, AnnMorning));
        return;
    }
    // Exactly one copy of the call more in the destination, its recording beside it; a move took
    // the call and its recording out of the source.
    QCOMPARE(data(store::Saved), saved + call);
    QCOMPARE(store::bytes(*m_folder, store::Saved, AnnMorning), wave);
    QCOMPARE(data(store::Day16), copy ? day : day.mid(Size));
    QCOMPARE(hasFile(store::Day16, AnnMorning), copy);
    // The finished journal is gone, so a second start finds nothing to do and cannot repeat the
    // transfer.
    QCOMPARE(transfers::finishCut().transfers, 0);
}

void CallsTransferTest::staleRowIsRefused() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    // Another window deleted record 1 meanwhile: the row of record 2 now names Bob's call.
    QVERIFY(common::RecordFile::remove(store::Day16, 1));
    const QByteArray day = data(store::Day16);
    const QByteArray saved = data(store::Saved);
    // Row 1 still carries number 2, but the record there is another call by now. Going by the
    // number alone would move or delete Bob's call, so the row has to be checked against the
    // record first.
    QVERIFY(!mdlCallsList::CopyOrMoveSelected(grid, {1}, store::Day16, store::Saved, false, m_window));
    QVERIFY(!mdlCallsList::DeleteSelectedForGood(grid, {1}, m_window));
    // The marks are given a bare number and the identity of the row the user saw; a mismatch
    // refuses the write. Four records are left, so number 5 fits none.
    QVERIFY(!mdlCallsList::SetReadMark(2, store::Day16, u"0"_s, grid.row(1).identity()));
    QVERIFY(!mdlCallsList::SetFlagMark(5, store::Day16, u"1"_s, grid.row(4).identity())); // past the end
    QCOMPARE(data(store::Day16), day);
    QCOMPARE(data(store::Saved), saved);
    // A refusal leaves the stale rows standing; it does not reload the grid.
    QCOMPARE(grid.rowCount(), 5);
}

void CallsTransferTest::deleteForGood_data() {
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("left");       // records of the fixture that stay, in order
    QTest::addColumn<QStringList>("wavesLeft"); // of the fixture's four, by caller and time
    QTest::newRow("one with its recording")
        << QList<int>{0} << QList<int>{2, 3, 4, 5}
        << QStringList{u"Ann Smith_5551234_12-16-2026_9-41-30 PM.wav"_s,
                       u"Bob Lee_5559876_12-16-2026_11-30-45 AM.wav"_s, Carol};
    // Record 2 has no recording and record 4 is Carol's, so two calls go but only one file. The
    // names left are in the sorted order in which QDir lists them, as the lists are compared item
    // by item.
    QTest::newRow("records 2 and 4") << QList<int>{1, 3} << QList<int>{1, 3, 5}
                                     << QStringList{AnnMorning,
                                                    u"Ann Smith_5551234_12-16-2026_9-41-30 PM.wav"_s,
                                                    u"Bob Lee_5559876_12-16-2026_11-30-45 AM.wav"_s};
}

void CallsTransferTest::deleteForGood() {
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, left);
    QFETCH(QStringList, wavesLeft);
    // A file named as the call without a recording would be: its row names no file, so it stays.
    const QString unknown = u"UNKNOWN_UNKNOWN_12-16-2026_10-15-00 AM.wav"_s;
    QFile stray(store::path(*m_folder, store::Day16, unknown));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    const QByteArray before = data(store::Day16);

    QVERIFY(mdlCallsList::DeleteSelectedForGood(grid, rows, m_window));
    QByteArray expected;
    for (const int n : left)
        expected += before.mid((n - 1) * Size, Size);
    QCOMPARE(data(store::Day16), expected);
    QList<int> renumbered;
    for (int n = 1; n <= left.size(); ++n)
        renumbered.append(n);
    QCOMPARE(numbers(grid), renumbered);
    QStringList waves = QDir(m_folder->dayFolder(QDate(2026, 12, 16))).entryList({u"*.wav"_s}, QDir::Files);
    // The stray file is taken out of the list so that it can be compared with the fixture's own
    // recordings, and is checked separately below.
    waves.removeOne(unknown);
    QCOMPARE(waves, wavesLeft);
    QVERIFY(hasFile(store::Day16, unknown));
    QCOMPARE(m_window.itemCount, int(left.size()));
}

void CallsTransferTest::deletingEveryRowEmptiesTheGrid() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    QVERIFY(mdlCallsList::CopyOrMoveCall(grid.row(0), store::Day16, true)); // record 6 shares the recording
    grid.setRows(gui::folderRows(store::Day16));
    QVERIFY(mdlCallsList::DeleteSelectedForGood(grid, {0}, m_window));
    QVERIFY(hasFile(store::Day16, AnnMorning)); // the copy still names it
    // The copy has moved down to record 5 and is the last to name the morning recording, so the
    // file goes now. With the first delete six records have gone: the index entry past the end
    // drops by six, to 3, and entries of deleted calls vanish.
    QVERIFY(mdlCallsList::DeleteSelectedForGood(grid, {0, 1, 2, 3, 4}, m_window));
    QVERIFY(!hasFile(store::Day16, AnnMorning));
    QCOMPARE(data(store::Day16).size(), 0);
    // The record file stays, empty; only the recordings are removed with their calls.
    QVERIFY(QFile::exists(store::path(*m_folder, store::Day16, u"Data"_s)));
    QCOMPARE(grid.rowCount(), 0);
    QVERIFY(m_window.noItems);
    QVERIFY(!m_window.editMenu);
    QCOMPARE(m_window.itemCount, 0);
    // The entry past the end moved down with every record deleted before it.
    QCOMPARE(index(),
             QStringList({u"3:"_s + store::Day16, u"1:"_s + store::Saved, u"0002:"_s + store::Day15, Gone}));
}

void CallsTransferTest::recentCallsOfSeveralFoldersLeaveAtOnce_data() {
    QTest::addColumn<bool>("move"); // to the recycle folder, else for good
    QTest::newRow("deleted") << false;
    QTest::newRow("moved") << true;
}

void CallsTransferTest::recentCallsOfSeveralFoldersLeaveAtOnce() {
    QFETCH(bool, move);
    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Recycle"_s));
    // The entry added last is listed first, so record 2 comes before record 3 in the view.
    common::RecentIndex::add({3, store::Day16}, 30);
    common::RecentIndex::add({2, store::Day16}, 30);
    CallsGridModel grid(CallsGridModel::Layout::Main);
    mdlCallsList::FillLastView(grid, m_window);
    // Records 2, 3, 5, 1 of the 16th, 1 of Saved, 2 of the 15th, 1 of the 16th again.
    QCOMPARE(numbers(grid), QList<int>({2, 3, 5, 1, 1, 2, 1}));
    const QByteArray day16 = data(store::Day16);
    const QByteArray day15 = data(store::Day15);
    const QByteArray saved = data(store::Saved);
    const QString gina = u"Gina Park_3330000_11-2-2026_7-07-07 PM.wav"_s;
    const QString annEvening = u"Ann Smith_5551234_12-16-2026_9-41-30 PM.wav"_s;
    const QByteArray waves[] = {store::bytes(*m_folder, store::Day16, annEvening),
                                store::bytes(*m_folder, store::Saved, gina)};

    // Records 2 and 5 of the 16th, 1 of Saved and 2 of the 15th: one selection over three record
    // files, each with its own renumbering.
    const QList<int> rows{0, 2, 4, 5};
    // Last is the view and not a folder with records, so each call is taken from the folder its
    // own row names.
    QVERIFY(move ? mdlCallsList::CopyOrMoveSelected(grid, rows, u"Last"_s, store::Recycle, false, m_window)
                 : mdlCallsList::DeleteSelectedForGood(grid, rows, m_window));
    QCOMPARE(data(store::Day16), day16.first(Size) + day16.mid(2 * Size, 2 * Size));
    QCOMPARE(data(store::Saved), saved.mid(Size));
    QCOMPARE(data(store::Day15), day15.first(Size) + day15.mid(2 * Size));
    // The recycle folder gets the calls folder by folder in the order of the rows: 2 and 5 of the
    // 16th, then Saved's, then that of the 15th. Their index entries are dropped, not turned to
    // the new folder, as the last check shows.
    QCOMPARE(data(store::Recycle), move ? day16.mid(Size, Size) + day16.mid(4 * Size, Size) +
                                              saved.first(Size) + day15.mid(Size, Size)
                                        : QByteArray());
    QVERIFY(!hasFile(store::Day16, annEvening));
    QVERIFY(!hasFile(store::Saved, gina));
    QCOMPARE(store::bytes(*m_folder, store::Recycle, annEvening), move ? waves[0] : QByteArray());
    QCOMPARE(store::bytes(*m_folder, store::Recycle, gina), move ? waves[1] : QByteArray());
    // Bob's call moved down past the 16th's record 2; record 1 stayed where it was.
    QCOMPARE(numbers(grid), QList<int>({2, 1, 1}));
    QCOMPARE(grid.row(0).record.CallerName, u"Bob Lee"_s);
    // The index follows (the view dropped its dead entries).
    QCOMPARE(index(), QStringList({u"2:"_s + store::Day16, u"1:"_s + store::Day16, u"1:"_s + store::Day16}));
}

void CallsTransferTest::removeSelectedFromLastKeepsTheIndexOrder() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    mdlCallsList::FillLastView(grid, m_window);
    QCOMPARE(grid.rowCount(), 5);
    grid.sort(CallsGridModel::CallerColumn, Qt::DescendingOrder); // the view's order is not the index's
    // This entry is in the index but not in the grid, so every position in the index is now one
    // further than when the view was filled. Removing by remembered position would hit the wrong
    // line.
    common::RecentIndex::add({3, store::Day16}, 30);              // the line service lists a call meanwhile
    const QByteArray day = data(store::Day16);
    int morningRow = -1; // one of the two rows of record 1 of the 16th
    int savedRow = -1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.row(r).record.CallTime == u"9:05:07 AM" && morningRow < 0)
            morningRow = r;
        if (grid.row(r).folderKey == store::Saved)
            savedRow = r;
    }
    QVERIFY(morningRow >= 0 && savedRow >= 0);

    mdlCallsList::RemoveSelectedFromLast(grid, {savedRow, morningRow}, m_window);
    // Record 1 of the 16th was listed twice and one row was selected, so just one of its two
    // entries goes, here the earlier. The new entry for record 3 stays in front.
    QCOMPARE(index(), QStringList({u"3:"_s + store::Day16, u"5:"_s + store::Day16, u"2:"_s + store::Day15,
                                   u"1:"_s + store::Day16}));
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(data(store::Day16), day); // no record is touched
    QCOMPARE(m_window.itemCount, 3);

    // The remaining rows are all removed, but the entry the grid never showed must survive. The
    // window reports no items because the grid is empty, not the index.
    mdlCallsList::RemoveSelectedFromLast(grid, {0, 1, 2}, m_window);
    QCOMPARE(index(), QStringList({u"3:"_s + store::Day16}));
    QVERIFY(m_window.noItems);
    QVERIFY(!m_window.editMenu);
}

void CallsTransferTest::emptyFolderFiles() {
    mdlCallsList::EmptyFolderFiles(store::Saved, m_window);
    // Progress counts files, not calls: the record file and one recording. Unlike a move, it ends
    // at the last value and does not go back to zero.
    QCOMPARE(m_window.progressMaximum, 2);
    QCOMPARE(m_window.progressValues, QList<int>({0, 1, 2}));
    QVERIFY(!m_window.progressVisible);
    QCOMPARE(m_window.shownAgain, 1);
    QCOMPARE(QDir(m_folder->path(u"Data/Saved"_s)).entryList(QDir::Files), QStringList());
    QCOMPARE(data(store::Work).size(), Size); // subfolders stay
    // With its records gone, an entry for the folder would lead nowhere, so emptying has to clear
    // the index as well.
    QVERIFY(!index().contains(u"1:"_s + store::Saved));
    QCOMPARE(mdlCallsList::FolderDataSize(store::Saved), 0);

    QVERIFY(QDir(m_folder->root()).mkpath(u"Data/Recycle"_s));
    mdlCallsList::EmptyFolderFiles(store::Recycle, m_window);
    // An empty folder gives a maximum of zero, and the window is still shown again.
    QCOMPARE(m_window.progressMaximum, 0);
    QCOMPARE(m_window.shownAgain, 2);
}

void CallsTransferTest::fillLastViewPrunesDeadEntries() {
    CallsGridModel grid(CallsGridModel::Layout::Main);
    // Set while the grid is empty: the order has to hold for rows filled in later.
    grid.sort(CallsGridModel::DateColumn, Qt::AscendingOrder);
    mdlCallsList::FillLastView(grid, m_window);
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r)
        rows.append(grid.index(r, CallsGridModel::IndexColumn).data().toString() + u':' +
                    grid.index(r, CallsGridModel::MsgPathColumn).data().toString());
    // Sorted by date and time; record 1 of the 16th is listed twice.
    QCOMPARE(rows, QStringList({u"1:"_s + store::Saved, u"2:"_s + store::Day15, u"1:"_s + store::Day16,
                                u"1:"_s + store::Day16, u"5:"_s + store::Day16}));
    QCOMPARE(grid.index(4, CallsGridModel::DateColumn).data().toString(), u"12/16/2026 9:41:30 PM"_s);
    // Sorting touches only the rows; the file keeps its own order. The entry past the end and the
    // one for the absent folder are gone, the repeated one stays, and 0002 is written back as 2.
    QCOMPARE(index(), QStringList({u"5:"_s + store::Day16, u"1:"_s + store::Day16, u"1:"_s + store::Saved,
                                   u"2:"_s + store::Day15, u"1:"_s + store::Day16}));
    QCOMPARE(m_window.itemCount, 5);
    QCOMPARE(m_window.row, 0);
    QVERIFY(m_window.editMenu);
    QVERIFY(!m_window.noItems);
}

void CallsTransferTest::fillLastViewOfAMissingIndex() {
    QVERIFY(QFile::remove(m_folder->path(u"Data/Last"_s)));
    CallsGridModel grid(CallsGridModel::Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    // The grid holds rows of a folder beforehand, so this also shows that filling clears them when
    // there is nothing to list.
    mdlCallsList::FillLastView(grid, m_window);
    QCOMPARE(grid.rowCount(), 0);
    // QFileInfo gives size 0 for a file that does not exist as well, so only the next check proves
    // that an empty index was created.
    QCOMPARE(QFileInfo(m_folder->path(u"Data/Last"_s)).size(), 0);
    QVERIFY(QFile::exists(m_folder->path(u"Data/Last"_s)));
    QVERIFY(m_window.noItems);
    QVERIFY(!m_window.editMenu);
    QCOMPARE(m_window.itemCount, 0);
}

QTEST_MAIN(CallsTransferTest)
#include "tst_CallsTransfer.moc"
