/*
 * Checks the text helpers in `common` by comparing their results with literal bytes, texts, dates
 * and numbers. Most tests come as a pair: a `_data` function fills a table, and QtTest runs the
 * test of the same name once for each row, which it reads with QFETCH. The code page comes from
 * the environment variable VELLUMOR_CODEPAGE, the one piece of state the tests share. Unset, it
 * means UTF-8, where a character may take up to four bytes; the tests that set CP1252 expect one
 * byte for each character. Date, time and number tests do not set it.
 */
#include <QLocale>
#include <QTest>

#include "CodePage.h"
#include "OutsideText.h"
#include "RegionalFormat.h"
#include "WholeNumber.h"

using namespace Qt::StringLiterals;

// The text code page, fixed-width fields, the regional date and time format and whole numbers.
class TestTextFormats final : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every data row, not just once per function, so a value inherited
    // from the shell cannot decide the expected bytes.
    void init() { qunsetenv("VELLUMOR_CODEPAGE"); }
    // A failed QCOMPARE returns from the test at once, so a line at the end of the test would not
    // be reached; this still runs and keeps CP1252 from leaking into the next row.
    void cleanup() { qunsetenv("VELLUMOR_CODEPAGE"); }
    void fitField_data();
    void fitField();
    void cutToBytes_data();
    void cutToBytes();
    void otherCodePage();
    void readField_data();
    void readField();
    void codePageReadOnceForARun();
    void formats();
    void formatsReadAsTheLocaleWrites();
    void parseDate_data();
    void parseDate();
    void parseTime_data();
    void parseTime();
    void wholeNumber_data();
    void wholeNumber();
    void outsideText_data();
    void outsideText();
};

// The width counts bytes, not characters, and the result has exactly that many: shorter text is
// filled with blanks, longer text is cut.
void TestTextFormats::fitField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("padded") << u"Ann"_s << 6 << QByteArray("Ann   ");
    QTest::newRow("exact") << u"Ann"_s << 3 << QByteArray("Ann");
    QTest::newRow("cut") << u"Annabel"_s << 3 << QByteArray("Ann");
    QTest::newRow("empty") << QString() << 2 << QByteArray("  ");
    // "é" takes two bytes in UTF-8, so "abé" needs four. At width 3 half of it would remain, so
    // the whole character goes and a blank fills its byte.
    QTest::newRow("two-byte char across the width") << u"abé"_s << 3 << QByteArray("ab ");
    QTest::newRow("two-byte char fits") << u"abé"_s << 4 << QByteArray("ab\xc3\xa9");
    QTest::newRow("three-byte char across the width") << u"a€"_s << 3 << QByteArray("a  ");
    // "a" leaves three bytes and the emoji needs four, so it is dropped and three blanks follow.
    // The "b" behind it would fit but is not pulled forward: the cut ends at the first character
    // that does not fit.
    QTest::newRow("four-byte char across the width") << u"a😀b"_s << 4 << QByteArray("a   ");
    QTest::newRow("four-byte char fits") << u"a😀b"_s << 5 << QByteArray("a\xf0\x9f\x98\x80");
}

void TestTextFormats::fitField() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QByteArray, bytes);
    QCOMPARE(common::fitField(text, width), bytes);
}

// The same byte limit as for the field, but the result is text and carries no padding.
void TestTextFormats::cutToBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("cut");
    QTest::newRow("fits") << u"Ann"_s << 6 << u"Ann"_s;
    QTest::newRow("cut") << u"Annabel"_s << 3 << u"Ann"_s;
    // QCOMPARE takes a null and an empty QString as equal, so this row does not settle which of
    // the two comes back.
    QTest::newRow("nothing fits") << u"Ann"_s << 0 << QString();
    QTest::newRow("two-byte char across the width") << u"abé"_s << 3 << u"ab"_s;
    QTest::newRow("four-byte char across the width") << u"a😀b"_s << 4 << u"a"_s;
    QTest::newRow("four-byte char fits") << u"a😀b"_s << 5 << u"a😀"_s;
    // A text of 1,048,576 characters at two bytes each; 128 bytes hold 64 of them.
    QTest::newRow("long text") << u"é"_s.repeated(1 << 20) << 128 << u"é"_s.repeated(64);
}

