/*
 * Checks the parsing and sample code of a voice modem's line by feeding it text and bytes and
 * comparing the results with tables, round trips or libsndfile. The table-driven tests come in
 * pairs: a slot ending in _data fills the rows, and Qt Test then runs its partner once per row.
 * The stream tests cut their input at awkward places, because a serial read can end in the middle
 * of a sample, a DLE pair or a line. No modem or sound device is needed; the G.711 test alone
 * touches the disk, through a temporary directory.
 */
#include <cstdlib>
#include <random>

#include <sndfile.h>

#include <QTemporaryDir>
#include <QTest>

#include "ModemText.h"
#include "VoiceFormat.h"

using namespace EzTapi::modem;
using namespace Qt::StringLiterals;

// Lets the test tables store an Encoding in a column and QFETCH take it out again. The macro
// specialises a Qt template, so it stands at global scope, outside the namespace below.
Q_DECLARE_METATYPE(EzTapi::modem::Encoding)

namespace {

// libsndfile's G.711 over a raw file: the encoded bytes of samples, or the samples of bytes.
SNDFILE* openRaw(const QString& path, int mode, int codec) {
    // A raw file has no header, so rate, channels and format must be filled in for reading as well
    // as for writing. The caller owns the returned handle and must pass it to sf_close; it is null
    // when the open fails.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | codec;
    return sf_open(path.toUtf8().constData(), mode, &info);
}

// Returns an empty array if a file can't be opened. A short write isn't reported here; the caller
// notices either case by comparing the size with the sample count, since G.711 gives one byte per
// sample.
QByteArray sndfileEncode(const QString& path, const std::vector<int16_t>& samples, int codec) {
    SNDFILE* file = openRaw(path, SFM_WRITE, codec);
    if (!file)
        return {};
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    // Must come before the file is read back, so that whatever libsndfile still buffers has
    // reached the disk.
    sf_close(file);
    QFile raw(path);
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}

std::vector<int16_t> sndfileDecode(const QString& path, const QByteArray& bytes, int codec) {
    QFile raw(path);
    if (!raw.open(QIODevice::WriteOnly) || raw.write(bytes) != bytes.size())
        return {};
    // QFile buffers its writes, so the file is closed before libsndfile opens the same path;
    // otherwise it could find fewer bytes than were written.
    raw.close();
    SNDFILE* file = openRaw(path, SFM_READ, codec);
    if (!file)
        return {};
    // One sample per byte is the most G.711 can give. The vector is then cut to the count really
    // read, so a short read shows up as a wrong size and not as trailing zeros.
    std::vector<int16_t> samples(size_t(bytes.size()));
    samples.resize(size_t(sf_read_short(file, samples.data(), sf_count_t(samples.size()))));
    sf_close(file);
    return samples;
}

std::vector<int16_t> everySample() {
    std::vector<int16_t> samples;
    // The counter is an int because an int16_t can't go past 32767, so the condition would never
    // turn false. The sample at index i is i - 32768.
    for (int value = -32768; value <= 32767; ++value)
        samples.push_back(int16_t(value));
    return samples;
}

} // namespace

// What a voice modem writes, taken apart, and the voice formats' samples.
class tst_modemText final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these private slots and runs them in the order declared, so
    // a _data slot must keep the exact name of its test plus the suffix.
    void voiceMethods_data();
    void voiceMethods();
    void g711AgainstLibsndfile_data();
    void g711AgainstLibsndfile();
    void linearFormats();
    void dataStream();
    void shieldedRoundTrip();
    void commandLines();
    void eventsOnlyBetweenLines();
    void resultCodes_data();
    void resultCodes();
    void resultCodesInWords_data();
    void resultCodesInWords();
    void callerIdLines_data();
    void callerIdLines();
    void probeAnswers();
};

