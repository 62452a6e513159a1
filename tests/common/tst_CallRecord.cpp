/*
 * Checks the fixed-width call record, the wave file name that belongs to a call, and the search
 * that finds records by such a name. Tests of the record start from sampleRecord(), change a field
 * or a raw byte, and pass the result through encode() and decode(), comparing texts or bytes at
 * known offsets. File names are built both from plain values and from a decoded record, because
 * the two ways have to agree. The code page comes from an environment variable that init() clears,
 * since waveNameSearch() sets it and does not restore it.
 */
#include <QTest>

#include "CallRecord.h"
#include "WaveFileName.h"

using common::CallRecord;
using namespace Qt::StringLiterals;

namespace {

// A record as the desktop program writes one: every field set.
CallRecord sampleRecord() {
    CallRecord r;
    r.EmergencyMark = QStringLiteral("1");
    r.FlagMark = QStringLiteral("0");
    r.CallType = QStringLiteral("2");
    r.CallerName = QStringLiteral("Ann Example");
    r.CallerNumber = QStringLiteral("5551234");
    // With 17 in second place the date can only be month, day, year, the order that the validity
    // test accepts.
    r.CallDate = QStringLiteral("5/17/2007");
    r.CallTime = QStringLiteral("10:22:05 AM");
    r.Length = QStringLiteral("0:01:05");
    r.LineNumber = QStringLiteral("0");
    r.ReadMark = QStringLiteral("0");
    r.Response = QStringLiteral("Left a message");
    r.Note = QStringLiteral("call back");
    return r;
}

// Returns the raw bytes of one field with their padding, so a test can tell blanks from NULs,
// which the decoded text no longer shows.
QByteArray field(const QByteArray& record, CallRecord::Field f) {
    return record.mid(CallRecord::fieldOffset(f), CallRecord::fieldWidth(f));
}

} // namespace

class TestCallRecord final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before every test function and again before each data row, so no row
    // sees the code page an earlier one left behind.
    void init() { qunsetenv("VELLUMOR_CODEPAGE"); }
    void layoutMatchesFormat();
    void encodesFixedFields();
    void roundTripsByteExact_data();
    void roundTripsByteExact();
    void cutsOnCharacterBoundary();
    void unsetFieldsAreNul();
    void nulMarksReadAsZero();
    void assignedValueReplacesUnset();
    void readersTrimFields();
    void shortInputReadsAsNul();
    void validity_data();
    void validity();
    void wholeRecordCount_data();
    void wholeRecordCount();
    void recordOffset();
    void callTypeWaveFiles();
    void waveFileName_data();
    void waveFileName();
    void waveFileNameMatchesWriterForLongNames();
    void waveNameSearch_data();
    void waveNameSearch();
    void fileSafeName_data();
    void fileSafeName();
};

void TestCallRecord::layoutMatchesFormat() {
    const QList<QPair<CallRecord::Field, int>> offsets = {
        {CallRecord::EmergencyMarkField, 0}, {CallRecord::FlagMarkField, 1},
        {CallRecord::CallTypeField, 2},      {CallRecord::CallerNameField, 4},
        {CallRecord::CallerNumberField, 36}, {CallRecord::CallDateField, 68},
        {CallRecord::CallTimeField, 118},    {CallRecord::LengthField, 134},
        {CallRecord::LineNumberField, 144},  {CallRecord::ReadMarkField, 146},
        {CallRecord::ResponseField, 147},    {CallRecord::NoteField, 211},
    };
    // Offsets are running sums of the widths: the caller name starts at 4 and takes 32 bytes, so
    // the number starts at 36, and another 32 bytes put the date at 68.
    for (const auto& [f, offset] : offsets)
        QCOMPARE(CallRecord::fieldOffset(f), offset);
    // The last field has to end exactly where the record does: 211 + 256 = 467.
    QCOMPARE(CallRecord::fieldOffset(CallRecord::NoteField) + CallRecord::fieldWidth(CallRecord::NoteField),
             CallRecord::RecordSize);
    QCOMPARE(CallRecord::RecordSize, 467);
}

void TestCallRecord::encodesFixedFields() {
    const QByteArray bytes = sampleRecord().encode();
    QCOMPARE(bytes.size(), 467);
    // The two marks take one byte each and the call type two, so "1", "0" and "2" give "102" and
    // one padding blank.
    QCOMPARE(bytes.left(4), QByteArray("102 "));
    QCOMPARE(field(bytes, CallRecord::CallerNameField), QByteArray("Ann Example").leftJustified(32, ' '));
    // Eleven characters of time are filled up with five blanks to the field's 16 bytes.
    QCOMPARE(field(bytes, CallRecord::CallTimeField), QByteArray("10:22:05 AM     "));
    QCOMPARE(bytes.at(146), '0');
    QCOMPARE(field(bytes, CallRecord::NoteField), QByteArray("call back").leftJustified(256, ' '));
}

