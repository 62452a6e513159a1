// Moves of a thousand calls that run out of room or are cut off by the end of the program: afterwards
// every call is there exactly once, with its recording beside it. A deletion for good or an emptying cut
// off leaves no recording without its call once the program starts again, and a journal left behind
// removes nothing but recordings of the calls store. A store folder the desktop program
// cannot read costs the recent-calls index nothing.
#include <csignal>
#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include "CallsGridModel.h"
#include "DeletionJournal.h"
#include "FakeCallsWindow.h"
#include "Journal.h"
#include "ProgramFolder.h"
#include "RecordFile.h"
#include "SmallDisk.h"
#include "TransferJournal.h"
#include "WaveFileName.h"
#include "mdlCallsList.h"

using common::CallRecord;
using namespace Qt::StringLiterals;
namespace mdlCallsList = gui::mdlCallsList;

namespace {

// Where a child that deletes calls is cut off: just before it puts the first record file in place,
// just before it removes the first recording, or just before it removes the first recording once the
// record file itself went. The program's own file calls and Qt's come here first.
enum class CutAt { Nowhere, RecordFile, Recording, RecordingAfterRecordFile };
CutAt cutAt = CutAt::Nowhere;
bool recordFileGone = false;

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (cutAt == CutAt::RecordFile && QByteArrayView(to).endsWith("/Data"))
        ::raise(SIGKILL);
    return real(from, to);
}

extern "C" int unlink(const char* path) noexcept {
    static const auto real = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_NEXT, "unlink"));
    const bool recording = QByteArrayView(path).endsWith(".wav");
    if (recording &&
        (cutAt == CutAt::Recording || (cutAt == CutAt::RecordingAfterRecordFile && recordFileGone)))
        ::raise(SIGKILL);
    recordFileGone = recordFileGone || QByteArrayView(path).endsWith("/Data");
    return real(path);
}

namespace {

constexpr int Calls = 1000;
const QString From = u"\\Data\\Saved\\From\\"_s;
const QString To = u"\\Data\\Saved\\To\\"_s;

QString realFolder(const e2e::ProgramFolder& folder, const QString& key) {
    return folder.path(QString(key).replace(u'\\', u'/').mid(1));
}

QString callerOf(int i, const QString& name = u"Caller"_s) {
    return name + u" %1"_s.arg(i, 4, 10, QChar(u'0'));
}

// A recording of its own for each call, so a file that went to the wrong call shows.
QByteArray recordingOf(const QString& caller) {
    return "RIFF recording of " + caller.toUtf8();
}

// The calls, each with its recording, in the folder's record file (made with it).
bool makeCalls(const e2e::ProgramFolder& folder, const QString& key, int count,
               const QString& name = u"Caller"_s) {
    if (!QDir().mkpath(realFolder(folder, key)))
        return false;
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        CallRecord call;
        call.CallType = u"2"_s;
        call.CallerName = count == 1 ? name : callerOf(i, name);
        call.CallerNumber = u"5550100"_s;
        call.CallDate = u"12/16/2026"_s;
        call.CallTime = u"9:05:07 AM"_s;
        call.Length = u"0:00:12"_s;
        call.ReadMark = u"0"_s;
        records += call.encode();
        QFile wave(realFolder(folder, key) + common::WaveFileName(call));
        if (!wave.open(QIODevice::WriteOnly) || wave.write(recordingOf(call.CallerName)) < 0)
            return false;
    }
    QFile data(realFolder(folder, key) + u"Data"_s);
    return data.open(QIODevice::Append) && data.write(records) == records.size();
}