void tst_modemText::voiceMethods_data() {
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<bool>("linear16"); // the port carries 16-bit voice
    QTest::addColumn<int>("chosen");    // -1: none the line can use
    QTest::addColumn<Encoding>("encoding");

    // Each line gives a code, a quoted name, the bits per sample and, in the fifth field, the
    // sample rates. The code is the modem's own number: mu-law is 131 here but 130 and 3 in rows
    // further down, so a method has to be recognised by name and bits.
    const QStringList usr{
        u"1,\"UNSIGNED PCM\",8,0,(7200,8000),(0),(0)"_s, u"128,\"8-BIT LINEAR\",8,0,(7200,8000),(0),(0)"_s,
        u"129,\"ADPCM\",4,0,(7200,8000),(0),(0)"_s,      u"131,\"ULAW\",8,0,(7200,8000),(0),(0)"_s,
        u"132,\"ALAW\",8,0,(7200,8000),(0),(0)"_s,       u"133,\"LINEAR\",16,0,(7200,8000),(0),(0)"_s};
    // 133 stands last in the list and still wins, so the choice goes by preference and not by the
    // modem's order.
    QTest::newRow("USR: 16-bit linear first") << usr << true << 133 << Encoding::Linear16;
    // 115,200 baud carries 11,520 bytes a second, 16-bit voice needs 16,000.
    QTest::newRow("USR on a serial line: mu-law") << usr << false << 131 << Encoding::MuLaw;
    // Both 8-bit methods fit the line at 8,000 bytes a second. A-law is taken although it is
    // listed last.
    QTest::newRow("serial line, A-law before 8-bit linear")
        << QStringList{u"1,\"UNSIGNED PCM\",8,0,8000,0,0"_s, u"133,\"LINEAR\",16,0,8000,0,0"_s,
                       u"132,\"ALAW\",8,0,8000,0,0"_s}
        << false << 132 << Encoding::ALaw;
    // Without a G.711 method, plain 8-bit is preferred to 16-bit on a line too slow for the
    // latter.
    QTest::newRow("serial line, 8-bit linear before 16-bit")
        << QStringList{u"133,\"LINEAR\",16,0,8000,0,0"_s, u"1,\"UNSIGNED PCM\",8,0,8000,0,0"_s} << false << 1
        << Encoding::Linear8;
    // A slow line lowers the rank of 16-bit voice but doesn't rule it out: with nothing else on
    // offer it is still chosen.
    QTest::newRow("serial line, 16-bit alone")
        << QStringList{u"133,\"LINEAR\",16,0,8000,0,0"_s} << false << 133 << Encoding::Linear16;
    // The port could carry 16-bit voice, but the modem doesn't offer it. The 4-bit and 2-bit
    // methods are passed over, which leaves code 1. The rate is a bare 8000 here, so parentheses
    // must be optional.
    QTest::newRow("Conexant: unsigned 8-bit, no prefix or parentheses")
        << QStringList{u"1,\"UNSIGNED PCM\",8,0,8000,0,0"_s, u"129,\"IMA ADPCM\",4,0,8000,0,0"_s,
                       u"140,\"2 Bit ADPCM\",2,0,8000,0,0"_s}
        << true << 1 << Encoding::Linear8;
    // A quiet caller records at 6 dB signal-to-noise in 8-bit linear, 35 dB in mu-law.
    QTest::newRow("prefixed, mu-law before signed 8-bit")
        << QStringList{u"+VSM: 2,\"SIGNED PCM\",8,0,(8000),(0),(0)"_s,
                       u"+VSM: 130,\"G.711 ULAW\",8,0,(8000),(0),(0)"_s}
        << true << 130 << Encoding::MuLaw;
    QTest::newRow("signed 8-bit alone") << QStringList{u"+VSM: 2,\"SIGNED PCM\",8,0,(8000),(0),(0)"_s} << true
                                        << 2 << Encoding::SignedLinear8;
    QTest::newRow("mu-law before A-law")
        << QStringList{u"4,\"G711A\",8,0,(8000),(0),(0)"_s, u"3,\"G711U\",8,0,(8000),(0),(0)"_s} << true << 3
        << Encoding::MuLaw;
    // 8000 isn't written out in this answer; it has to be found inside the range 7200-11025.
    QTest::newRow("A-law alone, rate range")
        << QStringList{u"132,\"A-LAW\",8,0,(7200-11025),(0),(0)"_s} << true << 132 << Encoding::ALaw;
    // The 16-bit method would win by preference, but its rates lack 8000, so it drops out before
    // the ranking and mu-law is left.
    QTest::newRow("16-bit only at 7200 Hz")
        << QStringList{u"133,\"LINEAR\",16,0,(7200),(0),(0)"_s, u"131,\"ULAW\",8,0,(8000),(0),(0)"_s} << true
        << 131 << Encoding::MuLaw;
    // With -1 the test returns before it looks at the encoding, so the last column of these rows
    // is just a filler.
    QTest::newRow("compressed only") << QStringList{u"129,\"IMA ADPCM\",4,0,(8000),(0),(0)"_s,
                                                    u"1,\"CELP\",1,0,(9600)"_s}
                                     << true << -1 << Encoding::Linear16;
    QTest::newRow("unsigned 16-bit is not taken")
        << QStringList{u"5,\"UNSIGNED PCM\",16,0,(8000),(0),(0)"_s} << true << -1 << Encoding::Linear16;
    // Lines that don't have the expected fields must be skipped quietly. The last one resembles a
    // method but has no code in front of its name.
    QTest::newRow("junk lines") << QStringList{u"OK"_s, u""_s, u"(0-2),(0-2)"_s, u"\"LINEAR\",16"_s} << true
                                << -1 << Encoding::Linear16;
}

