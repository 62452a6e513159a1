#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sndfile.h>
#include <soxr.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AudioConvert.h"
#include "SpFileStream.h"

using namespace Qt::StringLiterals;
using speech::Resampler;

namespace {

// What dithering to 16 bits may differ by between two conversions of the same signal.
constexpr int DitherSteps = 2;

// A sweep with harmonics and a little noise, near full scale: every part of the band is used.
std::vector<int16_t> signal(size_t count, unsigned seed) {
    std::vector<int16_t> samples(count);
    std::srand(seed);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / 22050;
        const double tone =
            0.6 * std::sin(2 * M_PI * (200 + 3000 * t) * t) + 0.2 * std::sin(2 * M_PI * 3100 * t);
        const double noise = (std::rand() % 2001 - 1000) / 10000.0;
        samples[i] = int16_t(std::lround(std::clamp(tone + noise, -1.0, 1.0) * 30000));
    }
    return samples;
}

// The whole signal in one call, as converting was done before it went a block at a time.
std::vector<int16_t> oneShot(const std::vector<int16_t>& in, int fromRate, int toRate) {
    std::vector<int16_t> out(size_t(std::ceil(double(in.size()) * toRate / fromRate)) + 16);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    size_t written = 0;
    // A failure leaves a signal longer than any conversion gives, so no comparison passes.
    if (soxr_oneshot(fromRate, toRate, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &written,
                     &io, &quality, &runtime) == nullptr)
        out.resize(written);
    return out;
}

// Empty when the two are the same signal within the dither; else where and how they differ.
QString difference(const std::vector<int16_t>& got, const std::vector<int16_t>& expected) {
    if (got.size() != expected.size())
        return u"%1 samples, expected %2"_s.arg(got.size()).arg(expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::abs(int(got[i]) - int(expected[i])) > DitherSteps)
            return u"sample %1 is %2, expected %3"_s.arg(i).arg(got[i]).arg(expected[i]);
    }
    return {};
}

std::vector<int16_t> converted(Resampler& resampler, const std::vector<int16_t>& in, bool* ok) {
    std::vector<int16_t> out;
    *ok = resampler.convert(in.data(), in.size(), [&out](const int16_t* block, size_t n) {
        out.insert(out.end(), block, block + n);
        return true;
    });
    return out;
}

} // namespace

// Speech converted to the line's rate a block at a time through one resampler: the same signal as
// the whole text converted in one call.
class tst_AudioConvert final : public QObject {
    Q_OBJECT

private slots:
    void blocksGiveTheSignalOfOneCall_data();
    void blocksGiveTheSignalOfOneCall();
    void eachTextIsConvertedByItself();
    void fileHoldsEachTextConverted();
    void refusedBlockStopsTheConversion();
};

void tst_AudioConvert::blocksGiveTheSignalOfOneCall_data() {
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");
    QTest::addColumn<int>("samples");
    constexpr int block = int(Resampler::BlockSamples);
    for (const auto& [from, to] : {std::pair{22050, 8000}, std::pair{8000, 48000}, std::pair{22050, 11025}}) {
        for (const int samples : {1, 100, block - 1, block, block + 1, 7 * block + 123}) {
            QTest::addRow("%d to %d Hz, %d samples", from, to, samples) << from << to << samples;
        }
    }
}

void tst_AudioConvert::blocksGiveTheSignalOfOneCall() {
    QFETCH(int, fromRate);
    QFETCH(int, toRate);
    QFETCH(int, samples);
    const std::vector<int16_t> in = signal(size_t(samples), 1);
    Resampler resampler(fromRate, toRate);
    QVERIFY(resampler.isValid());
    bool ok = false;
    const std::vector<int16_t> out = converted(resampler, in, &ok);
    QVERIFY(ok);
    const std::vector<int16_t> expected = oneShot(in, fromRate, toRate);
    const QString differs = difference(out, expected);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QVERIFY2(difference(speech::resample(in, fromRate, toRate), expected).isEmpty(), "resample()");
}

void tst_AudioConvert::eachTextIsConvertedByItself() {
    // One resampler for text after text: none carries the end of the one before into the next.
    Resampler resampler(22050, 8000);
    for (const unsigned seed : {1u, 2u, 3u}) {
        const std::vector<int16_t> in = signal(Resampler::BlockSamples * 2 + 1000 * seed, seed);
        bool ok = false;
        const QString differs = difference(converted(resampler, in, &ok), oneShot(in, 22050, 8000));
        QVERIFY(ok);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
}

void tst_AudioConvert::fileHoldsEachTextConverted() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Greeting.wav"_s);
    const std::vector<int16_t> first = signal(Resampler::BlockSamples * 3 + 17, 4);
    const std::vector<int16_t> second = signal(5000, 5);
    SpFileStream stream;
    QVERIFY(stream.Open(path, SSFMCreateForWrite));
    QVERIFY(stream.write(first, 22050));
    QVERIFY(stream.write(second, 22050));
    const qint64 position = stream.position();
    stream.Close();

    std::vector<int16_t> expected = oneShot(first, 22050, 8000);
    const std::vector<int16_t> then = oneShot(second, 22050, 8000);
    expected.insert(expected.end(), then.begin(), then.end());
    QCOMPARE(position, qint64(expected.size()) * 2);
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    QVERIFY(file);
    QCOMPARE(info.samplerate, 8000);
    std::vector<int16_t> stored(size_t(info.frames));
    const sf_count_t read = sf_readf_short(file, stored.data(), info.frames);
    sf_close(file);
    QCOMPARE(read, info.frames);
    const QString differs = difference(stored, expected);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void tst_AudioConvert::refusedBlockStopsTheConversion() {
    Resampler resampler(22050, 8000);
    const std::vector<int16_t> in = signal(Resampler::BlockSamples * 4, 6);
    int blocks = 0;
    QVERIFY(
        !resampler.convert(in.data(), in.size(), [&blocks](const int16_t*, size_t) { return ++blocks < 2; }));
    QCOMPARE(blocks, 2);
    // The resampler starts the next text afresh.
    bool ok = false;
    const QString differs = difference(converted(resampler, in, &ok), oneShot(in, 22050, 8000));
    QVERIFY(ok);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

QTEST_GUILESS_MAIN(tst_AudioConvert)
#include "tst_AudioConvert.moc"