void TestTextFormats::cutToBytes() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, cut);
    QCOMPARE(common::cutToBytes(text, width), cut);
}

void TestTextFormats::otherCodePage() {
    qputenv("VELLUMOR_CODEPAGE", "CP1252");
    // In CP1252 "ë" is the single byte EB and "€" the single byte 80, so the five characters give
    // five bytes.
    QCOMPARE(common::toAnsi(u"Zoë €"), QByteArray("Zo\xeb \x80"));
    QCOMPARE(common::fromAnsi("Zo\xeb \x80"), u"Zoë €"_s);
    // Three bytes are enough here. In UTF-8 "Zoë" needs four, and the same width would lose the
    // "ë".
    QCOMPARE(common::fitField(u"Zoë", 3), QByteArray("Zo\xeb"));
    QCOMPARE(common::fitField(u"Zoë", 5), QByteArray("Zo\xeb  "));
    // One "Zoë €" is five bytes in this code page, so seven bytes hold one whole repeat and the
    // "Zo" of the next.
    QCOMPARE(common::cutToBytes(u"Zoë €"_s.repeated(1 << 18), 7), u"Zoë €Zo"_s);
    QCOMPARE(common::toAnsi(u"a\u4e00"), QByteArray("a?")); // not in the code page
}

void TestTextFormats::readField_data() {
    QTest::addColumn<QByteArray>("codePage"); // empty: UTF-8
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("text");
    // The shared rows run once for each code page, with the page in the row name to keep the names
    // distinct.
    for (const QByteArray& page : {QByteArray(), QByteArray("CP1252")}) {
        const char* name = page.isEmpty() ? "UTF-8" : page.constData();
        QTest::addRow("%s: blanks round it", name)
            << page << QByteArray("  Ann Smith   ") << true << u"Ann Smith"_s;
        // Only blanks are stripped from the ends. QString::trimmed would take the line breaks too,
        // since it counts them as white space.
        QTest::addRow("%s: line breaks kept", name)
            << page << QByteArray("\r\nCall back\r\n  ") << true << u"\r\nCall back\r\n"_s;
        // A field of blanks is set and has an empty text, which differs from the fields without a
        // value further down.
        QTest::addRow("%s: only blanks", name) << page << QByteArray("     ") << true << QString();
        // The length is passed because a QByteArray made from a plain literal would stop at the
        // NUL. The text ends there, and the blank before it is then stripped as well.
        QTest::addRow("%s: cut at NUL", name) << page << QByteArray("Ann \0Bob  ", 11) << true << u"Ann"_s;
        QTest::addRow("%s: a wide field's padding", name)
            << page << QByteArray("Ann" + QByteArray(29, ' ')) << true << u"Ann"_s;
        // The twelve blanks inside the text stay because "x" follows them; just the nine at the
        // end are padding. A long run of blanks alone does not prove that the text is over.
        QTest::addRow("%s: a word past eight blanks", name)
            << page << QByteArray("Ann" + QByteArray(12, ' ') + "x" + QByteArray(9, ' ')) << true
            << u"Ann            x"_s;
        // The NUL ends the text even in the middle of blanks, so "Bob" is not read and the ten
        // blanks before the NUL count as padding.
        QTest::addRow("%s: NUL in the padding", name)
            << page << QByteArray("Ann" + QByteArray(10, ' ') + '\0' + QByteArray(10, ' ') + "Bob") << true
            << u"Ann"_s;
        // A NUL in the first byte means no value at all, the same as a field of no bytes.
        QTest::addRow("%s: NUL first", name) << page << QByteArray("\0Ann", 4) << false << QString();
        QTest::addRow("%s: no bytes", name) << page << QByteArray() << false << QString();
    }
    QTest::newRow("UTF-8: a character of two bytes at the blanks")
        << QByteArray() << QByteArray(" Zo\xc3\xab ") << true << u"Zoë"_s;
    // C3 opens a two-byte sequence, but a blank follows instead of the second byte. The broken
    // byte becomes U+FFFD, and the blanks after it are still stripped.
    QTest::newRow("UTF-8: a sequence cut short before the padding")
        << QByteArray() << QByteArray("Zo\xc3   ") << true << u"Zo\ufffd"_s;
    QTest::newRow("CP1252") << QByteArray("CP1252") << QByteArray(" Zo\xeb \x80  ") << true << u"Zoë €"_s;
}