void TestCallRecord::roundTripsByteExact_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("desktop record") << sampleRecord().encode();
    CallRecord service = sampleRecord();
    // Fields left unset are written as NULs instead of blanks, and the round trip has to keep that
    // difference.
    service.leaveUnset(CallRecord::FlagMarkField);
    service.leaveUnset(CallRecord::NoteField);
    QTest::newRow("line service record") << service.encode();
    CallRecord blankMark = sampleRecord();
    blankMark.ReadMark.clear(); // a mark set from an empty text is a blank, not a NUL
    QTest::newRow("blank read mark") << blankMark.encode();
    CallRecord full = sampleRecord();
    full.Note = QString(256, u'x');
    // In UTF-8 this name has 27 characters but 34 bytes. The first 32 end with the blank after the
    // second group of umlauts, so the last letter is dropped whole and the cut record still
    // round-trips.
    full.CallerName = QStringLiteral("ÄÖÜ name with umlauts äöü ß");
    QTest::newRow("full and non-ASCII") << full.encode();
    CallRecord lines = sampleRecord();
    lines.Note = QStringLiteral("\tcall back\r\nafter five\r\n"); // a note keeps its line breaks
    QTest::newRow("note with line breaks") << lines.encode();
}

void TestCallRecord::roundTripsByteExact() {
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytes.size(), 467);
    QCOMPARE(CallRecord::decode(bytes).encode(), bytes);
}

void TestCallRecord::cutsOnCharacterBoundary() {
    CallRecord r = sampleRecord();
    r.CallerName = QString(31, u'a') + u"é" + u"zz"; // the 2-byte character would straddle the width
    const QByteArray bytes = r.encode();
    QCOMPARE(bytes.size(), 467);
    QCOMPARE(field(bytes, CallRecord::CallerNameField), QByteArray(31, 'a') + ' ');
    // The neighbouring field shows that the cut name neither spilled over nor shifted what follows
    // it.
    QCOMPARE(field(bytes, CallRecord::CallerNumberField).trimmed(), QByteArray("5551234"));
    QCOMPARE(CallRecord::decode(bytes).CallerName, QString(31, u'a'));

    r.CallerName = QString(30, u'a') + u"é" + u"zz"; // fits exactly
    QCOMPARE(CallRecord::decode(r.encode()).CallerName, QString(QString(30, u'a') + u"é"));
}

void TestCallRecord::unsetFieldsAreNul() {
    CallRecord r = sampleRecord();
    r.leaveUnset(CallRecord::FlagMarkField);
    r.leaveUnset(CallRecord::NoteField);
    const QByteArray bytes = r.encode();
    QCOMPARE(bytes.at(1), '\0');
    QCOMPARE(field(bytes, CallRecord::NoteField), QByteArray(256, '\0'));
    // Only the fields named are emptied; the mark just before the flag keeps its value.
    QCOMPARE(bytes.at(0), '1');
}

void TestCallRecord::nulMarksReadAsZero() {
    QByteArray bytes = sampleRecord().encode();
    // Offsets 0, 1 and 146 are the emergency, flag and read marks, the three fields of a single
    // byte.
    bytes[0] = '\0';
    bytes[1] = '\0';
    bytes[146] = '\0';
    const CallRecord r = CallRecord::decode(bytes);
    QCOMPARE(r.EmergencyMark, QStringLiteral("0"));
    QCOMPARE(r.FlagMark, QStringLiteral("0"));
    QCOMPARE(r.ReadMark, QStringLiteral("0"));
    // The text "0" alone would hide that the byte was NUL, so the record remembers it separately
    // and encode() can write the NUL back.
    QVERIFY(r.isUnset(CallRecord::FlagMarkField));
    QCOMPARE(r.CallerName, QStringLiteral("Ann Example"));
    // A NUL in a text field ends it; a leading NUL leaves it empty.
    bytes = sampleRecord().encode();
    // Byte 4 of "Left a message" is the blank after the first word, so the NUL leaves "Left" and
    // the rest of the field is ignored.
    bytes[CallRecord::fieldOffset(CallRecord::ResponseField) + 4] = '\0';
    bytes[CallRecord::fieldOffset(CallRecord::NoteField)] = '\0';
    QCOMPARE(CallRecord::decode(bytes).Response, QStringLiteral("Left"));
    QCOMPARE(CallRecord::decode(bytes).Note, QString());
}