void tst_modemText::voiceMethods() {
    QFETCH(QStringList, answer);
    QFETCH(bool, linear16);
    QFETCH(int, chosen);
    QFETCH(Encoding, encoding);
    const std::optional<VoiceMethod> method = chooseVoiceMethod(parseVoiceMethods(answer), linear16);
    if (chosen < 0) {
        // The message is about a method that shouldn't be there. The conditional keeps an empty
        // optional from being dereferenced when the check passes.
        QVERIFY2(!method, qPrintable(method ? describe(*method) : QString()));
        return;
    }
    // QVERIFY leaves the function when it fails, so the two dereferences below are reached only
    // with a method present.
    QVERIFY(method);
    QCOMPARE(method->code, chosen);
    QCOMPARE(*method->encoding, encoding);
}

void tst_modemText::g711AgainstLibsndfile_data() {
    QTest::addColumn<int>("codec");
    QTest::newRow("mu-law") << int(SF_FORMAT_ULAW);
    QTest::newRow("A-law") << int(SF_FORMAT_ALAW);
}

void tst_modemText::g711AgainstLibsndfile() {
    QFETCH(int, codec);
    // The directory and the files in it are removed when this goes out of scope, also when a
    // failed check returns early. One path serves both directions, the second use overwriting the
    // first.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"g711.raw"_s);
    const bool mu = codec == SF_FORMAT_ULAW;

    // Every code decodes to the sample libsndfile gives it.
    QByteArray codes;
    // Counts in an int, since an 8-bit counter would wrap from 255 to 0 and never end. The byte at
    // index n is code n, so a mismatch below names the code by its index.
    for (int code = 0; code < 256; ++code)
        codes += char(code);
    const std::vector<int16_t> reference = sndfileDecode(path, codes, codec);
    QCOMPARE(reference.size(), size_t(256));
    std::vector<int16_t> ours;
    SampleDecoder decoder(mu ? Encoding::MuLaw : Encoding::ALaw);
    decoder.decode(codes.constData(), codes.size(), ours);
    QCOMPARE(ours, reference);

    // Every sample encodes to libsndfile's code, or to one that decodes as close to the sample.
    const std::vector<int16_t> samples = everySample();
    // Compared by size first: the loop below indexes both arrays by sample number, and an empty
    // array from a failed open would be read out of bounds.
    const QByteArray expected = sndfileEncode(path, samples, codec);
    QCOMPARE(expected.size(), qsizetype(samples.size()));
    const QByteArray encoded =
        encodeSamples(samples.data(), int(samples.size()), mu ? Encoding::MuLaw : Encoding::ALaw);
    auto decode = [mu](char c) { return int(mu ? linearFromMuLaw(uint8_t(c)) : linearFromALaw(uint8_t(c))); };
    int different = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Differing bytes aren't an error as such. A sample halfway between two decoded levels is
        // equally far from both, and two encoders may settle such a tie differently.
        if (encoded[qsizetype(i)] == expected[qsizetype(i)])
            continue;
        ++different;
        const int ourError = std::abs(decode(encoded[qsizetype(i)]) - samples[i]);
        const int theirError = std::abs(decode(expected[qsizetype(i)]) - samples[i]);
        // Judges by distance: a code 4 off passes where libsndfile's is 4 or more off, and fails
        // where libsndfile's is 3 off.
        QVERIFY2(ourError <= theirError,
                 qPrintable(u"sample %1: ours %2 off, libsndfile %3 off"_s.arg(samples[i])
                                .arg(ourError)
                                .arg(theirError)));
    }
    // Even harmless differences must stay rare: fewer than 600 of the 65,536 samples, which is
    // under one percent.
    QVERIFY2(different < 600, qPrintable(QString::number(different)));
}