void TestTextFormats::readField() {
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, set);
    QFETCH(QString, text);
    if (!codePage.isEmpty())
        qputenv("VELLUMOR_CODEPAGE", codePage);
    const std::optional<QString> field = common::readField(bytes);
    QCOMPARE(field.has_value(), set);
    // Reading an optional without a value is undefined, so the text is compared just for rows that
    // expect one.
    if (set)
        QCOMPARE(*field, text);
    // The code page object is made after the variable is set, so it takes the row's page and must
    // agree with the free function, a missing value included.
    QCOMPARE(common::AnsiCodePage().readField(bytes), field);
}

// A code page taken for a run of texts reads the environment when it is taken, not for each text.
void TestTextFormats::codePageReadOnceForARun() {
    qputenv("VELLUMOR_CODEPAGE", "CP1252");
    const common::AnsiCodePage taken;
    qunsetenv("VELLUMOR_CODEPAGE");
    QCOMPARE(taken.fromAnsi("Zo\xeb"), u"Zoë"_s);
    // The free function looks at the environment again and so reads UTF-8 by now, where "ë" is the
    // two bytes C3 AB, while `taken` still reads the single byte EB.
    QCOMPARE(common::fromAnsi("Zo\xc3\xab"), u"Zoë"_s);
}

void TestTextFormats::formats() {
    const QDate date(2026, 12, 16);
    QCOMPARE(common::shortDate(date), u"12/16/2026"_s);
    QCOMPARE(common::shortDate(QDate(2007, 5, 7)), u"5/7/2007"_s);
    QCOMPARE(common::longDate(date), u"Wednesday, December 16, 2026"_s);
    // The same date with dashes, since a slash in a file name would separate folders.
    QCOMPARE(common::dateToFileText(date), u"12-16-2026"_s);
    QCOMPARE(common::longTime(QTime(21, 5, 7)), u"9:05:07 PM"_s);
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM; hour 21 above becomes
    // 9 PM.
    QCOMPARE(common::longTime(QTime(0, 0, 0)), u"12:00:00 AM"_s);
    QCOMPARE(common::longTime(QTime(12, 30, 0)), u"12:30:00 PM"_s);
    // The seconds are dropped, not rounded: 9:05:59 stays 9:05.
    QCOMPARE(common::mediumTime(QTime(9, 5, 59)), u"9:05 AM"_s);
}

// The short date and the long time read exactly as the English locale writes them, every second of a
// day and every day of years around now.
void TestTextFormats::formatsReadAsTheLocaleWrites() {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // QTime wraps at midnight, so 23:59:59 plus one second is a valid 0:00:00 and the loop would
    // never end. The step turns that value into an invalid time, which stops it after 86,400
    // comparisons.
    for (QTime time(0, 0, 0); time.isValid();
         time = time.addSecs(1) == QTime(0, 0, 0) ? QTime() : time.addSecs(1))
        QCOMPARE(common::longTime(time), english.toString(time, u"h:mm:ss AP"_s));
    for (QDate day(1999, 1, 1); day.year() < 2031; day = day.addDays(1))
        QCOMPARE(common::shortDate(day), english.toString(day, u"M/d/yyyy"_s));
}

void TestTextFormats::parseDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("short date") << u"12/16/2026"_s << QDate(2026, 12, 16);
    QTest::newRow("no padding") << u"5/7/2007"_s << QDate(2007, 5, 7);
    QTest::newRow("padded field") << u"  5/17/2007     "_s << QDate(2007, 5, 17);
    QTest::newRow("file text") << u"5-17-2007"_s << QDate(2007, 5, 17);
    QTest::newRow("leading zeros") << u"05/07/2007"_s << QDate(2007, 5, 7);
    // The year is taken as written: "0999" is the year 999, with no century added.
    QTest::newRow("year before 1000") << u"1/2/0999"_s << QDate(999, 1, 2);
    // February 30 gives an invalid date; it does not roll over into March.
    QTest::newRow("impossible") << u"2/30/2007"_s << QDate();
    QTest::newRow("no such month") << u"13/1/2026"_s << QDate();
    // The whole text has to be a date, so one letter after a good date rejects it.
    QTest::newRow("trailing text") << u"12/16/2026x"_s << QDate();
    QTest::newRow("text") << u"today"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestTextFormats::parseDate() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(common::parseDate(text), date);
}

