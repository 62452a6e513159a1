/*
 * Checks the shared WaveFormats table and the 28-byte form of its records. InitWaveFormats fills
 * the table, after which serialise, parse and CopyWaveFormat are tried on its entries. Apart from
 * the test of the empty table, each test calls InitWaveFormats itself, so it can also be run
 * alone.
 */
#include <QTest>

#include "WaveFormats.h"

using namespace mdlWaveFormats;

class TestWaveFormats final : public QObject {
    Q_OBJECT

private slots:
    // Has to stay the first slot. QtTest runs slots in the order of declaration, and the table
    // stays filled for the rest of the process once another test has called InitWaveFormats.
    void tableIsEmptyBeforeInit();
    void serialisesExactBytes_data();
    void serialisesExactBytes();
    void parseRoundTripsAndRejectsShortInput();
    void copyTakesWholeRecord();
};

void TestWaveFormats::tableIsEmptyBeforeInit() {
    for (const WaveFormatRecord& record : WaveFormats)
        QCOMPARE(serialise(record), QByteArray(28, '\0'));
}

void TestWaveFormats::serialisesExactBytes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("bytes");
    // fromHex skips the blanks, so the grouping is for the reader and does not change the bytes.
    QTest::newRow("PCM 16") << int(PCM16)
                            << QByteArray::fromHex(
                                   "0100 0100 401F0000 803E0000 0200 1000 0000 00000000000000000000");
    QTest::newRow("mu-law") << int(MuLaw)
                            << QByteArray::fromHex(
                                   "0700 0100 401F0000 401F0000 0100 0800 0000 00000000000000000000");
    QTest::newRow("TrueSpeech") << int(TrueSpeech)
                                << QByteArray::fromHex(
                                       "2200 0100 401F0000 2B040000 2000 0100 2000 0100F00000F040000000");
    QTest::newRow("GSM 6.10") << int(Gsm610)
                              << QByteArray::fromHex(
                                     "3100 0100 401F0000 59060000 4100 0000 0200 40010000000000000000");
    QTest::newRow("IMA ADPCM") << int(ImaAdpcm)
                               << QByteArray::fromHex(
                                      "1100 0100 401F0000 D70F0000 0001 0400 0200 F9010000000000000000");
}

void TestWaveFormats::serialisesExactBytes() {
    QFETCH(int, index);
    QFETCH(QByteArray, bytes);
    InitWaveFormats();
    QCOMPARE(bytes.size(), 28);
    QCOMPARE(serialise(WaveFormats.at(std::size_t(index))).toHex(' '), bytes.toHex(' '));
}

void TestWaveFormats::parseRoundTripsAndRejectsShortInput() {
    InitWaveFormats();
    for (const WaveFormatRecord& record : WaveFormats) {
        const auto back = parse(serialise(record));
        QVERIFY(back.has_value());
        QVERIFY(*back == record);
    }
    // One byte less than the 28 of a record gives no value instead of a partly filled record.
    QVERIFY(!parse(serialise(WaveFormats[PCM16]).first(27)).has_value());
    // Bytes past the record (a WAV header's remaining extension) are not part of it.
    const auto longer = parse(QByteArray(serialise(WaveFormats[TrueSpeech]) + QByteArray(22, '\x7f')));
    // The input is 28 + 22 = 50 bytes. The filler is not zero, so filler taken into the record
    // would show up in the comparison below.
    QVERIFY(longer.has_value());
    QVERIFY(*longer == WaveFormats[TrueSpeech]);
}

void TestWaveFormats::copyTakesWholeRecord() {
    InitWaveFormats();
    // The target starts as a different record, so a differing field that the copy left out would
    // keep its old value and fail the comparison.
    WaveFormatRecord target = WaveFormats[PCM16];
    CopyWaveFormat(WaveFormats[Gsm610], target);
    QCOMPARE(serialise(target), serialise(WaveFormats[Gsm610]));
}

QTEST_GUILESS_MAIN(TestWaveFormats)
#include "tst_WaveFormats.moc"
