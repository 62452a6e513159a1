#pragma once

#include <cstdint>
#include <memory>

#include <QAudioDevice>
#include <QByteArray>

class QAudioSink;
class QAudioSource;
class QIODevice;

namespace EzWave::detail {

// A sound-card output fed block by block from the thread that made it (push mode).
class CardOut {
public:
    CardOut();
    ~CardOut();
    CardOut(const CardOut&) = delete;
    CardOut& operator=(const CardOut&) = delete;

    bool open(const QAudioDevice& device, int rate, int channels);
    // Writes as many whole frames as the output takes now; returns the frames taken.
    qint64 write(const int16_t* samples, qint64 frames);
    qint64 bufferedFrames() const;
    bool drained() const;
    void suspend();
    void resume();
    void close();

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr;
    int m_frameBytes = 2;
};

// The default sound-card input, read as 8 kHz mono 16-bit, block by block.
class CardIn {
public:
    CardIn();
    ~CardIn();
    CardIn(const CardIn&) = delete;
    CardIn& operator=(const CardIn&) = delete;

    bool open(const QAudioDevice& device);
    // Fills n samples when that many have arrived; false otherwise.
    bool read(int16_t* samples, int n);
    void close();

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    QByteArray m_pending;
};

} // namespace EzWave::detail