void TestTextFormats::parseTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time");
    QTest::newRow("long time PM") << u"4:00:00 PM"_s << QTime(16, 0, 0);
    QTest::newRow("long time AM") << u"10:22:05 AM"_s << QTime(10, 22, 5);
    // 12 AM is hour 0, whereas 12 PM further down stays hour 12.
    QTest::newRow("midnight") << u"12:00:01 AM"_s << QTime(0, 0, 1);
    QTest::newRow("lower case") << u"9:05:07 pm"_s << QTime(21, 5, 7);
    QTest::newRow("medium time") << u"9:05 PM"_s << QTime(21, 5);
    // Without AM or PM the hour is read on the 24-hour clock.
    QTest::newRow("24 hours") << u"16:00"_s << QTime(16, 0);
    QTest::newRow("24 hours with seconds") << u"16:00:30"_s << QTime(16, 0, 30);
    QTest::newRow("padded field") << u"4:00:00 PM      "_s << QTime(16, 0, 0);
    QTest::newRow("out of range") << u"25:00"_s << QTime();
    QTest::newRow("noon") << u"12:30:00 PM"_s << QTime(12, 30, 0);
    QTest::newRow("two-digit hour") << u"11:59:59 pm"_s << QTime(23, 59, 59);
    QTest::newRow("leading zero") << u"09:05:07 AM"_s << QTime(9, 5, 7);
    // Hour 0 is accepted beside PM and gives 0 + 12 = 12, so the result is 12:05:07.
    QTest::newRow("hour zero") << u"0:05:07 PM"_s << QTime(12, 5, 7);
    // With AM or PM the hour may not pass 12, although 16:00 without a marker is read.
    QTest::newRow("hour past twelve") << u"13:05:07 PM"_s << QTime();
    QTest::newRow("minute past 59") << u"9:60:00 PM"_s << QTime();
    QTest::newRow("not AM or PM") << u"9:05:07 XM"_s << QTime();
    QTest::newRow("text") << u"noon"_s << QTime();
}

void TestTextFormats::parseTime() {
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QCOMPARE(common::parseTime(text), time);
}

void TestTextFormats::wholeNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint32>>("long32");
    QTest::addColumn<std::optional<qint16>>("short16");
    // QtTest checks the type of each streamed value against its column, so an empty result needs
    // the exact optional type and cannot be a bare std::nullopt.
    const std::optional<qint32> noLong;
    const std::optional<qint16> noShort;
    QTest::newRow("plain") << u"42"_s << std::optional<qint32>(42) << std::optional<qint16>(42);
    QTest::newRow("blanks and sign") << u"  -7 "_s << std::optional<qint32>(-7) << std::optional<qint16>(-7);
    // A half goes to the even neighbour: 2.5 gives 2, while 3.5 in the next row gives 4.
    QTest::newRow("half to even down") << u"2.5"_s << std::optional<qint32>(2) << std::optional<qint16>(2);
    QTest::newRow("half to even up") << u"3.5"_s << std::optional<qint32>(4) << std::optional<qint16>(4);
    QTest::newRow("negative half") << u"-0.5"_s << std::optional<qint32>(0) << std::optional<qint16>(0);
    QTest::newRow("fraction") << u"1.6"_s << std::optional<qint32>(2) << std::optional<qint16>(2);
    QTest::newRow("16-bit edge") << u"-32768"_s << std::optional<qint32>(-32768)
                                 << std::optional<qint16>(-32768);
    QTest::newRow("beyond 16 bits") << u"32768"_s << std::optional<qint32>(32768) << noShort;
    // Rounding comes before the range check: 32767.4 becomes 32767, which still fits 16 bits.
    QTest::newRow("rounds into 16 bits")
        << u"32767.4"_s << std::optional<qint32>(32767) << std::optional<qint16>(32767);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
    // applied only after the literal had taken a wider type.
    QTest::newRow("32-bit edge") << u"-2147483648"_s << std::optional<qint32>(-2147483647 - 1) << noShort;
    QTest::newRow("beyond 32 bits") << u"2147483648"_s << noLong << noShort;
    QTest::newRow("empty") << QString() << noLong << noShort;
    QTest::newRow("letters") << u"abc"_s << noLong << noShort;
    QTest::newRow("trailing letter") << u"5x"_s << noLong << noShort;
    QTest::newRow("not finite") << u"inf"_s << noLong << noShort;
}

