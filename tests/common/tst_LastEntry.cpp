/*
 * Checks the text form of index entries, a record number and a folder key joined by a colon, and
 * the conversion between a whole index file and its lines. The tests work on values in memory and
 * need no folder or set-up. Parsing and formatting are tested as inverses, whereas splitting
 * accepts more line endings than joining writes.
 */
#include <QTest>

#include "LastEntry.h"

using common::LastEntry;
using namespace Qt::StringLiterals;

class TestLastEntry final : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formatRoundTrips();
    void splitLines_data();
    void splitLines();
    void joinLines();
};

// Rows with ok set to false fill in 0 and an empty key just to complete the columns; parse does
// not compare them.
void TestLastEntry::parse_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("folderKey");
    QTest::newRow("day folder") << u"3:\\Data\\Log\\2007\\05\\17\\"_s << true << 3
                                << u"\\Data\\Log\\2007\\05\\17\\"_s;
    QTest::newRow("saved subfolder") << u"12:\\Data\\Saved\\Family\\"_s << true << 12
                                     << u"\\Data\\Saved\\Family\\"_s;
    // Later colons belong to the key: "4:\Data\Saved\a:b\" gives record 4 and keeps "a:b" whole.
    QTest::newRow("split at first colon")
        << u"4:\\Data\\Saved\\a:b\\"_s << true << 4 << u"\\Data\\Saved\\a:b\\"_s;
    QTest::newRow("CR LF left on the line")
        << u"5:\\Data\\Recycle\\\r\n"_s << true << 5 << u"\\Data\\Recycle\\"_s;
    QTest::newRow("zero is a number") << u"0:\\Data\\Recycle\\"_s << true << 0 << u"\\Data\\Recycle\\"_s;
    // An empty key is accepted, but an empty number is not.
    QTest::newRow("empty key") << u"7:"_s << true << 7 << QString();
    QTest::newRow("no colon") << u"3\\Data\\Log\\"_s << false << 0 << QString();
    QTest::newRow("empty line") << QString() << false << 0 << QString();
    QTest::newRow("no number") << u":\\Data\\Log\\"_s << false << 0 << QString();
    // A plain integer conversion would take the sign, so digits have to be checked separately.
    QTest::newRow("sign") << u"-3:\\Data\\Log\\"_s << false << 0 << QString();
    QTest::newRow("blank in number") << u" 3:\\Data\\Log\\"_s << false << 0 << QString();
    QTest::newRow("letters") << u"3a:\\Data\\Log\\"_s << false << 0 << QString();
    // Above 2147483647, the largest 32-bit int, so the line is refused and not wrapped to another
    // record.
    QTest::newRow("too large") << u"99999999999:\\Data\\Log\\"_s << false << 0 << QString();
    // U+0663 is the Arabic-Indic digit three. Unicode counts it as a digit, but the format takes
    // just 0 to 9.
    QTest::newRow("non-ASCII digit") << u"\u0663:\\Data\\Log\\"_s << false << 0 << QString();
}

void TestLastEntry::parse() {
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(int, record);
    QFETCH(QString, folderKey);
    const auto entry = LastEntry::parse(line);
    QCOMPARE(entry.has_value(), ok);
    // Without a value there is nothing to read, so the fields are compared just for accepted
    // lines.
    if (ok) {
        QCOMPARE(entry->record, record);
        QCOMPARE(entry->folderKey, folderKey);
    }
}

void TestLastEntry::formatRoundTrips() {
    const LastEntry entry{3, u"\\Data\\Log\\2007\\05\\17\\"_s};
    QCOMPARE(entry.format(), u"3:\\Data\\Log\\2007\\05\\17\\"_s);
    // Going back through parse shows that the closing backslash of the key survives.
    QCOMPARE(LastEntry::parse(entry.format()), std::optional<LastEntry>(entry));
}

void TestLastEntry::splitLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // No bytes means no lines, not one empty line. Likewise, the line end after the last entry
    // adds no empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("CR LF lines") << QByteArray("1:\\a\\\r\n2:\\b\\\r\n")
                                 << QStringList{u"1:\\a\\"_s, u"2:\\b\\"_s};
    QTest::newRow("last line unterminated")
        << QByteArray("1:\\a\\\r\n2:\\b\\") << QStringList{u"1:\\a\\"_s, u"2:\\b\\"_s};
    QTest::newRow("LF only") << QByteArray("1:\\a\\\n2:\\b\\\n") << QStringList{u"1:\\a\\"_s, u"2:\\b\\"_s};
    // The blank line keeps its place, so positions in the list still match the lines of the file.
    QTest::newRow("blank line kept") << QByteArray("1:\\a\\\r\n\r\n2:\\b\\\r\n")
                                     << QStringList{u"1:\\a\\"_s, QString(), u"2:\\b\\"_s};
    QTest::newRow("UTF-8 folder") << QByteArray("1:\\Data\\Saved\\K\xc3\xb6ln\\\r\n")
                                  << QStringList{u"1:\\Data\\Saved\\Köln\\"_s};
}

void TestLastEntry::splitLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(common::splitIndexLines(bytes), lines);
}

void TestLastEntry::joinLines() {
    QCOMPARE(common::joinIndexLines({}), QByteArray());
    // The last line gets its CR LF as well, so a further entry can be added without joining onto
    // it. The ö takes two bytes, C3 B6, as the index is UTF-8.
    QCOMPARE(common::joinIndexLines({u"4:\\Data\\Log\\2007\\05\\17\\"_s, u"1:\\Data\\Saved\\Köln\\"_s}),
             QByteArray("4:\\Data\\Log\\2007\\05\\17\\\r\n1:\\Data\\Saved\\K\xc3\xb6ln\\\r\n"));
}

QTEST_GUILESS_MAIN(TestLastEntry)
#include "tst_LastEntry.moc"