void tst_modemText::linearFormats() {
    // Holds zero, both signs, both extremes and values whose bytes include 0x10, the DLE code:
    // 0x1010 gives two of them. Those must come out single, as shielding is a separate step done
    // by shieldDle.
    const std::vector<int16_t> samples{0, 1, -1, 255, -256, 0x1010, -32768, 32767, 0x10, 0x1000};
    // 16-bit: low byte first, whole over any split of the bytes.
    const QByteArray bytes = encodeSamples(samples.data(), int(samples.size()), Encoding::Linear16);
    // Samples 0 and 1. The length is given because the literal begins with a NUL byte, at which a
    // plain C string would end.
    QCOMPARE(bytes.left(4), QByteArray("\x00\x00\x01\x00", 4));
    // Ten samples make 20 bytes, so the split runs from 0 to 20. An odd split cuts a sample in
    // two: the decoder must keep the low byte until the next call, and append to the vector
    // without clearing it. At 0 and 20 one of the pieces is empty.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        std::vector<int16_t> back;
        SampleDecoder decoder(Encoding::Linear16);
        decoder.decode(bytes.constData(), split, back);
        decoder.decode(bytes.constData() + split, bytes.size() - split, back);
        QCOMPARE(back, samples);
    }
    // 8-bit: the high byte, offset binary or signed.
    const QByteArray unsignedBytes = encodeSamples(samples.data(), int(samples.size()), Encoding::Linear8);
    // Offset binary adds 0x80 to the high byte: sample 0 gives 0x80, -32768 (index 6) gives 0x00
    // and 32767 (index 7) gives 0xFF. Signed bytes leave it out, so -32768 gives 0x80 there.
    QCOMPARE(uint8_t(unsignedBytes[0]), uint8_t(0x80));
    QCOMPARE(uint8_t(unsignedBytes[6]), uint8_t(0x00));
    QCOMPARE(uint8_t(unsignedBytes[7]), uint8_t(0xFF));
    const QByteArray signedBytes =
        encodeSamples(samples.data(), int(samples.size()), Encoding::SignedLinear8);
    QCOMPARE(uint8_t(signedBytes[6]), uint8_t(0x80));
    for (const Encoding encoding : {Encoding::Linear8, Encoding::SignedLinear8}) {
        const QByteArray eight = encodeSamples(samples.data(), int(samples.size()), encoding);
        std::vector<int16_t> back;
        SampleDecoder(encoding).decode(eight.constData(), eight.size(), back);
        QCOMPARE(back.size(), samples.size());
        // Dropping the low byte rounds down, also below zero: 255 comes back as 0 and -1 as -256,
        // each 255 less than the sample. The difference is thus 0 to 255 and never negative.
        for (size_t i = 0; i < samples.size(); ++i)
            QVERIFY2(samples[i] - back[i] >= 0 && samples[i] - back[i] < 256, qPrintable(QString::number(i)));
    }
}

void tst_modemText::dataStream() {
    // Data with a shielded DLE, two events (one split across reads), the end, and command text after it.
    const QByteArray stream = QByteArray("ab") + DLE + DLE + "c" + DLE + "5" + "d" + DLE;
    const QByteArray rest = QByteArray("b") + "e" + DLE + ETX + "\r\nOK\r\n";
    DataReader reader;
    QByteArray data;
    QByteArray events;
    // Starts out true so that the check after the first feed proves the reader sets it to false
    // itself.
    bool ended = true;
    auto onEvent = [&](char code) { events += code; };
    // The whole read counts as taken although its last DLE is still waiting for a partner; the
    // reader remembers it, and the caller must not pass it again.
    QCOMPARE(reader.feed(stream, data, onEvent, ended), stream.size());
    QVERIFY(!ended);
    // Reading stops right after ETX. The count returned, 4 here, is where command text begins, and
    // the caller has to hand the remainder to a line reader.
    const qsizetype taken = reader.feed(rest, data, onEvent, ended);
    QVERIFY(ended);
    QCOMPARE(rest.mid(taken), QByteArray("\r\nOK\r\n"));
    // The literal is in two parts because a hex escape takes in all hex digits that follow, and c,
    // d and e are such digits.
    QCOMPARE(data, QByteArray("ab\x10"
                              "cde"));
    QCOMPARE(events, QByteArray("5b"));
}