void TestTextFormats::wholeNumber() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint32>, long32);
    QFETCH(std::optional<qint16>, short16);
    QCOMPARE(common::wholeNumber(text), long32);
    QCOMPARE(common::shortWholeNumber(text), short16);
}

// Each text has three expected forms: cleaned for use, escaped for a journal, and made fit for one
// line. The last two differ in the backslash alone, which journalEscaped doubles and
// journalLineSafe leaves as it is.
void TestTextFormats::outsideText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<QString>("journalled");
    QTest::addColumn<QString>("lineSafe"); // a text that may carry escapes of its own
    QTest::newRow("plain") << u"Ann Smith"_s << u"Ann Smith"_s << u"Ann Smith"_s << u"Ann Smith"_s;
    // The `_s` literal knows its length, so the NUL does not cut the text. The expected escapes
    // are raw strings, where a backslash is an ordinary character.
    QTest::newRow("C0 and DEL") << u"a\u0000b\u001fc\u007fd"_s << u"a b c d"_s << uR"(a\x00b\x1fc\x7fd)"_s
                                << uR"(a\x00b\x1fc\x7fd)"_s;
    // Each control becomes a blank of its own: carriage return, line feed and tab give three, and
    // the pair at the line end is not merged.
    QTest::newRow("line ends, tab, backslash")
        << u"a\r\n\tb\\c"_s << u"a   b\\c"_s << uR"(a\r\n\tb\\c)"_s << uR"(a\r\n\tb\c)"_s;
    QTest::newRow("C1") << u"a\u0080b\u0085c\u009fd"_s << u"a b c d"_s << uR"(a\x80b\x85c\x9fd)"_s
                        << uR"(a\x80b\x85c\x9fd)"_s;
    // The characters next to the control ranges stay untouched: the blank above 1F, "~" below 7F
    // and U+00A0 above 9F.
    QTest::newRow("beside the controls")
        << u" ~\u00a0\u00e9"_s << u" ~\u00a0\u00e9"_s << u" ~\u00a0\u00e9"_s << u" ~\u00a0\u00e9"_s;
    // Nothing of them shows, so nothing of them is kept; a journal shows them escaped.
    QTest::newRow("zero-width characters") << u"A\u200bn\u200dn\ufeff"_s << u"Ann"_s
                                           << uR"(A\u200bn\u200dn\ufeff)"_s << uR"(A\u200bn\u200dn\ufeff)"_s;
    QTest::newRow("direction controls") << u"\u202e4321\u061c\u200e\u200f\u202a\u2066\u2069"_s << u"4321"_s
                                        << uR"(\u202e4321\u061c\u200e\u200f\u202a\u2066\u2069)"_s
                                        << uR"(\u202e4321\u061c\u200e\u200f\u202a\u2066\u2069)"_s;
    // This character takes two UTF-16 units, so it has to be recognised as a pair. It is removed
    // whole, or escaped once with eight digits.
    QTest::newRow("format characters beyond 16 bits")
        << u"a\U000e0041b"_s << u"ab"_s << uR"(a\U000e0041b)"_s << uR"(a\U000e0041b)"_s;
    // These separate words, so they turn into blanks when cleaned and do not vanish as the
    // direction controls do.
    QTest::newRow("line and paragraph separators")
        << u"a\u2028b\u2029"_s << u"a b "_s << uR"(a\u2028b\u2029)"_s << uR"(a\u2028b\u2029)"_s;
    // Also a pair of UTF-16 units, but a visible character, so a test for surrogates alone would
    // wrongly change it.
    QTest::newRow("emoji stays whole")
        << u"\U0001f600"_s << u"\U0001f600"_s << u"\U0001f600"_s << u"\U0001f600"_s;
}

void TestTextFormats::outsideText() {
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QFETCH(QString, journalled);
    QFETCH(QString, lineSafe);
    QCOMPARE(common::cleanReceived(text), cleaned);
    QCOMPARE(common::journalEscaped(text), journalled);
    QCOMPARE(common::journalLineSafe(text), lineSafe);
}

// Creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestTextFormats)
#include "tst_TextFormats.moc"