void TestCallRecord::assignedValueReplacesUnset() {
    // A read-modify-write of a line service record (flag the call, add a note) must write the values.
    QByteArray bytes = sampleRecord().encode();
    bytes[1] = '\0';
    bytes.replace(CallRecord::fieldOffset(CallRecord::NoteField), 256, QByteArray(256, '\0'));
    CallRecord r = CallRecord::decode(bytes);
    // Both fields were decoded as unset, and a plain assignment has to be enough to end that
    // state, without a further call.
    r.FlagMark = QStringLiteral("1");
    r.Note = QStringLiteral("urgent");
    const QByteArray out = r.encode();
    QCOMPARE(out.at(1), '1');
    QCOMPARE(field(out, CallRecord::NoteField).trimmed(), QByteArray("urgent"));
    // Setting the unset flag mark to "0" keeps the meaning either way; other bytes stay as they were.
    r = CallRecord::decode(bytes);
    r.ReadMark = QStringLiteral("1");
    // The flag mark decodes as "0" but has to go back as NUL, as does the whole note. Only byte
    // 146, the one assigned, may differ.
    QByteArray expected = bytes;
    expected[146] = '1';
    QCOMPARE(r.encode(), expected);
}

void TestCallRecord::readersTrimFields() {
    QByteArray bytes = sampleRecord().encode();
    // Ten bytes replace ten, so the fields behind keep their offsets.
    bytes.replace(CallRecord::fieldOffset(CallRecord::CallerNumberField), 10, "  555     ");
    const CallRecord r = CallRecord::decode(bytes);
    QCOMPARE(r.CallerNumber, QStringLiteral("555"));
    QCOMPARE(r.CallType, QStringLiteral("2"));
    // Blanks only: line breaks and tabs at either end of a note are the user's text.
    CallRecord noted = sampleRecord();
    noted.Note = QStringLiteral("\tcall back\r\n");
    QCOMPARE(CallRecord::decode(noted.encode()).Note, QStringLiteral("\tcall back\r\n"));
}

void TestCallRecord::shortInputReadsAsNul() {
    const QByteArray bytes = sampleRecord().encode().left(147); // ends where the response begins
    const CallRecord r = CallRecord::decode(bytes);
    // The length occupies bytes 134 to 143 and is still whole in the shortened input. Whatever
    // lies past the end reads as if it were NUL.
    QCOMPARE(r.Length, QStringLiteral("0:01:05"));
    QCOMPARE(r.Response, QString());
    QVERIFY(r.isUnset(CallRecord::NoteField));
    // Empty input decodes to a blank date, which is what makes the record invalid.
    QVERIFY(!CallRecord::decode(QByteArray()).isValid());
}

void TestCallRecord::validity_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("valid");
    QTest::newRow("short date") << QStringLiteral("5/17/2007") << true;
    QTest::newRow("blank") << QString() << false;
    QTest::newRow("not a date") << QStringLiteral("yesterday") << false;
    // The shape is right but February has no 30th day, so checking the pattern alone would not be
    // enough.
    QTest::newRow("impossible day") << QStringLiteral("2/30/2007") << false;
}

void TestCallRecord::validity() {
    QFETCH(QString, date);
    QFETCH(bool, valid);
    CallRecord r = sampleRecord();
    r.CallDate = date;
    // The check runs on a decoded record, so the date has first gone through padding and trimming.
    QCOMPARE(CallRecord::decode(r.encode()).isValid(), valid);
}

void TestCallRecord::wholeRecordCount_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("count");
    QTest::newRow("empty") << qint64(0) << qint64(0);
    QTest::newRow("torn first record") << qint64(466) << qint64(0);
    QTest::newRow("one") << qint64(467) << qint64(1);
    QTest::newRow("three whole") << qint64(1401) << qint64(3);
    // 1701 bytes are about 3.6 records. The count is rounded down, because a record that is only
    // partly there must not be read.
    QTest::newRow("torn tail past half") << qint64(1401 + 300) << qint64(3);
    QTest::newRow("torn tail of one byte less") << qint64(4 * 467 - 1) << qint64(3);
    QTest::newRow("negative size") << qint64(-1) << qint64(0);
}

void TestCallRecord::wholeRecordCount() {
    QFETCH(qint64, size);
    QFETCH(qint64, count);
    QCOMPARE(common::wholeRecordCount(size), count);
}