void tst_modemText::shieldedRoundTrip() {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. At least a
    // quarter or so of the bytes are DLE, which makes runs of them and pairs cut between reads
    // common.
    std::mt19937 random(45);
    QByteArray samples;
    for (int i = 0; i < 20000; ++i)
        samples += char(random() % 4 == 0 ? DLE : char(random()));
    const QByteArray shielded = shieldDle(samples);
    // Shielding doubles each DLE and adds nothing else, so the growth equals the number of DLE
    // bytes.
    QCOMPARE(shielded.size(), samples.size() + samples.count(DLE));
    // Read back in pieces of every size from 1 to 17 bytes.
    DataReader reader;
    QByteArray data;
    bool ended = false;
    // The position moves on by the step just used before the step changes, so no byte is skipped
    // or read twice. After 17 the step returns to 1, as 17 % 17 + 1 is 1. Shielded data holds no
    // events, hence the empty handler.
    for (qsizetype at = 0, step = 1; at < shielded.size(); at += step, step = step % 17 + 1)
        reader.feed(QByteArrayView(shielded).sliced(at, std::min(step, shielded.size() - at)), data, {},
                    ended);
    QVERIFY(!ended);
    QCOMPARE(data, samples);
}

void tst_modemText::commandLines() {
    LineReader reader;
    QList<QByteArray> lines;
    QByteArray events;
    auto onLine = [&](const QByteArray& line) { lines << line; };
    auto onEvent = [&](char code) { events += code; };
    // Lines ended either way, empty ones skipped, NUL bytes dropped, DLE events (a shielded DLE is none).
    reader.feed(QByteArray("\r\nRI\0NG\r\n\n", 10), onLine, onEvent);
    // A carriage return alone ends the number line, so the DLE pair after it counts as between
    // lines. The doubled DLE before OK gives no event and leaves no byte in the line.
    reader.feed(QByteArray(QByteArray("NMBR = 5551234\r") + DLE + "R" + DLE + DLE + "OK\n"), onLine, onEvent);
    QCOMPARE(lines, (QList<QByteArray>{"RING", "NMBR = 5551234", "OK"}));
    QCOMPARE(events, QByteArray("R"));
    QCOMPARE(reader.takeOverlong(), 0);

    // An endless line is cut: what follows its cut up to the next line end is dropped.
    lines.clear();
    // Far more than MaxLineBytes without a line end. The cut line is still delivered, once, at
    // exactly that length; "tail" belongs to the same line and must not appear as a new one.
    reader.feed(QByteArray(100000, 'x'), onLine, onEvent);
    reader.feed("tail\r\nOK\r\n", onLine, onEvent);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first().size(), MaxLineBytes);
    QCOMPARE(lines.last(), QByteArray("OK"));
    // Taking the count also resets it, so the second call gives 0.
    QCOMPARE(reader.takeOverlong(), 1);
    QCOMPARE(reader.takeOverlong(), 0);
}

// A modem sends an event between lines: a DLE amid a line's text is noise, and no event.
void tst_modemText::eventsOnlyBetweenLines() {
    LineReader reader;
    QList<QByteArray> lines;
    QByteArray events;
    auto onLine = [&](const QByteArray& line) { lines << line; };
    auto onEvent = [&](char code) { events += code; };
    // The DLE and the R after it both vanish from the first line, which leaves "abcd". The line
    // end after the h event closes an empty line, which isn't reported.
    reader.feed(QByteArray(QByteArray("ab") + DLE + "R" + "cd\r\n" + DLE + "R" + DLE + "h\r\nxy"), onLine,
                onEvent);
    // "xy" was left unfinished by the previous feed, so this DLE is still amid a line: the reader
    // must remember across calls that it has text. QByteArray(1, DLE) makes the + join bytes,
    // where a bare DLE would be added to the literal's address.
    reader.feed(QByteArray(QByteArray(1, DLE) + "5\r\n" + DLE + "b"), onLine, onEvent);
    QCOMPARE(lines, (QList<QByteArray>{"abcd", "xy"}));
    QCOMPARE(events, QByteArray("Rhb"));
    // Nor amid the rest of an overlong line, which is dropped up to its end.
    events.clear();
    reader.feed(QByteArray(QByteArray(MaxLineBytes + 10, 'x') + DLE + "R" + "\n" + DLE + "d"), onLine,
                onEvent);
    QCOMPARE(events, QByteArray("d"));
}

