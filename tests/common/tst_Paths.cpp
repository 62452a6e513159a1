/*
 * Checks how Windows-style paths and folder keys with backslashes become real paths on a file
 * system where letter case matters. The common functions find the program folder through
 * VELLUMOR_HOME, which init() points at a new temporary folder, so nothing outside it is touched.
 * Tests that need folders on disk make them in one spelling, ask for them in another, and compare
 * the answer with the spelling on disk. Functions ending in _data supply the rows for the test of
 * the same name.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AppPaths.h"
#include "FolderKey.h"

using namespace Qt::StringLiterals;

// Program-folder paths: the case-insensitive mapping, folder keys and day folders.
class TestPaths final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void appPathIsHome();
    void mapPath_data();
    void mapPath();
    void programFolderNameKept_data();
    void programFolderNameKept();
    void dayFolderKey_data();
    void dayFolderKey();
    void dataFilePathFindsFolderInOtherCase();
    void safeFolderKey_data();
    void safeFolderKey();
    void makeDayFolderMakesEachLevel();
    void makeDayFolderNeedsBase();
    void makeDayFolderKeepsExistingOtherCase();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString home() const { return m_home->path(); }
};

// Qt Test calls this before each test function and before each data row, so folders made for one
// row are gone for the next. Assigning the new folder destroys the old QTemporaryDir, which
// deletes its directory.
void TestPaths::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(home()));
}

void TestPaths::appPathIsHome() {
    QCOMPARE(common::appPath(), home());
    // Slashes at the end of the variable must not reach the result, or every joined path would
    // hold a double separator.
    qputenv("VELLUMOR_HOME", QFile::encodeName(home() + u"//"));
    QCOMPARE(common::appPath(), home());
}

void TestPaths::mapPath_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact spelling") << u"\\Data\\Log"_s << u"/Data/Log"_s;
    QTest::newRow("other case") << u"\\data\\LOG\\2026"_s << u"/Data/Log/2026"_s;
    QTest::newRow("trailing separator kept") << u"\\DATA\\log\\"_s << u"/Data/Log/"_s;
    // The test makes no "Saved" folder, so that segment and "New" come back as given, while "data"
    // still takes the spelling "Data" from disk.
    QTest::newRow("missing segment keeps spelling") << u"\\data\\Saved\\New\\"_s << u"/Data/Saved/New/"_s;
    // Below "Nope" there is no directory to search, so "data" stays in lower case even though the
    // program folder itself holds a "Data".
    QTest::newRow("below a missing segment") << u"\\Nope\\data\\"_s << u"/Nope/data/"_s;
    QTest::newRow("file in other case") << u"\\data\\LAST"_s << u"/Data/Last"_s;
}

void TestPaths::mapPath() {
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QVERIFY(QDir(home()).mkpath(u"Data/Log/2026"_s));
    // The last segment may also name a file: "\data\LAST" has to find this one.
    QFile last(home() + u"/Data/Last");
    QVERIFY(last.open(QIODevice::WriteOnly));
    last.close();
    QCOMPARE(common::programPath(relative), QString(home() + expected));
    QCOMPARE(common::mapPath(home() + relative), QString(home() + expected));
    QVERIFY(!QFileInfo::exists(home() + u"/Data/Saved")); // mapping creates nothing
}

void TestPaths::programFolderNameKept_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("backslash") << u"bs\\x"_s;
    // On Unix a backslash is an ordinary character in a file name, so it must not be turned into a
    // slash or cut off here.
    QTest::newRow("backslash at the end") << u"bs\\"_s;
    QTest::newRow("blanks and quotes") << u"a \"b\" 'c'"_s;
    QTest::newRow("shell and format marks") << u"$(x) %f"_s;
    QTest::newRow("letters beyond ASCII") << u"Zo\u00eb \u00dcnal"_s;
}

// The program folder's own name is taken as it is spelled; only the part below it is a Windows path.
void TestPaths::programFolderNameKept() {
    QFETCH(QString, name);
    const QString folder = home() + u'/' + name;
    QVERIFY(QDir(folder).mkpath(u"Data/Log"_s));
    // Replaces the value set by init(), so the path has to follow the variable as it is now.
    qputenv("VELLUMOR_HOME", QFile::encodeName(folder));
    QCOMPARE(common::appPath(), folder);
    QCOMPARE(common::programPath(u"\\data\\LOG\\"_s), QString(folder + u"/Data/Log/"_s));
    QCOMPARE(common::programPath(u"\\Data\\Saved"_s), QString(folder + u"/Data/Saved"_s));
    QCOMPARE(common::mapPath(folder + u"\\DATA\\log\\2026"_s), QString(folder + u"/Data/Log/2026"_s));
    QCOMPARE(common::mapPath(folder), folder);
    // Unlike mapPath(), spelledPath() turns the separators but does not look for the case on disk:
    // "data" stays as given although the folder is "Data".
    QCOMPARE(common::spelledPath(folder + u"\\data\\Log"_s), QString(folder + u"/data/Log"_s));
}

void TestPaths::dayFolderKey_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("key");
    // Month 5 and day 7 must be written "05" and "07", as the folder names have a fixed width.
    QTest::newRow("padded month and day") << QDate(2007, 5, 7) << u"\\Data\\Log\\2007\\05\\07\\"_s;
    QTest::newRow("two-digit month and day") << QDate(2026, 12, 16) << u"\\Data\\Log\\2026\\12\\16\\"_s;
}

void TestPaths::dayFolderKey() {
    QFETCH(QDate, day);
    QFETCH(QString, key);
    QCOMPARE(common::dayFolderKey(day), key);
}

void TestPaths::dataFilePathFindsFolderInOtherCase() {
    QVERIFY(QDir(home()).mkpath(u"data/saved/Family"_s));
    // Each existing level takes its spelling from disk, so "family" becomes "Family". The file
    // name "Data" is added as it is, since no such file exists yet.
    QCOMPARE(common::dataFilePath(u"\\Data\\Saved\\family\\"), QString(home() + u"/data/saved/Family/Data"));
    QCOMPARE(common::folderPath(common::RecycleFolderKey), QString(home() + u"/data/Recycle/"));
}

void TestPaths::safeFolderKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("safe");
    QTest::newRow("day folder") << u"\\Data\\Log\\2007\\05\\17\\"_s << true;
    QTest::newRow("saved subfolder") << u"\\Data\\Saved\\My calls\\"_s << true;
    QTest::newRow("no leading separator") << u"Data\\Log\\"_s << false;
    QTest::newRow("no trailing separator") << u"\\Data\\Log"_s << false;
    QTest::newRow("parent segment") << u"\\Data\\..\\..\\etc\\"_s << false;
    QTest::newRow("dot segment") << u"\\Data\\.\\Log\\"_s << false;
    QTest::newRow("empty segment") << u"\\Data\\\\Log\\"_s << false;
    QTest::newRow("slash") << u"\\Data\\Log/x\\"_s << false;
    QTest::newRow("root only") << u"\\"_s << false;
    // A plain name without separators is no folder key, even if it is used elsewhere as a view's
    // name.
    QTest::newRow("virtual Last") << u"Last"_s << false;
    QTest::newRow("control character") << u"\\Data\\a\nb\\"_s << false;
}

void TestPaths::safeFolderKey() {
    QFETCH(QString, key);
    QFETCH(bool, safe);
    QCOMPARE(common::isSafeFolderKey(key), safe);
}

void TestPaths::makeDayFolderMakesEachLevel() {
    QVERIFY(QDir(home()).mkpath(u"Data/Log"_s));
    // Starts with Data/Log alone, so the year, the month "03" and the day "04" are three separate
    // levels to make.
    QVERIFY(common::makeDayFolder(QDate(2026, 3, 4)));
    QVERIFY(QFileInfo(home() + u"/Data/Log/2026/03/04").isDir());
    QVERIFY(common::makeDayFolder(QDate(2026, 3, 4))); // already there
}

void TestPaths::makeDayFolderNeedsBase() {
    // Without Data/Log the call fails and must not make the base itself, which the next check
    // confirms.
    QVERIFY(!common::makeDayFolder(QDate(2026, 3, 4)));
    QVERIFY(!QFileInfo::exists(home() + u"/Data"));
    // A file where the month folder belongs counts as existing, so nothing below it is made.
    QVERIFY(QDir(home()).mkpath(u"Data/Log/2026"_s));
    QFile blocker(home() + u"/Data/Log/2026/03");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!common::makeDayFolder(QDate(2026, 3, 4)));
    QVERIFY(QFileInfo(home() + u"/Data/Log/2026/03").isFile());
}

void TestPaths::makeDayFolderKeepsExistingOtherCase() {
    QVERIFY(QDir(home()).mkpath(u"data/log"_s));
    // The day goes below the existing "data/log"; a second tree named "Data" beside it would split
    // the store in two.
    QVERIFY(common::makeDayFolder(QDate(2026, 12, 16)));
    QVERIFY(QFileInfo(home() + u"/data/log/2026/12/16").isDir());
    QVERIFY(!QFileInfo::exists(home() + u"/Data"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_Paths.moc"
