/*
 * Checks the markup that the web form builds by calling its page methods directly, with no
 * connection in between. Before each test row a new program folder, main form and web form are
 * made, and the tests then write settings, call records, index lines or journal files into that
 * folder. The helpers cut the returned page into table cells, selected options and text area, and
 * some tests also check what the call left on disk. Two tests work on a very long index and a very
 * long journal, and bound the bytes read and the memory used through this process's own figures
 * under /proc.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include "AppPaths.h"
#include "CallFixture.h"
#include "ContactBook.h"
#include "ProgramFolder.h"
#include "ServedFolder.h"
#include "frmHTTP.h"
#include "frmMain.h"
#include "mdlHttp.h"

using namespace Qt::StringLiterals;
using namespace webtest;
namespace mdlHttp = svc::mdlHttp;

namespace {

// The calls table's rows after its heading, each as its cells' markup.
QList<QStringList> callRows(const QString& page) {
    QList<QStringList> rows;
    // Every table row opens with this same tag, so part 0 is the page before the table and part 1
    // is the heading row. The loop therefore starts at 2, and a page without calls gives an empty
    // list.
    const QStringList parts = page.split(u"<tr style=\"font-size: 10pt\">"_s);
    for (qsizetype i = 2; i < parts.size(); ++i) {
        QStringList cells;
        // The shortest match keeps neighbouring cells apart. The whole cell is kept, tag included,
        // because the tests also look at its background colour.
        static const QRegularExpression cell(u"<td[^>]*>(.*?)</td>"_s);
        for (const QRegularExpressionMatch& match : cell.globalMatch(parts.at(i)))
            cells << match.captured(0);
        rows << cells;
    }
    return rows;
}

// The text of the option marked selected in the list of that name; empty when none is.
QString selected(const QString& page, const QString& list) {
    // The list's name goes into the pattern as it stands, so it must hold no characters special to
    // regular expressions. The dot has to match line breaks too, or a list spread over several
    // lines would not be found.
    const QRegularExpression select(u"name=\""_s + list + u"\">(.*?)</select>"_s,
                                    QRegularExpression::DotMatchesEverythingOption);
    // When the list itself is missing, the first match captures nothing and the second searches an
    // empty text. A missing list and a list with no choice thus both give an empty result.
    const QRegularExpressionMatch match =
        QRegularExpression(u"<option selected>([^<]*)</option>"_s).match(select.match(page).captured(1));
    return match.captured(1);
}

// Gives the still escaped text between the tags of the first text area, line breaks included, and
// an empty string when the page has none.
QString textArea(const QString& page) {
    static const QRegularExpression area(u"<textarea[^>]*>(.*?)</textarea>"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    return area.match(page).captured(1);
}

// A figure of this process: a field of /proc/self/status (in KiB) or of /proc/self/io (in bytes); -1
// when it is not there.
qint64 procFigure(const char* file, const QByteArray& field) {
    QFile figures(QString::fromLatin1(file));
    if (!figures.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line; !(line = figures.readLine()).isEmpty();) {
        // The colon belongs to the comparison, so a field whose name merely begins the same way is
        // passed over. A line such as "VmRSS:   1234 kB" becomes "1234 kB" once its blanks are
        // collapsed, and the first word gives 1234.
        if (line.startsWith(QByteArray(field + ':')))
            return line.sliced(field.size() + 1).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 bytesRead() {
    // This counter grows with what read calls return, whether it came from the disk or from the
    // cache, so a file that was just written still counts in full when it is read back.
    return procFigure("/proc/self/io", "rchar");
}

// Starts the peak resident size over from what is resident now.
bool resetPeak() {
    QFile refs(u"/proc/self/clear_refs"_s);
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A 64-bit constant, so that products such as 100 * MiB are worked out in 64 bits.
constexpr qint64 MiB = 1024 * 1024;

// QVERIFY and QCOMPARE leave only the function they stand in. A failure here is recorded against
// the running test, but the caller goes on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// The pages the web server builds, called on a form that does not listen.
class tst_WebPages final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callsPageListsAndPrunesTheIndex();
    void callsPageWhoseRecordsAreAllGone();
    void callsPageReadsTheIndexUpToTheCap_data();
    void callsPageReadsTheIndexUpToTheCap();
    void typeTexts_data();
    void typeTexts();
    void optionsPageMarksStoredValues_data();
    void optionsPageMarksStoredValues();
    void setOptions_data();
    void setOptions();
    void journalListNewestFirst();
    void journalShowsTheChosenFile();
    void longJournalShowsItsEndOnly();
    void journalShowsNothingForOtherNames_data();
    void journalShowsNothingForOtherNames();
    void logFileDate_data();
    void logFileDate();
    void pageFrame();
    void percentDecode_data();
    void percentDecode();
    void htmlEscape();

private:
    // Returns nothing because QVERIFY needs a void function. A setting that can't be stored marks
    // the test as failed without ending the calling method.
    void set(const QString& subkey, const QString& name, const QString& value) {
        QVERIFY(m_folder->setting(subkey, name, value));
    }
    QString journalPath(const QString& name) const { return m_folder->path(u"Journal/"_s + name); }

    // The web form is built on a reference to the main form, and both work on the folder. Declared
    // in this order, they are also destroyed the right way round should cleanup() not have emptied
    // them.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<svc::frmMain> m_main;
    std::unique_ptr<svc::frmHTTP> m_web;
};

// Qt Test runs this before every data row, not just before every test function, so no row sees the
// settings, records or journals of another.
void tst_WebPages::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    serveFolder(*m_folder, false);
    m_main = std::make_unique<svc::frmMain>(svc::HostParts{});
    // Load() is not called on this form, so it opens no port; the page methods work without it.
    m_web = std::make_unique<svc::frmHTTP>(*m_main);
}

void tst_WebPages::cleanup() {
    // The reverse of the order in init(): the web form goes while the main form it refers to still
    // exists.
    m_web.reset();
    m_main.reset();
    m_folder.reset();
}

void tst_WebPages::callsPageListsAndPrunesTheIndex() {
    const QString day = QString::fromLatin1(DayKey);
    // addRecord() gives back the number of the new record within its day. The index lines below
    // use that number before the colon and the day's folder key after it.
    QCOMPARE(addRecord(day, call(u"Ann <b>&"_s, u"5551234"_s, u"2"_s)), 1);
    QCOMPARE(addRecord(day, call(u"<script>alert(1)</script>"_s, u"555\"0'"_s, u"0"_s, u"9:06:00 PM"_s)), 2);
    common::ContactRecord contact;
    contact.ContactName = u"Zed \"Z\""_s;
    // Caller name and number equal those of the first record, which is how row 0 comes to show
    // this contact in its sixth cell while row 1 leaves that cell empty.
    contact.CallerName = u"Ann <b>&"_s;
    contact.CallerNumber = u"5551234"_s;
    QCOMPARE(common::ContactBook::AppendContact(contact), 1);
    // Record 7 is past the end, "x" is no number, the saved folder has no record file.
    writeIndex({u"1:"_s + day, u"7:"_s + day, u"2:"_s + day, u"x:"_s + day, u"1:\\Data\\Saved\\Gone\\"_s,
                u"1:"_s + day});

    const QString page = m_web->LastCalls();
    // The heading counts the index lines that were read, not the rows shown: six lines are read
    // here although only three of them lead to a record.
    QVERIFY(page.contains(u"<font size=\"2\">6 Calls</font>"_s));
    // Building the page also rewrites the index. The lines for record 7, for "x" and for the
    // folder without records go, while the other three keep their order and the repeated one
    // stays.
    QCOMPARE(readIndex(), QStringList({u"1:"_s + day, u"2:"_s + day, u"1:"_s + day}));

    const QList<QStringList> rows = callRows(page);
    QCOMPARE(rows.size(), 3);
    // The file name and the address each change the text in their own way. In the name "<" and ">"
    // become "-" and the time 9:05:07 becomes 9-05-07; in the address the blank becomes %20 and
    // "&" becomes %26.
    const QString link = u"/messages/Data/Log/2026/12/16/Ann%20-b-%26_5551234_12-16-2026_9-05-07%20PM.wav"_s;
    QCOMPARE(rows.at(0).size(), 7);
    QVERIFY2(rows.at(0).at(0).contains(u"<a href=\""_s + link + u"\">Message</a>"_s),
             qPrintable(rows.at(0).at(0)));
    QVERIFY(rows.at(0).at(1).contains(u">0:00:12<"_s));
    QVERIFY(rows.at(0).at(2).contains(u">12/16/2026-9:05:07 PM<"_s));
    QVERIFY(rows.at(0).at(3).contains(u">Ann &lt;b&gt;&amp;<"_s));
    QVERIFY(rows.at(0).at(5).contains(u">Zed &quot;Z&quot;<"_s));
    // The number in the delete link is the row's place in the list, counted from 1, not the
    // record's number. The "&" before the token is written as an entity because it stands inside
    // an attribute.
    QVERIFY(rows.at(0).at(6).contains(u"href=\"/del?call=1&amp;token="_s));

    // Nothing kept: no link, no length; outside text only ever as text.
    QVERIFY(rows.at(1).at(0).contains(u">....<"_s));
    QVERIFY(!rows.at(1).at(0).contains(u"<a "_s));
    QVERIFY(rows.at(1).at(1).contains(u"size=\"2\"></font>"_s));
    QVERIFY(rows.at(1).at(3).contains(u">&lt;script&gt;alert(1)&lt;/script&gt;<"_s));
    QVERIFY(rows.at(1).at(4).contains(u">555&quot;0&#39;<"_s));
    QVERIFY(rows.at(1).at(5).contains(u"size=\"2\"></font>"_s));
    QVERIFY(!page.contains(u"<script"_s));
    QVERIFY(rows.at(1).at(6).contains(u"href=\"/del?call=2&amp;token="_s));

    // The same record named twice gives two rows, each with its own line.
    QCOMPARE(rows.at(2).mid(0, 6), rows.at(0).mid(0, 6));
    // Rows 0 and 2 share their first six cells, but this link says 3 where the first says 1.
    // Deleting one of them can therefore leave the other in the list.
    QVERIFY(rows.at(2).at(6).contains(u"href=\"/del?call=3&amp;token="_s));
    // The background alternates by the row's place among the rows shown: white for the first and
    // third, tinted for the second. Dropped index lines don't disturb the pattern.
    QVERIFY(rows.at(0).at(0).startsWith(u"<td bgcolor=\"#ffffff\""_s));
    QVERIFY(rows.at(1).at(0).startsWith(u"<td bgcolor=\"#EAEFF2\""_s));
    QVERIFY(rows.at(2).at(0).startsWith(u"<td bgcolor=\"#ffffff\""_s));

    // The first call already took the three dead lines out of the index, so the second reads three
    // lines and counts three.
    QVERIFY(m_web->LastCalls().contains(u"<font size=\"2\">3 Calls</font>"_s));
}

void tst_WebPages::callsPageWhoseRecordsAreAllGone() {
    // The folder is new, so it has no records for that day of 2001 and both lines lead nowhere.
    writeIndex({u"1:\\Data\\Log\\2001\\01\\01\\"_s, u"2:\\Data\\Log\\2001\\01\\01\\"_s});
    const QString first = m_web->LastCalls();
    QVERIFY(first.contains(u">2 Calls<"_s));
    QCOMPARE(callRows(first).size(), 0);
    // The index file must outlast its last line: it is emptied, not deleted.
    QVERIFY(QFile::exists(m_folder->path(u"Data/Last"_s)));
    QCOMPARE(readIndex(), QStringList());
    QVERIFY(m_web->LastCalls().contains(u">0 Calls<"_s));

    // A missing index is an empty list, and is left behind empty.
    QVERIFY(QFile::remove(m_folder->path(u"Data/Last"_s)));
    QVERIFY(m_web->LastCalls().contains(u">0 Calls<"_s));
    QVERIFY(QFile::exists(m_folder->path(u"Data/Last"_s)));
    QCOMPARE(QFileInfo(m_folder->path(u"Data/Last"_s)).size(), 0);
}

void tst_WebPages::callsPageReadsTheIndexUpToTheCap_data() {
    QTest::addColumn<QString>("cap"); // txtlNumOfItemsInLast; none when empty
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("deadFirst"); // the first line names a record that is gone
    QTest::addColumn<int>("rows");
    QTest::newRow("a million lines, no cap set") << QString() << 1'000'000 << false << 30;
    // The cap limits the lines read, not the rows shown. Of the 30 lines read one is dropped, no
    // further line is fetched in its place, and 29 rows remain under a heading that still says 30.
    QTest::newRow("a million lines, one read is dropped") << QString() << 1'000'000 << true << 29;
    QTest::newRow("cap of 2") << u"2"_s << 5 << false << 2;
    QTest::newRow("cap of 0 counts as 30") << u"0"_s << 40 << false << 30;
    QTest::newRow("cap that is no number") << u"many"_s << 40 << false << 30;
    QTest::newRow("fewer lines than the cap") << u"50"_s << 3 << false << 3;
}

void tst_WebPages::callsPageReadsTheIndexUpToTheCap() {
    QFETCH(QString, cap);
    QFETCH(int, lines);
    QFETCH(bool, deadFirst);
    QFETCH(int, rows);
    // An empty cap means that the setting is not written at all, which is a different case from a
    // stored "0" or a stored word.
    if (!cap.isEmpty())
        set(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, cap);
    const QString day = QString::fromLatin1(DayKey);
    QCOMPARE(addRecord(day, call(u"Ann"_s, u"5551234"_s, u"2"_s)), 1);
    {
        // The inner block closes the file, and so flushes it, before its size is taken and the
        // page is built.
        QFile index(m_folder->path(u"Data/Last"_s));
        QVERIFY(index.open(QIODevice::WriteOnly));
        if (deadFirst)
            index.write("9:" + day.toUtf8() + "\r\n");
        const QByteArray line = "1:" + day.toUtf8() + "\r\n";
        const QByteArray block = line.repeated(1000);
        // Lines are written a thousand at a time with a shorter last block. With the dead line
        // first, n starts at 1: 999 full blocks bring it to 999001, and the last write adds the
        // remaining 999 lines to make a million.
        for (int n = deadFirst ? 1 : 0; n < lines; n += 1000)
            index.write(n + 1000 <= lines ? block : line.repeated(lines - n));
    }
    const qint64 indexSize = QFileInfo(m_folder->path(u"Data/Last"_s)).size();

    const qint64 readBefore = bytesRead();
    const qint64 residentBefore = procFigure("/proc/self/status", "VmRSS");
    // The peak is started over after the index was written, so what the preparation needed doesn't
    // count. From here on it rises only with what building the page takes.
    QVERIFY(resetPeak());
    const QString page = m_web->LastCalls();
    const qint64 read = bytesRead() - readBefore;
    const qint64 peak = procFigure("/proc/self/status", "VmHWM") - residentBefore;
    const qint64 resident = procFigure("/proc/self/status", "VmRSS") - residentBefore;

    // Works out the expected heading on its own. "many" converts to 0 and so counts as 30, like
    // "0"; a cap of 2 with 5 lines gives 2, and a cap of 50 with 3 lines gives 3.
    const int shown = std::min(lines, cap.toInt() > 0 ? cap.toInt() : 30);
    QVERIFY2(page.contains(u">"_s + QString::number(shown) + u" Calls<"_s), qPrintable(page.left(2000)));
    QCOMPARE(callRows(page).size(), rows);
    // Only the dropped line goes: the lines past the ones read stay as they were.
    QCOMPARE(QFileInfo(m_folder->path(u"Data/Last"_s)).size(),
             indexSize - (deadFirst ? qint64(day.toUtf8().size()) + 4 : 0));
    // The bounds are checked where no line is dropped and the index can stay as it is. Even at
    // five bytes a line a million lines come to more than 4 MiB, so reading them all would exceed
    // the 1 MiB allowed.
    if (lines >= 1'000'000 && !deadFirst) {
        // The index is read no further than its first lines; the page and the rows it keeps stay small.
        QVERIFY2(read < MiB, qPrintable(QString::number(read)));
        // The memory figures are in KiB, so 50 * 1024 stands for 50 MiB.
        QVERIFY2(peak < 50 * 1024, qPrintable(QString::number(peak)));
        QVERIFY2(resident < 50 * 1024, qPrintable(QString::number(resident)));
    }
}

void tst_WebPages::typeTexts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << u"0"_s << u"Empty In"_s;
    QTest::newRow("1") << u"1"_s << u"Empty Out"_s;
    QTest::newRow("2") << u"2"_s << u"Message"_s;
    QTest::newRow("3") << u"3"_s << u"Record In"_s;
    QTest::newRow("4") << u"4"_s << u"Record Out"_s;
    QTest::newRow("5") << u"5"_s << QString();
    QTest::newRow("blank") << QString() << QString();
    // The code is compared as text, not as a number: "02" is not taken for "2".
    QTest::newRow("two digits") << u"02"_s << QString();
    QTest::newRow("sign") << u"+"_s << QString();
}

void tst_WebPages::typeTexts() {
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(svc::frmHTTP::GetTypeString(code), text);
}

void tst_WebPages::optionsPageMarksStoredValues_data() {
    QTest::addColumn<QStringList>(
        "stored"); // chkDetectPickUp, chkRunAnsIfNotAnswered, txtNumOfRing, cmdRecordMessage
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("as set") << QStringList{u"1"_s, u"0"_s, u"4"_s, u"1"_s}
                            << QStringList{u"On"_s, u"Off"_s, u"4"_s, u"Yes"_s};
    // A setting without a value counts as off or no, and no number of rings is marked.
    QTest::newRow("empty") << QStringList{QString(), QString(), QString(), QString()}
                           << QStringList{u"Off"_s, u"Off"_s, QString(), u"No"_s};
    // The switches go by the number's value: "2.0" is not zero and means On, a word counts as
    // zero. The rings are rounded, so 3.6 marks 4.
    QTest::newRow("numbers and words") << QStringList{u"2.0"_s, u"abc"_s, u"3.6"_s, u"0"_s}
                                       << QStringList{u"On"_s, u"Off"_s, u"4"_s, u"No"_s};
    // The list ends at 20, so with 25 stored no option is marked. For the switches any number but
    // zero is on, -1 included.
    QTest::newRow("rings beyond the list") << QStringList{u"0"_s, u"1"_s, u"25"_s, u"-1"_s}
                                           << QStringList{u"Off"_s, u"On"_s, QString(), u"Yes"_s};
}

void tst_WebPages::optionsPageMarksStoredValues() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, marked);
    set(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, stored.at(0));
    set(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, stored.at(1));
    set(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, stored.at(2));
    set(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, stored.at(3));
    const QString page = m_web->OptionsPage();
    QCOMPARE(selected(page, u"RunCallRecordWare"_s), marked.at(0));
    QCOMPARE(selected(page, u"RunAnsweringMachine"_s), marked.at(1));
    QCOMPARE(selected(page, u"NumOfRings"_s), marked.at(2));
    QCOMPARE(selected(page, u"GetMessages"_s), marked.at(3));
    // Two choices in each of the three switches and 20 numbers of rings make 26. The text counted
    // has no closing bracket, so the marked options are counted along with the others.
    QCOMPARE(page.count(u"<option"_s), 2 + 2 + 20 + 2);
    QVERIFY(page.contains(u"<input type=\"submit\" value=\"Update\""_s));
}

void tst_WebPages::setOptions_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("stored");
    // These are the values that setOptions() stores before each request, in the order in which it
    // reads them back. The two places have to change together.
    const QStringList unchanged{u"1"_s, u"1"_s, u"3"_s, u"1"_s};
    QTest::newRow("browser form")
        << u"RunCallRecordWare=Off&RunAnsweringMachine=On&NumOfRings=7&GetMessages=No"_s
        << QStringList{u"0"_s, u"1"_s, u"7"_s, u"0"_s};
    QTest::newRow("any letter case")
        << u"RunCallRecordWare=on&RunAnsweringMachine=ON&NumOfRings=20&GetMessages=yEs"_s
        << QStringList{u"1"_s, u"1"_s, u"20"_s, u"1"_s};
    // Only "on" and "yes" switch something on; anything else given for those names stores 0, even
    // "1" and "true". NumOfRings is absent from this request and keeps its 3.
    QTest::newRow("other values") << u"RunCallRecordWare=1&RunAnsweringMachine=&GetMessages=true"_s
                                  << QStringList{u"0"_s, u"0"_s, u"3"_s, u"0"_s};
    QTest::newRow("names without values") << u"RunCallRecordWare&RunAnsweringMachine&GetMessages"_s
                                          << QStringList{u"0"_s, u"0"_s, u"3"_s, u"0"_s};
    // Unlike the values, the field names must match in letter case. Of the three only
    // RunAnsweringMachine is recognised, and so only the second setting changes.
    QTest::newRow("names compared with case")
        << u"runcallrecordware=Off&RunAnsweringMachine=Off&getmessages=No"_s
        << QStringList{u"1"_s, u"0"_s, u"3"_s, u"1"_s};
    QTest::newRow("the last line only")
        << u"POST /options HTTP/1.0\r\n\r\nGetMessages=No"_s << QStringList{u"1"_s, u"1"_s, u"3"_s, u"0"_s};
    // Only what follows the last line break is read as the form. Here that is nothing, so neither
    // field takes effect.
    QTest::newRow("ends with a line break") << u"RunAnsweringMachine=Off&GetMessages=No\r\n"_s << unchanged;
    // The last value is Yes, which stores the 1 that was there already. Had the first one counted,
    // the result would be 0.
    QTest::newRow("last one counts") << u"GetMessages=No&GetMessages=Yes"_s << unchanged;
    // Rings must be a plain whole number from 1 to 20. A sign, a fraction or leading zeros leave
    // the stored 3 as it is, even where a number could be read out of them.
    for (const QString& rings : {u"0"_s, u"21"_s, u"-3"_s, u"4.5"_s, u"abc"_s, QString(), u"+5"_s, u"007"_s})
        QTest::addRow("rings %s", qPrintable(rings)) << u"NumOfRings="_s + rings << unchanged;
    // The lower end of the accepted range; the row with 20 rings above covers the upper end.
    QTest::newRow("rings 1") << u"NumOfRings=1"_s << QStringList{u"1"_s, u"1"_s, u"1"_s, u"1"_s};
}

void tst_WebPages::setOptions() {
    QFETCH(QString, request);
    QFETCH(QStringList, stored);
    set(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, u"1"_s);
    set(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"1"_s);
    set(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"3"_s);
    set(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s);
    // These requests carry no token and are stored all the same: SetOptions() only reads the
    // fields, and the token is asked for on the way through the server.
    m_web->SetOptions(request);
    // The extra parentheses keep the macro from taking the commas between the braces for its own
    // arguments.
    QCOMPARE(
        (QStringList{m_folder->settingValue(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s),
                     m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s),
                     m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s),
                     m_folder->settingValue(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s)}),
        stored);
}

void tst_WebPages::journalListNewestFirst() {
    // The names start with month, day and year. Two of them carry no such date, and the one ending
    // in .log is no journal and must not be listed at all.
    for (const QString& name : {u"notes.txt"_s, u"2-1-2006_WWW.txt"_s, u"2-3-2006_WWW.txt"_s,
                                u"2-1-2006_Sys.txt"_s, u"1-2-2006x_Sys.txt"_s, u"12-16-2026_Sys.txt"_s,
                                u"2-1-2006_Calls.txt"_s, u"10-1-2006_Sys.TXT"_s, u"2-2-2006_Sys.log"_s})
        writeFile(journalPath(name), "x\r\n");
    QVERIFY(QDir().mkpath(journalPath(u"3-3-2006_Sys.txt"_s))); // a folder is no journal

    // Newest date first, so October 2006 comes before February although "10" sorts before "2" as
    // text. Files of one day follow by name, and the undated ones come last, again by name.
    QCOMPARE(svc::frmHTTP::LogFiles(u"All"_s),
             QStringList({u"12-16-2026_Sys.txt"_s, u"10-1-2006_Sys.TXT"_s, u"2-3-2006_WWW.txt"_s,
                          u"2-1-2006_Calls.txt"_s, u"2-1-2006_Sys.txt"_s, u"2-1-2006_WWW.txt"_s,
                          u"1-2-2006x_Sys.txt"_s, u"notes.txt"_s}));
    // The kind is taken from the end of the name, so a file without a readable date still belongs
    // to its kind.
    QCOMPARE(svc::frmHTTP::LogFiles(u"System"_s),
             QStringList({u"12-16-2026_Sys.txt"_s, u"10-1-2006_Sys.TXT"_s, u"2-1-2006_Sys.txt"_s,
                          u"1-2-2006x_Sys.txt"_s}));
    QCOMPARE(svc::frmHTTP::LogFiles(u"Calls"_s), QStringList({u"2-1-2006_Calls.txt"_s}));

    const QString page = m_web->Journal(QString());
    QVERIFY(page.startsWith(svc::frmHTTP::Links()));
    QCOMPARE(selected(page, u"dt"_s), QString());
    // The count covers options that are not marked. All eight files are here, which also shows
    // that an empty name selects none.
    QCOMPARE(page.count(u"<option>"_s), 8);
    QVERIFY(page.indexOf(u"<option>12-16-2026_Sys.txt</option>"_s) <
            page.indexOf(u"<option>notes.txt</option>"_s));
    QCOMPARE(textArea(page), QString());
}

void tst_WebPages::journalShowsTheChosenFile() {
    // Holds a lone line feed and no line break at its end. The page must show both lines ended by
    // a carriage return and line feed.
    writeFile(journalPath(u"2-1-2006_Sys.txt"_s),
              "9:00:00 AM : </textarea><script>alert(1)</script> & \"q\"\nsecond");
    writeFile(journalPath(u"2-1-2006_WWW.txt"_s), "other");
    writeFile(journalPath(u"2-2-2006_Sys.txt"_s), QByteArray());

    // The route passes the name in lower case.
    const QString page = m_web->Journal(u"2-1-2006_sys.txt"_s);
    // The option carries the name as it is on disk, although it was asked for in lower case.
    QCOMPARE(selected(page, u"dt"_s), u"2-1-2006_Sys.txt"_s);
    QCOMPARE(textArea(page), u"9:00:00 AM : &lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                             u"&quot;q&quot;\r\nsecond\r\n"_s);
    QVERIFY(!page.contains(u"<script"_s));
    // Text 998 is the notice for a journal shown in part. Only its beginning is searched for,
    // because the page puts a number into the text.
    QVERIFY(!page.contains(mdlHttp::HtmlEscape(englishText(998)).left(20))); // shown whole

    const QString empty = m_web->Journal(u"2-2-2006_Sys.txt"_s);
    // An empty journal can be chosen like any other. That marked option is what sets it apart from
    // a name that is refused.
    QCOMPARE(selected(empty, u"dt"_s), u"2-2-2006_Sys.txt"_s);
    QCOMPARE(textArea(empty), QString());
}

void tst_WebPages::longJournalShowsItsEndOnly() {
    // 100 MB, of which the last 2 MiB are numbered lines (the rest is a hole, taking no disk).
    const QString path = journalPath(u"2-1-2006_WWW.txt"_s);
    {
        QFile journal(path);
        QVERIFY(journal.open(QIODevice::WriteOnly));
        // Growing the file leaves 98 MiB of zero bytes that were never written. The numbered lines
        // must then be added at the new end, hence the seek that follows.
        QVERIFY(journal.resize(100 * MiB - 2 * MiB));
        QVERIFY(journal.seek(journal.size()));
        QByteArray text;
        for (int n = 0; text.size() < 2 * MiB; ++n)
            text += u"9:00:00 AM : line %1 of the journal\r\n"_s.arg(n, 6, 10, QChar(u'0')).toUtf8();
        QCOMPARE(journal.write(text), text.size());
    }
    const QByteArray tail = [&] {
        QFile journal(path);
        return journal.open(QIODevice::ReadOnly) && journal.seek(journal.size() - 256) ? journal.read(256)
                                                                                       : QByteArray();
    }();

    const qint64 readBefore = bytesRead();
    const qint64 residentBefore = procFigure("/proc/self/status", "VmRSS");
    QVERIFY(resetPeak());
    const QString page = m_web->Journal(u"2-1-2006_www.txt"_s);
    const qint64 read = bytesRead() - readBefore;
    const qint64 peak = procFigure("/proc/self/status", "VmHWM") - residentBefore;

    // The end of the file, from the start of a line, as much as the bound allows; and a line saying so.
    const QString text = textArea(page);
    // The lines are plain ASCII with nothing to escape, so characters of the shown text can be
    // compared with bytes of the file.
    QVERIFY(text.size() <= svc::frmHTTP::JournalTailBytes);
    // Starting at the beginning of a line costs at most part of one 41-byte line, well within
    // these 64.
    QVERIFY(text.size() > svc::frmHTTP::JournalTailBytes - 64);
    QVERIFY2(text.startsWith(u"9:00:00 AM : line "_s), qPrintable(text.left(80)));
    // The 256 bytes begin in the middle of a line. Cutting after the first line feed leaves the
    // last six whole lines, 246 bytes, which the shown text must end with.
    QVERIFY(text.endsWith(QString::fromUtf8(tail.sliced(tail.indexOf('\n') + 1))));
    // The notice is escaped before its number is put in, so the placeholder has to be looked for
    // in its escaped form.
    QVERIFY(page.contains(mdlHttp::HtmlEscape(englishText(998)).replace(u"&lt;%S&gt;"_s, u"1024"_s)));
    // Read from its end only, so neither time nor memory follows the journal's size.
    QVERIFY2(read < 2 * svc::frmHTTP::JournalTailBytes, qPrintable(QString::number(read)));
    QVERIFY2(peak < 50 * 1024, qPrintable(QString::number(peak)));
}

void tst_WebPages::journalShowsNothingForOtherNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("climbing") << u"../Registry.db"_s;
    QTest::newRow("climbing with backslashes") << u"..\\..\\Registry.db"_s;
    QTest::newRow("listed name then a climb") << u"2-1-2006_Sys.txt/../../Registry.db"_s;
    QTest::newRow("absolute") << u"/etc/passwd"_s;
    QTest::newRow("wildcard") << u"*.txt"_s;
    // This file does exist in the journal folder, but the list doesn't name it, and being in the
    // folder is not enough to be shown.
    QTest::newRow("unlisted file of the folder") << u"secret.dat"_s;
    QTest::newRow("folder of the program") << u"Journal"_s;
}

void tst_WebPages::journalShowsNothingForOtherNames() {
    QFETCH(QString, name);
    writeFile(journalPath(u"2-1-2006_Sys.txt"_s), "journal text\r\n");
    writeFile(journalPath(u"secret.dat"_s), "secret text\r\n");
    // A refused name still gives the page with its list, only with nothing marked and an empty
    // text area.
    const QString page = m_web->Journal(name);
    QCOMPARE(textArea(page), QString());
    QCOMPARE(selected(page, u"dt"_s), QString());
}

void tst_WebPages::logFileDate_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("date");
    QTest::newRow("one-digit day and month") << u"2-1-2006_Sys.txt"_s << QDate(2006, 2, 1);
    QTest::newRow("two digits") << u"12-16-2026_WWW.txt"_s << QDate(2026, 12, 16);
    // The underscore ends the date. Without it the name gives an invalid date, as does one whose
    // first number can't be a month.
    QTest::newRow("no underscore") << u"12-16-2026.txt"_s << QDate();
    QTest::newRow("day before month") << u"16-12-2026_Sys.txt"_s << QDate();
    QTest::newRow("other form") << u"2026-12-16_Sys.txt"_s << QDate();
    QTest::newRow("word") << u"notes_Sys.txt"_s << QDate();
}

void tst_WebPages::logFileDate() {
    QFETCH(QString, name);
    QFETCH(QDate, date);
    QCOMPARE(svc::frmHTTP::LogFileDate(name), date);
}

void tst_WebPages::pageFrame() {
    const QString top = svc::frmHTTP::TopPage();
    QVERIFY(top.startsWith(u"<html>\r\n<head>"_s));
    QVERIFY(top.endsWith(u"<body>\r\n"_s));
    QVERIFY(!top.contains(u"<title"_s));
    const QString links = svc::frmHTTP::Links();
    for (const QString& target : {u"\"/calls\""_s, u"\"/Journal\""_s, u"\"/Options\""_s})
        QVERIFY2(links.contains(u"href="_s + target), qPrintable(target));
    // Compared whole, because the server's tests recognise the footer by the end of this text.
    QCOMPARE(svc::frmHTTP::BottomPage(),
             u"\r\n<br><br><font face=\"Arial\" size=\"1\">Vellumor 1.1</font>\r\n</html>"_s);
}

void tst_WebPages::percentDecode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plusIsSpace");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("blank") << u"a%20b"_s << false << u"a b"_s;
    QTest::newRow("dots in either case") << u"%2e%2E"_s << false << u".."_s;
    // Decoding goes over the text once. Were the result decoded again, "%252e" would turn into a
    // dot after the name had been checked.
    QTest::newRow("once only") << u"%252e"_s << false << u"%2e"_s;
    // Each pair of digits gives one byte, and the bytes are read as UTF-8 only when put together:
    // C3 and A9 make one letter.
    QTest::newRow("UTF-8") << u"%C3%A9t%c3%a9"_s << false << u"été"_s;
    // A percent sign without two hexadecimal digits after it stays in the text, and so do the
    // characters that follow it.
    QTest::newRow("no hex digits") << u"%zz%g1"_s << false << u"%zz%g1"_s;
    QTest::newRow("cut short") << u"a%2"_s << false << u"a%2"_s;
    QTest::newRow("percent last") << u"100%"_s << false << u"100%"_s;
    QTest::newRow("plus kept") << u"a+b"_s << false << u"a+b"_s;
    // A plus sign turns into a blank before the percent codes are decoded, so an encoded plus
    // comes out as a plus.
    QTest::newRow("plus in a form") << u"a+b%2B"_s << true << u"a b+"_s;
}

void tst_WebPages::percentDecode() {
    QFETCH(QString, text);
    QFETCH(bool, plusIsSpace);
    QFETCH(QString, decoded);
    QCOMPARE(svc::mdlHttp::PercentDecode(text, plusIsSpace), decoded);
}

void tst_WebPages::htmlEscape() {
    // The "&" of an entity already in the text is escaped like any other, so the page shows
    // exactly the characters that were given.
    QCOMPARE(svc::mdlHttp::HtmlEscape(u"<a href=\"x\">'&amp;"_s),
             u"&lt;a href=&quot;x&quot;&gt;&#39;&amp;amp;"_s);
    QCOMPARE(svc::mdlHttp::HtmlEscape(u"plain é"_s), u"plain é"_s);
}

// No widgets are shown, so an application object without a user interface is enough and the tests
// run without a display.
QTEST_GUILESS_MAIN(tst_WebPages)
#include "tst_WebPages.moc"
