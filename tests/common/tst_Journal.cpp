/*
 * Checks the daily journal files and the hook through which shared code reports to the program. A
 * line passes from appendJournalLine to the file that journalFile names for the current day, while
 * writeSystemJournal hands its arguments to the installed writer and touches no file. The folder
 * is looked up below the home set in init, and the tests that expect output create it first. The
 * installed writer is shared by the whole process, so the test that sets it also clears it.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "Journal.h"
#include "RegionalFormat.h"

using namespace Qt::StringLiterals;

class TestJournal final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fileName();
    void appendsLines();
    void missingFolderFails();
    void fileTakenAwayMeanwhile_data();
    void fileTakenAwayMeanwhile();
    void systemJournalGoesToTheProgramsWriter();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestJournal::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
}

void TestJournal::fileName() {
    // Month, day and year are written without leading zeros, so 4 March 2026 becomes 3-4-2026.
    // With no folder there yet, the name falls back to "Journal".
    QCOMPARE(common::journalFile(QDate(2026, 3, 4), u"_Sys.txt"_s),
             QString(m_home->path() + u"/Journal/3-4-2026_Sys.txt"));
    // The folder is found whatever its case.
    QVERIFY(QDir(m_home->path()).mkdir(u"journal"_s));
    QCOMPARE(common::journalFile(QDate(2026, 12, 16), u"_WWW.txt"_s),
             QString(m_home->path() + u"/journal/12-16-2026_WWW.txt"));
}

void TestJournal::appendsLines() {
    QVERIFY(QDir(m_home->path()).mkdir(u"Journal"_s));
    // Taken before the first line is written. If midnight passes meanwhile, the lines may be in
    // the next day's file, and the test is skipped instead of failing.
    const QDate day = QDate::currentDate();
    QVERIFY(common::appendJournalLine(u"_Sys.txt"_s, u"frmLine->Started (0)"_s));
    QVERIFY(common::appendJournalLine(u"_Sys.txt"_s, u"Zoë\r\nsecond"_s));
    QFile file(common::journalFile(day, u"_Sys.txt"_s));
    if (!file.exists() && QDate::currentDate() != day)
        QSKIP("the day changed during the test");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // One time stamp is expected per call, not per line of text: the CR LF inside the second text
    // stays as it is and "second" follows without a time.
    static const QRegularExpression layout(
        uR"(^\d{1,2}:\d\d:\d\d [AP]M : frmLine->Started \(0\)\r\n\d{1,2}:\d\d:\d\d [AP]M : Zoë\r\nsecond\r\n$)"_s);
    QVERIFY2(layout.match(text).hasMatch(), qPrintable(text));
}

void TestJournal::missingFolderFails() {
    // The folder is not created on demand, so a missing one makes the call fail.
    QVERIFY(!common::appendJournalLine(u"_Sys.txt"_s, u"nowhere"_s));
    QVERIFY(!QFileInfo::exists(m_home->path() + u"/Journal"));
}

void TestJournal::fileTakenAwayMeanwhile_data() {
    QTest::addColumn<bool>("replaced");
    QTest::newRow("removed") << false;
    QTest::newRow("replaced by another file") << true;
}

// The day file stays open between lines; one removed or replaced meanwhile (the journal cleared) gets
// the next line in the file the path names now, never in the one that is gone.
void TestJournal::fileTakenAwayMeanwhile() {
    QFETCH(bool, replaced);
    QVERIFY(QDir(m_home->path()).mkdir(u"Journal"_s));
    const QDate day = QDate::currentDate();
    const QString path = common::journalFile(day, u"_Sys.txt"_s);
    // Opens the day file. The later removal takes away just its name, and writes through a handle
    // still open would go to a file nobody can reach.
    QVERIFY(common::appendJournalLine(u"_Sys.txt"_s, u"first"_s));
    QVERIFY(QFile::remove(path));
    if (replaced) {
        // Goes out of scope before the next journal line, which flushes and closes it, so its text
        // is on disk first.
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(other.write("other\r\n"), 7);
    }
    QVERIFY(common::appendJournalLine(u"_Sys.txt"_s, u"second"_s));
    if (QDate::currentDate() != day)
        QSKIP("the day changed during the test");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(!text.contains(u"first"_s) && text.endsWith(u" : second\r\n"_s), qPrintable(text));
    // A replacement file is appended to, not truncated: its own text has to come before the new
    // line.
    QCOMPARE(text.startsWith(u"other\r\n"_s), replaced);
}

void TestJournal::systemJournalGoesToTheProgramsWriter() {
    QVERIFY(QDir(m_home->path()).mkdir(u"Journal"_s));
    // No writer handed in: the shared layers journal nothing at all.
    common::setSystemJournal({});
    common::writeSystemJournal(u"Wave"_s, u"dropped"_s);
    QVERIFY(QDir(m_home->path() + u"/Journal"_s).isEmpty());

    QStringList lines;
    common::setSystemJournal([&lines](const QString& source, const QString& text, qint32 number) {
        lines << source + u'|' + text + u'|' + QString::number(number);
    });
    common::writeSystemJournal(u"Wave"_s, u"kept"_s, 7);
    // The writer holds a reference to the local list, so it must be gone before this function
    // ends. Clearing it ahead of the comparisons matters because a failed one returns at once.
    common::setSystemJournal({});
    QCOMPARE(lines, QStringList{u"Wave|kept|7"_s});
    QVERIFY(QDir(m_home->path() + u"/Journal"_s).isEmpty());
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_Journal.moc"
