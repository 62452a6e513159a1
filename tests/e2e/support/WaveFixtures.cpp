#include "WaveFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <sndfile.h>

#include <QFile>
#include <QtEndian>

namespace e2e {

namespace {

constexpr int SampleRate = 8000;

bool writeSamples(const QString& path, const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    return sf_close(file) == 0 && written == sf_count_t(samples.size());
}

std::size_t frames(double seconds) {
    return seconds > 0 ? std::size_t(std::llround(seconds * SampleRate)) : 0;
}

} // namespace

bool writeTone(const QString& path, double seconds, double amplitude, double frequencyHz) {
    std::vector<int16_t> samples(frames(seconds));
    const double peak = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(
            std::lround(peak * std::sin(2.0 * std::numbers::pi * frequencyHz * double(i) / SampleRate)));
    return writeSamples(path, samples);
}

bool writeSilence(const QString& path, double seconds) {
    return writeSamples(path, std::vector<int16_t>(frames(seconds), 0));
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
        if (id == "fmt " && at + 20 <= bytes.size()) {
            claim.bytesPerSecond = le32(at + 8 + 8);
            haveFormat = true;
        } else if (id == "data") {
            claim.dataBytes = size;
            claim.bytesOnDisk = bytes.size() - (at + 8);
            return haveFormat ? std::optional(claim) : std::nullopt;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace e2e
