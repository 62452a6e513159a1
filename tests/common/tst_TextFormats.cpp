#include <QTest>

#include "CodePage.h"
#include "RegionalFormat.h"

using namespace Qt::StringLiterals;

// The text code page, fixed-width fields and the regional date and time format.
class TestTextFormats final : public QObject {
    Q_OBJECT

private slots:
    void init() { qunsetenv("VELLUMOR_CODEPAGE"); }
    void cleanup() { qunsetenv("VELLUMOR_CODEPAGE"); }
    void fitField_data();
    void fitField();
    void otherCodePage();
    void formats();
    void parseDate_data();
    void parseDate();
    void parseTime_data();
    void parseTime();
};

void TestTextFormats::fitField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("padded") << u"Ann"_s << 6 << QByteArray("Ann   ");
    QTest::newRow("exact") << u"Ann"_s << 3 << QByteArray("Ann");
    QTest::newRow("cut") << u"Annabel"_s << 3 << QByteArray("Ann");
    QTest::newRow("empty") << QString() << 2 << QByteArray("  ");
    QTest::newRow("two-byte char across the width") << u"abé"_s << 3 << QByteArray("ab ");
    QTest::newRow("two-byte char fits") << u"abé"_s << 4 << QByteArray("ab\xc3\xa9");
    QTest::newRow("three-byte char across the width") << u"a€"_s << 3 << QByteArray("a  ");
    QTest::newRow("four-byte char across the width") << u"a😀b"_s << 4 << QByteArray("a   ");
    QTest::newRow("four-byte char fits") << u"a😀b"_s << 5 << QByteArray("a\xf0\x9f\x98\x80");
}

void TestTextFormats::fitField() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QByteArray, bytes);
    QCOMPARE(common::fitField(text, width), bytes);
}

void TestTextFormats::otherCodePage() {
    qputenv("VELLUMOR_CODEPAGE", "CP1252");
    QCOMPARE(common::toAnsi(u"Zoë €"), QByteArray("Zo\xeb \x80"));
    QCOMPARE(common::fromAnsi("Zo\xeb \x80"), u"Zoë €"_s);
    QCOMPARE(common::fitField(u"Zoë", 3), QByteArray("Zo\xeb"));
    QCOMPARE(common::fitField(u"Zoë", 5), QByteArray("Zo\xeb  "));
    QCOMPARE(common::toAnsi(u"a\u4e00"), QByteArray("a?")); // not in the code page
}

void TestTextFormats::formats() {
    const QDate date(2026, 12, 16);
    QCOMPARE(common::shortDate(date), u"12/16/2026"_s);
    QCOMPARE(common::shortDate(QDate(2007, 5, 7)), u"5/7/2007"_s);
    QCOMPARE(common::longDate(date), u"Wednesday, December 16, 2026"_s);
    QCOMPARE(common::dateToFileText(date), u"12-16-2026"_s);
    QCOMPARE(common::longTime(QTime(21, 5, 7)), u"9:05:07 PM"_s);
    QCOMPARE(common::longTime(QTime(0, 0, 0)), u"12:00:00 AM"_s);
    QCOMPARE(common::longTime(QTime(12, 30, 0)), u"12:30:00 PM"_s);
    QCOMPARE(common::mediumTime(QTime(9, 5, 59)), u"9:05 AM"_s);
}

void TestTextFormats::parseDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("short date") << u"12/16/2026"_s << QDate(2026, 12, 16);
    QTest::newRow("no padding") << u"5/7/2007"_s << QDate(2007, 5, 7);
    QTest::newRow("padded field") << u"  5/17/2007     "_s << QDate(2007, 5, 17);
    QTest::newRow("file text") << u"5-17-2007"_s << QDate(2007, 5, 17);
    QTest::newRow("impossible") << u"2/30/2007"_s << QDate();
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
    QTest::newRow("midnight") << u"12:00:01 AM"_s << QTime(0, 0, 1);
    QTest::newRow("lower case") << u"9:05:07 pm"_s << QTime(21, 5, 7);
    QTest::newRow("medium time") << u"9:05 PM"_s << QTime(21, 5);
    QTest::newRow("24 hours") << u"16:00"_s << QTime(16, 0);
    QTest::newRow("24 hours with seconds") << u"16:00:30"_s << QTime(16, 0, 30);
    QTest::newRow("padded field") << u"4:00:00 PM      "_s << QTime(16, 0, 0);
    QTest::newRow("out of range") << u"25:00"_s << QTime();
    QTest::newRow("text") << u"noon"_s << QTime();
}

void TestTextFormats::parseTime() {
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QCOMPARE(common::parseTime(text), time);
}

QTEST_GUILESS_MAIN(TestTextFormats)
#include "tst_TextFormats.moc"