// Every call of the thousand is in exactly one of the folders, its recording beside it and nowhere
// else, and no copy or journal is left half made. Empty when so, else what is wrong.
QString storeProblem(const e2e::ProgramFolder& folder) {
    QHash<QString, QString> found; // caller -> folder key
    for (const QString& key : {From, To}) {
        QFile data(realFolder(folder, key) + u"Data"_s);
        if (!data.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = data.readAll();
        if (bytes.size() % CallRecord::RecordSize != 0)
            return u"a torn record in "_s + key;
        for (qsizetype at = 0; at < bytes.size(); at += CallRecord::RecordSize) {
            const CallRecord call = CallRecord::decode(bytes.mid(at, CallRecord::RecordSize));
            const QString caller = call.CallerName.trimmed();
            if (found.contains(caller))
                return caller + u" is there twice"_s;
            found.insert(caller, key);
            QFile wave(realFolder(folder, key) + common::WaveFileName(call));
            if (!wave.open(QIODevice::ReadOnly) || wave.readAll() != recordingOf(caller))
                return caller + u" has not its recording beside it in "_s + key;
        }
    }
    if (found.size() != Calls)
        return u"%1 calls of %2"_s.arg(found.size()).arg(Calls);
    for (const QString& key : {From, To}) {
        const QDir dir(realFolder(folder, key));
        const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
        if (files.size() != 1 + found.keys(key).size())
            return u"recordings without a call, or left halves, in "_s + key + u": "_s +
                   files.filter(u".tmp"_s).join(u' ') + files.filter(u".part"_s).join(u' ');
    }
    if (!QDir(folder.path(u".transfers"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty())
        return u"a journal is left"_s;
    return {};
}

// The grid shows the folder's calls; every row of it.
QList<int> showFolder(gui::CallsGridModel& grid, const QString& key) {
    grid.setRows(gui::folderRows(key));
    QList<int> rows;
    for (int r = 0; r < grid.rowCount(); ++r)
        rows.append(r);
    return rows;
}

// The child's part: moves every call of one folder to the other and says so after each one.
int mover(const QString& from, const QString& to) {
    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    const QList<int> rows = showFolder(grid, from);
    FakeCallsWindow window;
    window.onProgress = [](int value) {
        if (value > 0) {
            std::fputc('.', stdout);
            std::fflush(stdout);
        }
    };
    return mdlCallsList::CopyOrMoveSelected(grid, rows, from, to, false, window) ? 0 : 1;
}

// The child's part: deletes every call of the folder for good, cut off where it is told.
int deleter(const QString& key, const QByteArray& where) {
    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    const QList<int> rows = showFolder(grid, key);
    FakeCallsWindow window;
    cutAt = where == "record-file" ? CutAt::RecordFile : CutAt::Recording;
    return mdlCallsList::DeleteSelectedForGood(grid, rows, window) ? 0 : 1;
}

// A folder's records and recordings: every record's own recording beside it, nothing torn.
struct FolderState {
    int records = 0;
    int recordings = 0;
    QString problem;
};

FolderState stateOf(const e2e::ProgramFolder& folder, const QString& key) {
    FolderState state;
    QFile data(realFolder(folder, key) + u"Data"_s);
    const QByteArray bytes = data.open(QIODevice::ReadOnly) ? data.readAll() : QByteArray();
    if (bytes.size() % CallRecord::RecordSize != 0)
        state.problem = u"a torn record"_s;
    state.records = int(bytes.size() / CallRecord::RecordSize);
    for (qsizetype at = 0; at + CallRecord::RecordSize <= bytes.size(); at += CallRecord::RecordSize) {
        const CallRecord call = CallRecord::decode(bytes.mid(at, CallRecord::RecordSize));
        QFile wave(realFolder(folder, key) + common::WaveFileName(call));
        if (!wave.open(QIODevice::ReadOnly) || wave.readAll() != recordingOf(call.CallerName.trimmed()))
            state.problem = call.CallerName.trimmed() + u" has not its recording beside it"_s;
    }
    state.recordings = int(QDir(realFolder(folder, key)).entryList({u"*.wav"_s}, QDir::Files).size());
    return state;
}

// The child's part: empties the folder, cut off where it is told.
int emptier(const QString& key, const QByteArray& where) {
    FakeCallsWindow window;
    cutAt = where == "after-record-file" ? CutAt::RecordingAfterRecordFile : CutAt::Nowhere;
    mdlCallsList::EmptyFolderFiles(key, window);
    return 0;
}

// Every file of a folder, hidden ones too.
QStringList filesOf(const QString& path) {
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// The desktop program's recent-calls view, filled once.
int recentView() {
    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    FakeCallsWindow window;
    mdlCallsList::FillLastView(grid, window);
    std::printf("%d\n", grid.rowCount());
    return 0;
}

} // namespace

class TransferFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movesCutOffAtRandomMoments();
    void deletionCutOff_data();
    void deletionCutOff();
    void emptyingCutOff_data();
    void emptyingCutOff();
    void deletionJournals_data();
    void deletionJournals();
    void journalsFolderThatIsALink();
    void transferJournalsKeepToTheStore_data();
    void transferJournalsKeepToTheStore();
    void diskRunsOut_data();
    void diskRunsOut();
    void recentViewLeavesTheIndexOfAFolderItCannotRead();

private:
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    // What the shared layers journalled, as the desktop program writes it.
    QStringList m_journalled;
};

void TransferFaultsTest::init() {
    // A file system in memory: the thousand calls move quickly, flushes and all.
    if (QFileInfo(u"/dev/shm"_s).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_journalled.clear();
    common::setSystemJournal([this](const QString& source, const QString& text, qint32) {
        m_journalled.append(source + u"->"_s + text);
    });
}

void TransferFaultsTest::cleanup() {
    common::setSystemJournal({});
    m_folder.reset();
}

void TransferFaultsTest::movesCutOffAtRandomMoments() {
    QVERIFY(makeCalls(*m_folder, From, Calls));
    QVERIFY(QDir().mkpath(realFolder(*m_folder, To)));
    QRandomGenerator random(27);
    int cutInTheMiddle = 0;
    for (int round = 0; round < 20; ++round) {
        // Whichever folder holds more calls gives them to the other.
        const bool forth = QFileInfo(realFolder(*m_folder, From) + u"Data"_s).size() >=
                           QFileInfo(realFolder(*m_folder, To) + u"Data"_s).size();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--mover"_s, forth ? From : To, forth ? To : From});
        QVERIFY(child.waitForStarted(30000));
        // Cut off after some calls, at any moment of the next one: the moment is the test's
        // randomness, not a wait for something.
        const int after = int(random.bounded(2, 60));
        int moved = 0;
        int movedAtPace = 0;
        QElapsedTimer pace; // from the first calls reported, however many one read brings
        while (moved < after && child.state() == QProcess::Running) {
            if (child.waitForReadyRead(30000))
                moved += int(child.readAll().size());
            if (moved >= 1 && !pace.isValid()) {
                pace.start();
                movedAtPace = moved;
            }
        }
        const qint64 perCallUs =
            pace.isValid() ? pace.nsecsElapsed() / 1000 / std::max(1, moved - movedAtPace) : 0;
        QThread::usleep(random.bounded(quint32(perCallUs * 3 / 2 + 1)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next start of the desktop program.
        cutInTheMiddle += gui::transfers::finishCut().transfers;
        const QString problem = storeProblem(*m_folder);
        QVERIFY2(problem.isEmpty(), qPrintable(u"round %1: "_s.arg(round) + problem));
    }
    QVERIFY2(cutInTheMiddle > 0, "no cut fell inside a move");
}

void TransferFaultsTest::deletionCutOff_data() {
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<bool>("recordsWent"); // some of the calls' records were gone when it was cut off
    QTest::newRow("before the first records go") << QByteArray("record-file") << false;
    QTest::newRow("between records and their recordings") << QByteArray("recording") << true;
}

void TransferFaultsTest::deletionCutOff() {
    QFETCH(QByteArray, where);
    QFETCH(bool, recordsWent);
    // Two thousand calls in the recycle folder, all deleted for good.
    constexpr int Deleted = 2000;
    const QString recycle = u"\\Data\\Recycle\\"_s;
    QVERIFY(makeCalls(*m_folder, recycle, Deleted));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {u"--deleter"_s, recycle, QString::fromLatin1(where)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const FolderState cut = stateOf(*m_folder, recycle);
    QCOMPARE(cut.recordings, Deleted);
    QCOMPARE(cut.records < Deleted, recordsWent);

    // The next start of the desktop program: nothing lost, no recording left without its call.
    gui::transfers::finishCut();
    const FolderState after = stateOf(*m_folder, recycle);
    QVERIFY2(after.problem.isEmpty(), qPrintable(after.problem));
    QCOMPARE(after.records, cut.records);
    QCOMPARE(after.recordings, after.records);
    QVERIFY(QDir(m_folder->path(u".transfers"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TransferFaultsTest::emptyingCutOff_data() {
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut once the record file went") << QByteArray("after-record-file") << true;
    QTest::newRow("run to its end") << QByteArray("nowhere") << false;
}

void TransferFaultsTest::emptyingCutOff() {
    QFETCH(QByteArray, where);
    QFETCH(bool, cut);
    // Two thousand calls in the recycle folder, whose names come after the record file's, and one an
    // older line service named after a caller ".hidden": a hidden file.
    const QString recycle = u"\\Data\\Recycle\\"_s;
    QVERIFY(makeCalls(*m_folder, recycle, 2000, u"Zoe"_s));
    QVERIFY(makeCalls(*m_folder, recycle, 1, u".hidden"_s));
    const QString folder = realFolder(*m_folder, recycle);
    QVERIFY(filesOf(folder).contains(u".hidden_5550100_12-16-2026_9-05-07 AM.wav"_s));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {u"--emptier"_s, recycle, QString::fromLatin1(where)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), cut ? QProcess::CrashExit : QProcess::NormalExit);
    if (cut) {
        QVERIFY(!QFile::exists(folder + u"Data"_s));
        QCOMPARE(filesOf(folder).size(), 2001);
    }

    // The next start of the desktop program: the emptying is finished, hidden files and all.
    QCOMPARE(gui::transfers::finishCut().deletions, cut ? 21 : 0);
    QCOMPARE(filesOf(folder), QStringList());
    QVERIFY(filesOf(m_folder->path(u".transfers"_s)).isEmpty());
}

void TransferFaultsTest::deletionJournals_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");    // the file the journal would have removed, below the folder
    QTest::addColumn<bool>("carriedOut"); // else refused and set aside
    const QString day = u"\\Data\\Log\\2026\\12\\16\\"_s;
    QTest::newRow("a hidden recording no record names")
        << day << u".hidden_5550100_12-16-2026_9-05-07 AM.wav"_s
        << u"Data/Log/2026/12/16/.hidden_5550100_12-16-2026_9-05-07 AM.wav"_s << true;
    QTest::newRow("the record file") << day << u"Data"_s << u"Data/Log/2026/12/16/Data"_s << false;
    QTest::newRow("a greeting") << u"\\Greets\\"_s << u"g.wav"_s << u"Greets/g.wav"_s << false;
    QTest::newRow("the language file")
        << u"\\Trans\\"_s << u"English.txt"_s << u"Trans/English.txt"_s << false;
    QTest::newRow("a folder up") << u"\\Data\\Saved\\..\\..\\Greets\\"_s << u"g.wav"_s << u"Greets/g.wav"_s
                                 << false;
    QTest::newRow("a path for a name")
        << u"\\Data\\Saved\\"_s << u"../../Greets/g.wav"_s << u"Greets/g.wav"_s << false;
    QTest::newRow("a store folder that is a link")
        << u"\\Data\\Saved\\Linked\\"_s << u"Ann_1_x.wav"_s << u"outside/Ann_1_x.wav"_s << false;
    QTest::newRow("larger than any journal")
        << day << u"Ann_1_x.wav"_s << u"Data/Log/2026/12/16/Ann_1_x.wav"_s << false;
}

void TransferFaultsTest::deletionJournals() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(bool, carriedOut);
    // A call of the day, so the day's record file is there; the file the journal names has no record.
    QVERIFY(makeCalls(*m_folder, u"\\Data\\Log\\2026\\12\\16\\"_s, 1, u"Ann"_s));
    QVERIFY(writeFile(m_folder->path(file), "RIFF not named by any record"));
    QVERIFY(QDir().mkpath(m_folder->path(u"Data/Saved"_s)));
    QVERIFY(QFile::link(m_folder->path(u"outside"_s), m_folder->path(u"Data/Saved/Linked"_s)));
    QByteArray text = "Vellumor deletion 1\n" + key.toUtf8() + '\t' + name.toUtf8() + '\n';
    if (QByteArrayView(QTest::currentDataTag()).startsWith("larger"))
        text += QByteArray(5 << 20, '\n');
    const QString journal = m_folder->path(u".transfers/1-cut.deletion"_s);
    QVERIFY(writeFile(journal, text));

    QCOMPARE(gui::transfers::finishCut().deletions, carriedOut ? 1 : 0);
    QCOMPARE(QFile::exists(m_folder->path(file)), !carriedOut);
    QVERIFY(QFile::exists(m_folder->path(u"Data/Log/2026/12/16/Data"_s)));
    QVERIFY(!QFile::exists(journal));
    QCOMPARE(QFile::exists(journal + u".refused"_s), !carriedOut);
    QCOMPARE(m_journalled.size(), carriedOut ? 0 : 1);
    if (!carriedOut)
        QVERIFY2(m_journalled.first().contains(u"1-cut.deletion is not carried out"_s),
                 qPrintable(m_journalled.first()));
    // Set aside once: the next start neither takes it up nor journals it again.
    QCOMPARE(gui::transfers::finishCut().deletions, 0);
    QCOMPARE(m_journalled.size(), carriedOut ? 0 : 1);
}

void TransferFaultsTest::journalsFolderThatIsALink() {
    // The journals' folder replaced by a link to a folder elsewhere, which holds files of its own
    // whose names the clean-up would take for its leftovers and journals.
    const QString elsewhere = m_folder->path(u"elsewhere"_s);
    for (const QString& name : {u".profile"_s, u"7-x.deletion"_s, u"7-x.transfer"_s})
        QVERIFY(writeFile(elsewhere + u'/' + name, "mine"));
    QVERIFY(writeFile(m_folder->path(u"Data/Saved/Ann_1_x.wav"_s), "RIFF"));
    QVERIFY(writeFile(elsewhere + u"/7-x.deletion"_s, "Vellumor deletion 1\n\\Data\\Saved\\\tAnn_1_x.wav\n"));
    const QString journals = m_folder->path(u".transfers"_s);
    QVERIFY(QFile::link(elsewhere, journals));

    const gui::transfers::Finished finished = gui::transfers::finishCut();
    QCOMPARE(finished.transfers + finished.deletions, 0);
    QCOMPARE(filesOf(elsewhere).size(), 3);
    QVERIFY(QFile::exists(m_folder->path(u"Data/Saved/Ann_1_x.wav"_s)));
    QCOMPARE(m_journalled.size(), 1);
    QVERIFY2(m_journalled.first().contains(u" is a link"_s), qPrintable(m_journalled.first()));
    // Set aside, the link itself: the program makes its own folder again for the next journal.
    QVERIFY(QFileInfo(journals + u".refused"_s).isSymLink());
    const std::optional<QStringList> written =
        gui::transfers::writeDeletion({{u"\\Data\\Saved\\"_s, u"x.wav"_s}});
    QVERIFY(written && written->size() == 1);
    QVERIFY(written->first().startsWith(journals + u'/'));
    QVERIFY(QFileInfo(journals).isDir() && !QFileInfo(journals).isSymLink());
    QCOMPARE(filesOf(elsewhere).size(), 3);

    // A link made while the program runs takes no journal either.
    QVERIFY(QDir(journals).removeRecursively());
    QVERIFY(QFile::link(elsewhere, journals));
    QVERIFY(!gui::transfers::writeDeletion({{u"\\Data\\Saved\\"_s, u"x.wav"_s}}));
    QCOMPARE(filesOf(elsewhere).size(), 3);
}

void TransferFaultsTest::transferJournalsKeepToTheStore_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("sourceFolder"); // where the source's files really are
    QTest::newRow("into a folder outside the calls store")
        << u"\\Data\\Saved\\From\\"_s << u"\\Greets\\"_s << u"Data/Saved/From/"_s;
    QTest::newRow("out of a store folder that is a link")
        << u"\\Data\\Saved\\Linked\\"_s << u"\\Data\\Saved\\To\\"_s << u"outside/"_s;
}

// A move of calls left behind, its journal changed: carried out, it would take files out of the store or
// change those a link leads to. It is set aside, and nothing of either folder changes.
void TransferFaultsTest::transferJournalsKeepToTheStore() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, sourceFolder);
    QVERIFY(makeCalls(*m_folder, u"\\"_s + QString(sourceFolder).replace(u'/', u'\\'), 1, u"Ann"_s));
    QVERIFY(QDir().mkpath(m_folder->path(u"Data/Saved/To"_s)));
    QVERIFY(QDir().mkpath(m_folder->path(u"Greets"_s)));
    QVERIFY(QFile::link(m_folder->path(u"outside"_s), m_folder->path(u"Data/Saved/Linked"_s)));
    const QString data = m_folder->path(sourceFolder + u"Data"_s);
    QFile records(data);
    QVERIFY(records.open(QIODevice::ReadOnly));
    const QByteArray before = records.readAll();
    records.close();
    const QString wave = common::WaveFileName(CallRecord::decode(before));
    const std::optional<std::pair<quint64, quint64>> id = gui::transfers::recordFileId(source);
    QVERIFY(id);
    const std::optional<QString> journal = gui::transfers::write(
        {false,
         destination,
         0,
         {{source, id->first, id->second, 1, before, gui::transfers::WavePlan::Rename}}});
    QVERIFY(journal);

    QCOMPARE(gui::transfers::finishCut().transfers, 0);
    QVERIFY(records.open(QIODevice::ReadOnly));
    QCOMPARE(records.readAll(), before);
    QVERIFY(QFile::exists(m_folder->path(sourceFolder + wave)));
    QCOMPARE(filesOf(m_folder->path(u"Greets"_s)), QStringList());
    QCOMPARE(filesOf(m_folder->path(u"Data/Saved/To"_s)), QStringList());
    QVERIFY(QFile::exists(*journal + u".refused"_s));
    QCOMPARE(m_journalled.size(), 1);
}

void TransferFaultsTest::diskRunsOut_data() {
    QTest::addColumn<bool>("roomAtFirst");
    QTest::addColumn<int>("notMoved");
    // The room to write the source's records again goes or comes back before call 501. The last
    // call needs none: its record goes by cutting the file.
    QTest::newRow("room runs out") << true << Calls / 2 - 1;
    QTest::newRow("room comes back") << false << Calls / 2;
}

void TransferFaultsTest::diskRunsOut() {
    QFETCH(bool, roomAtFirst);
    QFETCH(int, notMoved);
    e2e::SmallDisk disk(m_folder->path(u"Data/Saved"_s), 8 << 20);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    QVERIFY(makeCalls(*m_folder, From, Calls));
    QVERIFY(QDir().mkpath(realFolder(*m_folder, To)));
    // Enough to append a record and keep a journal, not to write the source's records anew.
    constexpr qint64 Short = 64 << 10;
    constexpr qint64 Plenty = 1 << 20;
    QVERIFY(disk.fillLeaving(roomAtFirst ? Plenty : Short));

    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    const QList<int> rows = showFolder(grid, From);
    FakeCallsWindow window;
    bool changed = false;
    window.onProgress = [&](int value) {
        if (value == Calls / 2 + 1)
            changed = roomAtFirst ? disk.fillLeaving(Short) : disk.unfill();
    };
    QVERIFY(!mdlCallsList::CopyOrMoveSelected(grid, rows, From, To, false, window));
    QVERIFY(changed);
    QCOMPARE(window.notMoved, QList<int>{notMoved});
    QCOMPARE(grid.rowCount(), notMoved); // the rows of the calls that stayed
    const QString problem = storeProblem(*m_folder);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(QFileInfo(realFolder(*m_folder, From) + u"Data"_s).size(),
             qint64(notMoved) * CallRecord::RecordSize);
}

void TransferFaultsTest::recentViewLeavesTheIndexOfAFolderItCannotRead() {
    if (::geteuid() != 0)
        QSKIP("needs root to run the view as a user who cannot read a folder");
    QVERIFY(m_folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA "/store")));
    const QByteArray index = "5:\\Data\\Log\\2026\\12\\16\\\r\n1:\\Data\\Saved\\\r\n"
                             "1:\\Data\\Log\\2026\\12\\16\\\r\n0002:\\Data\\Log\\2026\\12\\15\\\r\n";
    QFile last(m_folder->path(u"Data/Last"_s));
    QVERIFY(last.open(QIODevice::WriteOnly) && last.write(index) == index.size());
    last.close();
    // The view's user may write the index (a rewrite would go through) but not read the 16th.
    for (const QString& path : {m_folder->root(), m_folder->path(u"Data/Log"_s),
                                m_folder->path(u"Data/Log/2026"_s), m_folder->path(u"Data/Log/2026/12"_s),
                                m_folder->path(u"Data/Log/2026/12/15"_s), m_folder->path(u"Data/Saved"_s)})
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(m_folder->path(u"Data"_s), QFileDevice::Permissions(0x7777)));
    QVERIFY(QFile::setPermissions(m_folder->path(u"Data/Last"_s), QFileDevice::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(m_folder->dayFolder(QDate(2026, 12, 16)), {}));

    QProcess view;
    view.start(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s,
                              QCoreApplication::applicationFilePath(), u"--recent-view"_s});
    QVERIFY2(view.waitForFinished(30000), qPrintable(view.errorString()));
    QCOMPARE(view.exitCode(), 0);
    QCOMPARE(view.readAllStandardOutput().trimmed(), QByteArray("2")); // Saved and the 15th
    QVERIFY(last.open(QIODevice::ReadOnly));
    QCOMPARE(last.readAll(), index);
}

int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], "--recent-view") == 0) {
        QCoreApplication app(argc, argv);
        return recentView();
    }
    if (argc == 4 && qstrcmp(argv[1], "--deleter") == 0) {
        QCoreApplication app(argc, argv);
        return deleter(QString::fromUtf8(argv[2]), argv[3]);
    }
    if (argc == 4 && qstrcmp(argv[1], "--emptier") == 0) {
        QCoreApplication app(argc, argv);
        return emptier(QString::fromUtf8(argv[2]), argv[3]);
    }
    if (argc == 4 && qstrcmp(argv[1], "--mover") == 0) {
        QCoreApplication app(argc, argv);
        return mover(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TransferFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TransferFaults.moc"