void tst_modemText::resultCodes_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    // Blanks around the text and letter case don't matter.
    QTest::newRow("OK") << QByteArray(" ok ") << int(Result::Ok);
    QTest::newRow("numeric OK") << QByteArray("0") << int(Result::Ok);
    QTest::newRow("ERROR") << QByteArray("ERROR") << int(Result::Error);
    QTest::newRow("CONNECT with speed") << QByteArray("CONNECT 115200") << int(Result::Connect);
    QTest::newRow("VCON") << QByteArray("VCON") << int(Result::Vcon);
    QTest::newRow("NO CARRIER") << QByteArray("NO CARRIER") << int(Result::NoCarrier);
    QTest::newRow("BUSY") << QByteArray("BUSY") << int(Result::Busy);
    QTest::newRow("NO DIAL TONE") << QByteArray("NO DIAL TONE") << int(Result::NoDialtone);
    QTest::newRow("NO ANSWER") << QByteArray("NO ANSWER") << int(Result::NoAnswer);
    QTest::newRow("information") << QByteArray("Voice Modem 56K") << int(Result::None);
    // Ends in the letters OK but isn't a result: the word must be matched whole, not searched for
    // within the line.
    QTest::newRow("OK inside") << QByteArray("BROOK") << int(Result::None);
}

void tst_modemText::resultCodes() {
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    QCOMPARE(int(resultOf(line)), result);
}

void tst_modemText::resultCodesInWords_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("ring");
    QTest::newRow("OK") << QByteArray("OK") << int(Result::Ok) << false;
    QTest::newRow("RING") << QByteArray("RING") << int(Result::None) << true;
    QTest::newRow("NO CARRIER") << QByteArray("NO CARRIER") << int(Result::NoCarrier) << false;
    // Once the modem took ATV1, a bare number is an answer's text ("AT+IFC=?" answered "0").
    QTest::newRow("0") << QByteArray("0") << int(Result::None) << false;
    QTest::newRow("2") << QByteArray("2") << int(Result::None) << false;
    QTest::newRow("3") << QByteArray("3") << int(Result::None) << false;
    QTest::newRow("4") << QByteArray(" 4 ") << int(Result::None) << false;
    QTest::newRow("7") << QByteArray("7") << int(Result::None) << false;
}

void tst_modemText::resultCodesInWords() {
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    QFETCH(bool, ring);
    // The second argument tells whether bare numbers count as results. With false, " 4 " is None;
    // resultCodes leaves it at its default, under which "0" is Ok.
    QCOMPARE(int(resultOf(line, false)), result);
    QCOMPARE(isRing(line, false), ring);
    // Before it, numbers are results as well.
    QCOMPARE(isRing("2", true), true);
    QCOMPARE(int(resultOf("0", true)), int(Result::Ok));
}

void tst_modemText::callerIdLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("recognised");
    // An absent value and an empty one differ: "-" means the line says nothing about the field,
    // while an empty string means the caller's number or name was withheld or unavailable.
    QTest::addColumn<QString>("number"); // "-": not told by this line
    QTest::addColumn<QString>("name");

    // An MDMF message: date and time, number, name, and its checksum byte.
    const QByteArray mdmf = "8018"
                            "01083132313731343035"
                            "0207"
                            "35353531323334"
                            "0703"
                            "414E4E"
                            "00";
    QTest::newRow("number") << QByteArray("NMBR = 5551234") << true << u"5551234"_s << u"-"_s;
    QTest::newRow("number, no blanks") << QByteArray("NMBR=5551234") << true << u"5551234"_s << u"-"_s;
    QTest::newRow("name") << QByteArray("NAME = ANN SMITH ") << true << u"-"_s << u"ANN SMITH"_s;
    QTest::newRow("private number") << QByteArray("NMBR = P") << true << QString() << u"-"_s;
    QTest::newRow("name out of area") << QByteArray("NAME = O") << true << u"-"_s << QString();
    QTest::newRow("dialled number") << QByteArray("DDN_NMBR= 5550000") << true << u"5550000"_s << u"-"_s;
    QTest::newRow("date") << QByteArray("DATE = 1217") << true << u"-"_s << u"-"_s;
    QTest::newRow("unformatted MDMF") << QByteArray("MESG = " + mdmf) << true << u"5551234"_s << u"ANN"_s;
    // The single-message form has no parts: 0F, or 15 bytes, is 8 of date and time followed by 7
    // of number. It has no place for a name, so that stays untold.
    QTest::newRow("unformatted SDMF") << QByteArray("MESG = 040F"
                                                    "3132313731343035"
                                                    "35353531323334"
                                                    "00")
                                      << true << u"5551234"_s << u"-"_s;
    // Types 04 and 08 stand in for number and name and carry a reason, here 50, the letter P. Both
    // fields are therefore known to be empty. The length 10 is 16 bytes: 10 + 3 + 3.
    QTest::newRow("unformatted, withheld") << QByteArray("MESG = 8010"
                                                         "01083132313731343035"
                                                         "040150"
                                                         "080150"
                                                         "00")
                                           << true << QString() << QString();
    QTest::newRow("unformatted junk") << QByteArray("MESG = zz") << true << u"-"_s << u"-"_s;
    // Announces 32 bytes and brings none. The line still counts as caller ID, so it isn't mistaken
    // for other text, but it yields no field.
    QTest::newRow("unformatted, short") << QByteArray("MESG = 8020") << true << u"-"_s << u"-"_s;
    // Each control character turns into a blank. The literal is split because B and C are hex
    // digits and would be drawn into the escapes before them.
    QTest::newRow("control characters") << QByteArray("NAME = A\x01"
                                                      "B\x7f"
                                                      "C")
                                        << true << u"-"_s << u"A B C"_s;
    // Text from the line is cut to 64 characters, so a faulty or endless message can't grow
    // without limit.
    QTest::newRow("too long") << QByteArray("NMBR = " + QByteArray(500, '7')) << true << QString(64, u'7')
                              << u"-"_s;
    QTest::newRow("other line") << QByteArray("NUMBER = 1") << false << u"-"_s << u"-"_s;
}

