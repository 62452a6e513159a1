/*
 * Makes wave files for the tests and takes them apart again. Tones and silence are built as 16-bit
 * samples and written by writeWave() through libsndfile, which readWave() uses as well. fmtChunk()
 * and waveHeaderClaim() read the bytes directly instead, so a test sees what the header says even
 * where it disagrees with the file's real length.
 */
#include "WaveFixtures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFile>
#include <QtEndian>

namespace e2e {

namespace {

constexpr int LineRate = 8000;

std::size_t frames(double seconds) {
    // 0.5 seconds are 4000 frames; zero or a negative length gives none.
    return seconds > 0 ? std::size_t(std::llround(seconds * LineRate)) : 0;
}

std::vector<int16_t> sine(std::size_t count, int channels, double peak, double frequencyHz, int rate) {
    std::vector<int16_t> samples(count * std::size_t(channels));
    for (std::size_t i = 0; i < count; ++i) {
        const auto value =
            int16_t(std::lround(peak * std::sin(2.0 * std::numbers::pi * frequencyHz * double(i) / rate)));
        // Channels are interleaved and carry the same value: in stereo, frame 3 fills samples 6
        // and 7.
        std::fill_n(samples.begin() + std::ptrdiff_t(i * channels), channels, value);
    }
    return samples;
}

} // namespace

bool writeTone(const QString& path, double seconds, double amplitude, double frequencyHz) {
    // The clamp keeps the peak within 16 bits: 1.0 or more gives 32767.
    return writeWave(
        path, sine(frames(seconds), 1, std::clamp(amplitude, 0.0, 1.0) * 32767.0, frequencyHz, LineRate));
}

bool writeSilence(const QString& path, double seconds) {
    return writeWave(path, std::vector<int16_t>(frames(seconds), 0));
}

std::vector<int16_t> toneSamples(int frames, int channels, int amplitude, int rate) {
    return sine(std::size_t(std::max(frames, 0)), channels, amplitude, 440.0, rate);
}

bool writeWave(const QString& path, const std::vector<int16_t>& samples, int rate, int channels, int codec) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | codec;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // libsndfile counts frames here, one sample for each channel: 16000 stereo samples are 8000
    // frames. channels must not be 0.
    const sf_count_t count = sf_count_t(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), count) == count;
    // sf_close stands first so that the file is closed after a short write too.
    return sf_close(file) == 0 && written;
}

WaveData readWave(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    WaveData wave;
    wave.rate = info.samplerate;
    wave.channels = info.channels;
    wave.format = info.format;
    wave.frames = info.frames;
    wave.samples.resize(std::size_t(info.frames * info.channels));
    // First there is room for the frames the header names, then the list is cut to those really
    // read.
    wave.samples.resize(std::size_t(sf_readf_short(file, wave.samples.data(), info.frames) * info.channels));
    sf_close(file);
    return wave;
}

QByteArray fmtChunk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("fmt ");
    if (at < 0 || at + 8 > bytes.size())
        return {};
    // The chunk's size follows its four-letter name, low byte first; the body starts 8 bytes after
    // the name's start.
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at + 4);
    const int size = p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24;
    return bytes.mid(at + 8, size);
}

std::optional<WaveHeaderClaim> waveHeaderClaim(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto le32 = [&bytes](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    WaveHeaderClaim claim;
    claim.fileBytes = bytes.size();
    claim.riffBytes = le32(4);
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = le32(at + 4);
        // The byte rate stands 8 bytes into the chunk's body, 16 after its start, so 20 bytes must
        // be there before it is read.
        if (id == "fmt " && at + 20 <= bytes.size()) {
            claim.bytesPerSecond = le32(at + 8 + 8);
            haveFormat = true;
        } else if (id == "data") {
            claim.dataBytes = size;
            // Counts all that follows the data chunk's header. With a claim of 16000 and 8000
            // bytes left, dataBytes is 16000 and bytesOnDisk 8000.
            claim.bytesOnDisk = bytes.size() - (at + 8);
            // A data chunk met before the format chunk gives no claim.
            return haveFormat ? std::optional(claim) : std::nullopt;
        }
        // Chunks start at even offsets, so an odd size has a pad byte: size 5 moves on by 8 + 5 +
        // 1 = 14.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace e2e