void TestCallRecord::recordOffset() {
    // Records are numbered from 1, so the offset is (number - 1) * 467: 0 for the first and 3 *
    // 467 = 1401 for the fourth.
    QCOMPARE(common::recordOffset(1), qint64(0));
    QCOMPARE(common::recordOffset(4), qint64(1401));
    // Adding a field offset gives the place of that field in the file: 467 + 146 = 613 is the read
    // mark of the second record.
    QCOMPARE(common::recordOffset(2) + 146, qint64(613));
}

void TestCallRecord::callTypeWaveFiles() {
    // The padding blank of the two-byte field is tolerated, yet "23" below must fail, so the whole
    // trimmed code counts and not one of its characters.
    for (const auto* code : {"2", "3", "4", "3 "})
        QVERIFY2(common::CallType::hasWaveFile(QString::fromLatin1(code)), code);
    for (const auto* code : {"0", "1", "", "5", "23"})
        QVERIFY2(!common::CallType::hasWaveFile(QString::fromLatin1(code)), code);
}

void TestCallRecord::waveFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown caller") << u"UNKNOWN"_s << u"UNKNOWN"_s << u"5/17/2007"_s << u"10:22:05 AM"_s
                                    << u"UNKNOWN_UNKNOWN_5-17-2007_10-22-05 AM.wav"_s;
    QTest::newRow("named caller") << u"Ann Example"_s << u"5551234"_s << u"12/16/2026"_s << u"9:05:07 PM"_s
                                  << u"Ann Example_5551234_12-16-2026_9-05-07 PM.wav"_s;
    QTest::newRow("date without slashes")
        << u"A"_s << u"1"_s << u"16.12.2005"_s << u"14:03:22"_s << u"A_1_16.12.2005_14-03-22.wav"_s;
    // Without a time its underscore goes too, so the name does not end in a stray separator.
    QTest::newRow("no time") << u"A"_s << u"1"_s << u"5/17/2007"_s << u""_s << u"A_1_5-17-2007.wav"_s;
    // Slashes and backslashes become hyphens while dots stay, so a caller's name cannot lead the
    // file into another folder.
    QTest::newRow("path characters from elsewhere")
        << u"..\\..\\x"_s << u"1/2"_s << u"5/17/2007"_s << u"1:00:00 AM"_s
        << u"..-..-x_1-2_5-17-2007_1-00-00 AM.wav"_s;
}

void TestCallRecord::waveFileName() {
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, expected);
    CallRecord r = sampleRecord();
    r.CallerName = name;
    r.CallerNumber = number;
    r.CallDate = date;
    r.CallTime = time;
    QCOMPARE(common::WaveFileName(CallRecord::decode(r.encode())), expected);
    // The same name has to come from the plain values and from the record that went through
    // encode() and decode().
    QCOMPARE(common::WaveFileName(name, number, date, time), expected);
}

void TestCallRecord::waveFileNameMatchesWriterForLongNames() {
    // The writer names the file before the record cuts the name; both must agree.
    const QString name = QStringLiteral("A very long caller name that does not fit ");
    const QString number = QStringLiteral("  5551234  ");
    CallRecord r = sampleRecord();
    r.CallerName = name;
    r.CallerNumber = number;
    const QString fromWriter = common::WaveFileName(name, number, r.CallDate, r.CallTime);
    QCOMPARE(common::WaveFileName(CallRecord::decode(r.encode())), fromWriter);
    // The name is cut to the field's 32 bytes, in the middle of "does", and the blanks around the
    // number are gone. Without this check both sides could agree on a name that is wrong.
    QVERIFY(fromWriter.startsWith(u"A very long caller name that doe_5551234_"));
}