void tst_modemText::callerIdLines() {
    QFETCH(QByteArray, line);
    QFETCH(bool, recognised);
    QFETCH(QString, number);
    QFETCH(QString, name);
    const CallerIdLine parsed = parseCallerIdLine(line);
    QCOMPARE(parsed.recognised, recognised);
    // The fallback "-" turns an absent value into the table's mark, so it can't be confused with a
    // present but empty string.
    QCOMPARE(parsed.number.value_or(u"-"_s), number);
    QCOMPARE(parsed.name.value_or(u"-"_s), name);
}

void tst_modemText::probeAnswers() {
    // Voice is class 8. It may be listed singly, behind a prefix, or lie inside a range such as
    // 0-8; the digit within 80 must not count.
    QVERIFY(offersVoiceClass({u"0,1,2,8"_s}));
    QVERIFY(offersVoiceClass({u"+FCLASS: (0,1,1.0,2,8)"_s}));
    QVERIFY(offersVoiceClass({u"0-2,8"_s}));
    QVERIFY(offersVoiceClass({u"(0-8)"_s}));
    QVERIFY(!offersVoiceClass({u"0,1,2"_s}));
    QVERIFY(!offersVoiceClass({u"0,1,2.0,80"_s}));
    QVERIFY(!offersVoiceClass({}));

    const QStringList relays{u"0,\"\",B0804100,B0804100,B0804100"_s, u"1,\"T\",0B8433C1,0FE431C1,0B8431C1"_s};
    // The answer has three states: true, false, and an empty optional when no line can be read as
    // a tone entry, so that "not told" isn't taken for "no".
    QCOMPARE(detectsTouchTones(relays), std::optional<bool>(true));
    QCOMPARE(detectsTouchTones({u"1,\"T\",00000000,07E431C1,00000000"_s}), std::optional<bool>(false));
    QCOMPARE(detectsTouchTones({u"0,1,2,3"_s}), std::optional<bool>());
    QCOMPARE(detectsTouchTones({u"1,\"T\",xyz,abc,def"_s}), std::optional<bool>());

    QCOMPARE(modelText({u"+GMM: \"USR5637\""_s}), u"USR5637"_s);
    // Takes the first line with text in it, trims it and turns runs of blanks and tabs into one
    // blank.
    QCOMPARE(modelText({u""_s, u"  Voice\tModem   56K "_s}), u"Voice Modem 56K"_s);
    QCOMPARE(modelText({u"\x01\x02"_s}), QString());
    // The backslash itself is escaped as \x5C; otherwise a real backslash in the input would look
    // like the start of an escape.
    QCOMPARE(printable(QByteArray("A\x10\\", 3)), u"A\\x10\\x5C"_s);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_modemText)
#include "tst_modemText.moc"
