/*
 * Stands in for a line's audio port and makes, writes and reads the wave files that tests compare.
 * A test scripts the input with setInput(); the code under test pulls it through readInput() and
 * hands back sound and events through writeOutput() and report(), of which the test then takes
 * copies. One mutex guards these buffers, so an audio thread and the test's thread can use the
 * port at the same time.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <sndfile.h>

#include <QFile>
#include <QMutex>
#include <QStringList>

#include "LineAudio.h"

// A line's audio port as the line backend would publish it: scripted input, captured output and events.
class FakePort final : public LineAudioPort {
public:
    // Reading starts again at the first new sample, while output and events gathered so far are
    // kept.
    void setInput(std::vector<int16_t> input) {
        QMutexLocker locker(&m_lock);
        m_input = std::move(input);
        m_read = 0;
    }
    // Past the end of the script the line is silent: zeros are delivered and m_read stays at the
    // input's size. After 1000 scripted samples and two reads of 800, samplesRead() is therefore
    // 1000, not 1600.
    void readInput(int16_t* samples, int n) override {
        QMutexLocker locker(&m_lock);
        for (int i = 0; i < n; ++i)
            samples[i] = m_read < m_input.size() ? m_input[m_read++] : int16_t(0);
    }
    void writeOutput(const int16_t* samples, int n) override {
        QMutexLocker locker(&m_lock);
        m_output.insert(m_output.end(), samples, samples + n);
    }
    void report(const QString& event) override {
        QMutexLocker locker(&m_lock);
        m_events << event;
    }
    std::size_t samplesRead() const {
        QMutexLocker locker(&m_lock);
        return m_read;
    }
    std::vector<int16_t> output() const {
        QMutexLocker locker(&m_lock);
        return m_output;
    }
    QStringList events() const {
        QMutexLocker locker(&m_lock);
        return m_events;
    }

private:
    mutable QMutex m_lock;
    std::vector<int16_t> m_input;
    std::size_t m_read = 0;
    std::vector<int16_t> m_output;
    QStringList m_events;
};

// A tone at a peak amplitude, interleaved for the channel count.
inline std::vector<int16_t> tone(int frames, int channels, int amplitude, int rate = 8000) {
    std::vector<int16_t> samples(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[std::size_t(i * channels + c)] =
                int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440.0 * i / rate)));
    return samples;
}

// False when libsndfile refuses the format or path, or takes fewer frames than given. Samples that
// do not fill a last frame for the channel count are left out.
inline bool writeWav(const QString& path, int codec, int rate, int channels,
                     const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | codec;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

// The whole file as 16-bit samples; its subtype (SF_FORMAT_ULAW, ...) in format. Empty when unreadable.
inline std::vector<int16_t> readWav(const QString& path, int* format = nullptr) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    // Starts as zeros, so frames the decoder does not deliver read as silence.
    std::vector<int16_t> samples(std::size_t(info.frames) * info.channels);
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    // Holds the container bits as well; mask with SF_FORMAT_SUBMASK before comparing with a bare
    // subtype. An unreadable file leaves it unchanged.
    if (format)
        *format = info.format;
    return samples;
}

// The body of the file's fmt chunk.
inline QByteArray fmtChunk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("fmt ");
    // The name and the four size bytes after it must be there before the size, stored low byte
    // first, is put together.
    if (at < 0 || at + 8 > bytes.size())
        return {};
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at + 4);
    const int size = p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24;
    return bytes.mid(at + 8, size);
}
