/*
 * Runs a folder search over a small fixture store and checks which calls reach the grid and in
 * which order. A fresh store folder is made before a test runs and dropped after it. Most tests go
 * through one helper, which starts the walk, waits in the event loop for its end and turns the
 * grid into text to compare. The stop test drives the walk itself, because it has to step in
 * halfway.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "FolderSearch.h"
#include "StoreFixture.h"

using gui::CallsGridModel;
using gui::FolderSearch;
using namespace Qt::StringLiterals;

namespace {

// "caller name@folder key#record number" of every row, in grid order.
QStringList rowsOf(const CallsGridModel& grid) {
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        rows.append(grid.row(r).record.CallerName + u'@' + grid.row(r).folderKey + u'#' +
                    QString::number(grid.row(r).index));
    }
    return rows;
}

} // namespace

// The test table keeps its cells by meta type, so Filters needs one to be a column and to be
// fetched again.
Q_DECLARE_METATYPE(FolderSearch::Filters)

class FolderSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Qt Test calls this after each data row too, so files a row adds to the store do not reach
    // the next one.
    void cleanup() { m_folder.reset(); }

    void walksEachFolderBeforeItsSubfolders();
    void filters_data();
    void filters();
    void stopEndsTheWalk();
    void entersStoreFoldersOnly_data();
    void entersStoreFoldersOnly();

private:
    // Runs a search to its end; the rows found.
    QStringList search(CallsGridModel& grid, const QString& scope, const FolderSearch::Filters& filters);

    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

void FolderSearchTest::init() {
    m_folder = store::make();
    // When this fails, Qt Test does not run the test function, so the tests can use m_folder
    // without a null check.
    QVERIFY(m_folder);
}

QStringList FolderSearchTest::search(CallsGridModel& grid, const QString& scope,
                                     const FolderSearch::Filters& filters) {
    FolderSearch walk(grid);
    // Both spies are connected before the start, so signals sent during the call count too.
    QSignalSpy finished(&walk, &FolderSearch::finished);
    QSignalSpy counts(&walk, &FolderSearch::countChanged);
    walk.SearchFolderTree(scope, filters);
    // wait() sees only signals sent after it begins, so the walk has to end from the event loop,
    // not inside SearchFolderTree.
    if (!finished.wait(30000))
        return {u"search did not finish"_s};
    // A good end is one finished signal whose count, like the last countChanged, equals the grid's
    // rows, with bSearching() already false. Failures come back as text because QVERIFY cannot
    // return from a function with a result.
    if (finished.size() != 1 || finished.first().first().toInt() != grid.rowCount() || walk.bSearching() ||
        counts.isEmpty() || counts.last().first().toInt() != grid.rowCount())
        return {u"wrong end"_s};
    return rowsOf(grid);
}

void FolderSearchTest::walksEachFolderBeforeItsSubfolders() {
    CallsGridModel grid(CallsGridModel::Layout::Search);
    const QStringList rows = search(grid, u"\\Data"_s, {u"Ivan"_s, u"3"_s, {}, false, false});
    // Ivan matches by name, the others by a number containing 3. Rows of Saved come before the row
    // of Work below it, and record numbers rise within a folder.
    QCOMPARE(rows,
             QStringList({u"Frank smith@"_s + store::Day15 + u"#3", u"Ann Smith@"_s + store::Day16 + u"#1",
                          u"Ann Smith@"_s + store::Day16 + u"#5", u"Gina Park@"_s + store::Saved + u"#1",
                          u"Henry@"_s + store::Saved + u"#2", u"Ivan Smith@"_s + store::Work + u"#1"}));
}

void FolderSearchTest::filters_data() {
    QTest::addColumn<FolderSearch::Filters>("filters");
    QTest::addColumn<QStringList>("callers");
    // Case counts: "smith" finds Frank smith but not Ann Smith.
    QTest::newRow("lower-case smith")
        << FolderSearch::Filters{u"smith"_s, {}, {}, false, false} << QStringList{u"Frank smith"_s};
    QTest::newRow("Smith") << FolderSearch::Filters{u"Smith"_s, {}, {}, false, false}
                           << QStringList{u"Ann Smith"_s, u"Carol Smithers"_s, u"Ann Smith"_s,
                                          u"Ivan Smith"_s};
    QTest::newRow("mit, anywhere") << FolderSearch::Filters{u"mit"_s, {}, {}, false, false}
                                   << QStringList{u"Frank smith"_s, u"Ann Smith"_s, u"Carol Smithers"_s,
                                                  u"Ann Smith"_s, u"Ivan Smith"_s};
    // Either text is enough: Eve matches by name, Bob Lee by number.
    QTest::newRow("name or number") << FolderSearch::Filters{u"Eve"_s, u"9876"_s, {}, false, false}
                                    << QStringList{u"Eve"_s, u"Bob Lee"_s};
    QTest::newRow("note") << FolderSearch::Filters{{}, {}, u"invoice"_s, false, false}
                          << QStringList{u"Bob Lee"_s};
    QTest::newRow("note, other case")
        << FolderSearch::Filters{{}, {}, u"INVOICE"_s, false, false} << QStringList{};
    // The flag narrows the text matches: of the four rows for "Smith", both of Ann Smith drop out.
    QTest::newRow("flagged only") << FolderSearch::Filters{u"Smith"_s, {}, {}, true, false}
                                  << QStringList{u"Carol Smithers"_s, u"Ivan Smith"_s};
    // Without the voice filter, "3" also finds Henry.
    QTest::newRow("voice only") << FolderSearch::Filters{{}, u"3"_s, {}, false, true}
                                << QStringList{u"Frank smith"_s, u"Ann Smith"_s, u"Ann Smith"_s,
                                               u"Gina Park"_s};
    QTest::newRow("flagged with voice") << FolderSearch::Filters{{}, u"5"_s, {}, true, true}
                                        << QStringList{u"Bob Lee"_s, u"Carol Smithers"_s};
    // Flagged calls exist, as the rows above show, but a mark alone selects none of them.
    QTest::newRow("no text finds nothing") << FolderSearch::Filters{{}, {}, {}, true, false} << QStringList{};
}

void FolderSearchTest::filters() {
    QFETCH(FolderSearch::Filters, filters);
    QFETCH(QStringList, callers);
    CallsGridModel grid(CallsGridModel::Layout::Search);
    search(grid, u"\\Data"_s, filters);
    QStringList found;
    for (int r = 0; r < grid.rowCount(); ++r)
        found.append(grid.row(r).record.CallerName);
    QCOMPARE(found, callers);
}

void FolderSearchTest::stopEndsTheWalk() {
    CallsGridModel grid(CallsGridModel::Layout::Search);
    FolderSearch walk(grid);
    // Stop as soon as the saved folder gives its first rows: its subfolder is not searched.
    connect(&grid, &CallsGridModel::rowsInserted, &walk, [&](const QModelIndex&, int first) {
        if (grid.row(first).folderKey == store::Saved)
            walk.stop();
    });
    QSignalSpy finished(&walk, &FolderSearch::finished);
    QSignalSpy status(&walk, &FolderSearch::countChanged);
    walk.SearchFolderTree(u"\\Data"_s, {u"Ivan"_s, u"3"_s, {}, false, false});
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toInt(), grid.rowCount());
    const QStringList rows = rowsOf(grid);
    QCOMPARE(rows.mid(0, 3),
             QStringList({u"Frank smith@"_s + store::Day15 + u"#3", u"Ann Smith@"_s + store::Day16 + u"#1",
                          u"Ann Smith@"_s + store::Day16 + u"#5"}));
    // A full walk gives six rows. How many of Saved's two arrive before the stop takes effect is
    // left open.
    QVERIFY(rows.size() < 6);
    QVERIFY(!rows.join(u' ').contains(u"Ivan"));
    QVERIFY(!walk.bSearching());
    QVERIFY(!status.isEmpty());
    QCoreApplication::processEvents(); // a slice still queued ends nothing twice
    QCOMPARE(finished.size(), 1);
}

void FolderSearchTest::entersStoreFoldersOnly_data() {
    QTest::addColumn<QString>("scope");
    QTest::newRow("key without its backslash") << u"\\Data\\Saved"_s;
    QTest::newRow("key with it") << u"\\Data\\Saved\\"_s;
}

void FolderSearchTest::entersStoreFoldersOnly() {
    QFETCH(QString, scope);
    const QString saved = m_folder->path(u"Data/Saved"_s);
    // With Work's records copied into them, a folder that is entered shows up as a row of its own.
    const QByteArray ivan = store::bytes(*m_folder, store::Work, u"Data"_s);
    for (const QString& name : {u".Old"_s, u"Locked"_s}) {
        QVERIFY(QDir(saved).mkdir(name));
        QFile data(saved + u'/' + name + u"/Data"_s);
        QVERIFY(data.open(QIODevice::WriteOnly));
        QCOMPARE(data.write(ivan), ivan.size());
    }
    // Only the write permission goes; listing the folder and opening its file still work.
    QVERIFY(QFile::setPermissions(saved + u"/Locked"_s, QFile::ReadOwner | QFile::ExeOwner));
    // If the link were followed, Ivan would appear a second time, under Also.
    QVERIFY(QFile::link(saved + u"/Work"_s, saved + u"/Also"_s));

    CallsGridModel grid(CallsGridModel::Layout::Search);
    const QStringList rows = search(grid, scope, {{}, u"2220000"_s, {}, false, false});
    // Restored before the comparison, which leaves the function on failure, so that the folder's
    // contents can be deleted afterwards.
    QFile::setPermissions(saved + u"/Locked"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A read-only folder is searched; a hidden one and a link are no store folders, as the trees show.
    QCOMPARE(rows, QStringList(
                       {u"Ivan Smith@\\Data\\Saved\\Locked\\#1"_s, u"Ivan Smith@\\Data\\Saved\\Work\\#1"_s}));
}

// Supplies the application object that the event loop behind wait() needs.
QTEST_MAIN(FolderSearchTest)
#include "tst_FolderSearch.moc"
