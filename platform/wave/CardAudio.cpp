/*
 * Moves 16-bit samples to and from Qt's audio sink and source by polling: the caller writes what
 * fits and reads once a whole block has come. Before a successful open() and after close(), writes
 * take nothing and reads return false. The QIODevice belongs to the sink or source, so its pointer
 * is cleared together with them.
 */
#include "CardAudio.h"

#include <cstring>

#include <QAudioSink>
#include <QAudioSource>

#include "AudioDevices.h"

namespace EzWave::detail {

CardOut::CardOut() = default;

CardOut::~CardOut() {
    close();
}

bool CardOut::open(const QAudioDevice& device, int rate, int channels) {
    close();
    const QAudioFormat format = pcmFormat(rate, channels);
    if (device.isNull() || !device.isFormatSupported(format))
        return false;
    // One 16-bit sample per channel: 4 bytes in stereo, which at 44100 Hz makes the buffer below
    // 70560 bytes.
    m_frameBytes = 2 * channels;
    m_sink = std::make_unique<QAudioSink>(device, format);
    // Four tenths of buffer ride out the 100 ms feeding ticks.
    m_sink->setBufferSize(qsizetype(rate) * m_frameBytes * 4 / 10);
    m_io = m_sink->start();
    if (!m_io) {
        m_sink.reset();
        return false;
    }
    return true;
}

qint64 CardOut::write(const int16_t* samples, qint64 frames) {
    if (!m_io)
        return 0;
    // Rounding down to whole frames keeps the channels aligned: 10 free bytes in stereo give room
    // for 2 frames.
    const qint64 room = m_sink->bytesFree() / m_frameBytes;
    const qint64 take = std::min(room, frames);
    if (take <= 0)
        return 0;
    const qint64 written = m_io->write(reinterpret_cast<const char*>(samples), take * m_frameBytes);
    return written > 0 ? written / m_frameBytes : 0;
}

qint64 CardOut::bufferedFrames() const {
    if (!m_sink)
        return 0;
    return std::max<qint64>(0, (m_sink->bufferSize() - m_sink->bytesFree()) / m_frameBytes);
}

bool CardOut::drained() const {
    // A suspended sink is not active either, so it also counts as drained.
    return !m_sink || m_sink->state() != QAudio::ActiveState || bufferedFrames() == 0;
}

void CardOut::suspend() {
    if (m_sink)
        m_sink->suspend();
}

void CardOut::resume() {
    if (m_sink)
        m_sink->resume();
}

void CardOut::close() {
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_io = nullptr;
}

CardIn::CardIn() = default;

CardIn::~CardIn() {
    close();
}

bool CardIn::open(const QAudioDevice& device) {
    close();
    const QAudioFormat format = pcmFormat(8000, 1);
    if (device.isNull() || !device.isFormatSupported(format))
        return false;
    m_source = std::make_unique<QAudioSource>(device, format);
    m_io = m_source->start();
    if (!m_io) {
        m_source.reset();
        return false;
    }
    return true;
}

bool CardIn::read(int16_t* samples, int n) {
    if (!m_io)
        return false;
    // Arrivals of any size gather here: for n = 800, two of 1000 bytes yield one 1600-byte block
    // and leave 400 for the next call.
    m_pending += m_io->readAll();
    const qsizetype bytes = qsizetype(n) * 2;
    if (m_pending.size() < bytes)
        return false;
    std::memcpy(samples, m_pending.constData(), std::size_t(bytes));
    m_pending.remove(0, bytes);
    return true;
}

void CardIn::close() {
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_io = nullptr;
    // Leftover bytes would otherwise open the next recording with old sound.
    m_pending.clear();
}

} // namespace EzWave::detail