void TestCallRecord::waveNameSearch_data() {
    // A record's call type, name, number, date and time as raw bytes (blanks fill each field), the
    // file name looked for and whether the record names it.
    QTest::addColumn<QByteArrayList>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    const QByteArrayList plain{"2", "Ann", "5551234", "12/16/2026", "9:05:07 PM"};
    const QString plainName = u"Ann_5551234_12-16-2026_9-05-07 PM.wav"_s;
    QTest::newRow("plain") << plain << plainName << true;
    QTest::newRow("another case") << plain << plainName.toUpper() << true;
    QTest::newRow("another time") << plain << u"Ann_5551234_12-16-2026_9-05-08 PM.wav"_s << false;
    // The file name fits this record exactly; only the call type, which has no recording, rules it
    // out.
    QTest::newRow("a type without a recording")
        << QByteArrayList{"1", "Ann", "5551234", "12/16/2026", "9:05:07 PM"} << plainName << false;
    // The search has to trim and cut as the decoded name does: the NUL ends the caller name at
    // "Ann", and the tab, line ends and blanks around the other values disappear.
    QTest::newRow("blanks and a cut around the values")
        << QByteArrayList{" 3", "Ann\0tail"_ba, "\t5551234\r", " 12/16/2026", "9:05:07 PM\n"} << plainName
        << true;
    QTest::newRow("no time") << QByteArrayList{"4", "Ann", "5551234", "12/16/2026", "\0"_ba}
                             << u"ann_5551234_12-16-2026.wav"_s << true;
    QTest::newRow("what a file name may not hold")
        << QByteArrayList{"2", "a/b:c\x01", "1|2", "12/16/2026", "9:05:07 PM"}
        << u"a-b-c-_1-2_12-16-2026_9-05-07 PM.wav"_s << true;
    // The record holds a small letter as two UTF-8 bytes and the file name its capital, so
    // ignoring case has to work beyond ASCII.
    QTest::newRow("a name above ASCII")
        << QByteArrayList{"2", "Zo\xc3\xab", "5551234", "12/16/2026", "9:05:07 PM"}
        << u"ZO\u00cb_5551234_12-16-2026_9-05-07 PM.wav"_s << true;
}

void TestCallRecord::waveNameSearch() {
    QFETCH(QByteArrayList, raw);
    QFETCH(QString, name);
    QFETCH(bool, found);
    constexpr CallRecord::Field Fields[] = {CallRecord::CallTypeField, CallRecord::CallerNameField,
                                            CallRecord::CallerNumberField, CallRecord::CallDateField,
                                            CallRecord::CallTimeField};
    QByteArray record = sampleRecord().encode();
    for (int i = 0; i < 5; ++i) {
        const int width = CallRecord::fieldWidth(Fields[i]);
        // leftJustified() pads but does not shorten, so each raw value must fit its field or the
        // record would grow and shift the rest.
        record.replace(CallRecord::fieldOffset(Fields[i]), width, raw.at(i).leftJustified(width, ' '));
    }
    // Among other calls, the second block starting with it.
    CallRecord other = sampleRecord();
    // Trimmed, this name is "Ann" and the number is also that of most rows, so only date and time
    // keep the record apart from the one looked for.
    other.CallerName = u"Ann "_s; // a near miss
    const QByteArray blocks[] = {other.encode() + other.encode(), record + other.encode()};
    const auto search = [&] {
        common::WaveNameSearch search({u"elsewhere.wav"_s, name});
        // The second argument is the number of the block's first record. The first block holds
        // records 1 and 2, so the record looked for is number 3.
        search.look(blocks[0], 1);
        search.look(blocks[1], 3);
        return search.found();
    };
    // The result has one list per name in the order given. The first name matches nothing, which
    // shows that hits are not credited to the wrong name.
    QCOMPARE(search(), QList<QList<int>>({{}, found ? QList<int>{3} : QList<int>{}}));
    // What decoding every record finds, in the UTF-8 of this system and in a code page of the
    // Windows way, where every record is decoded.
    for (const char* codePage : {"UTF-8", "CP1252"}) {
        qputenv("VELLUMOR_CODEPAGE", codePage);
        const CallRecord decoded = CallRecord::decode(record);
        // The expectation is worked out anew instead of using found, because the code page can
        // change it: in CP1252 the two bytes of the non-ASCII letter are two characters, and that
        // row no longer matches.
        const bool decodedNames = common::CallType::hasWaveFile(decoded.CallType) &&
                                  common::WaveFileName(decoded).compare(name, Qt::CaseInsensitive) == 0;
        QCOMPARE(search().at(1), decodedNames ? QList<int>{3} : QList<int>{});
    }
}

void TestCallRecord::fileSafeName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"Ann (home) 555-1234"_s << u"Ann (home) 555-1234"_s;
    // Nine forbidden characters give nine hyphens: each is replaced singly and a run is not
    // merged.
    QTest::newRow("all forbidden") << u"\\/:*?\"<>|"_s << u"---------"_s;
    // The NUL is appended as a QChar so that it is surely part of the text, and it has to become a
    // hyphen like the tab and the other control character.
    QTest::newRow("control characters") << QString(u"a\tb\x01"_s + QChar(0)) << u"a-b--"_s;
    QTest::newRow("non-ASCII kept") << u"Zoë"_s << u"Zoë"_s;
}

void TestCallRecord::fileSafeName() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(common::fileSafeName(text), expected);
}

QTEST_GUILESS_MAIN(TestCallRecord)
#include "tst_CallRecord.moc"
