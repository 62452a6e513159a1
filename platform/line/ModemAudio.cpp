/*
 * Holds two sample queues, one for each direction, between the modem's thread and the wave and
 * speech threads, under a single mutex. m_sending decides who starts the sending: writeOutput()
 * sets it as it wakes the modem's thread, and a takeOutput() that takes nothing clears it. The
 * counts kept by report() hold the output active even while its queue is empty.
 */
#include "ModemAudio.h"

#include <algorithm>

namespace EzTapi::modem {

void ModemAudio::readInput(int16_t* samples, int n) {
    if (n <= 0)
        return;
    // Zeroed first, so a queue shorter than the block leaves silence at its end.
    std::fill(samples, samples + n, int16_t{0});
    QMutexLocker locker(&m_lock);
    const size_t count = std::min(size_t(n), m_input.size());
    std::copy_n(m_input.begin(), count, samples);
    m_input.erase(m_input.begin(), m_input.begin() + qsizetype(count));
}

bool ModemAudio::inputReady(int n) const {
    QMutexLocker locker(&m_lock);
    return m_input.size() >= size_t(std::max(n, 0));
}

void ModemAudio::writeOutput(const int16_t* samples, int n) {
    if (n <= 0)
        return;
    QMutexLocker locker(&m_lock);
    const bool waiting = !m_output.empty();
    m_output.insert(m_output.end(), samples, samples + n);
    if (!waiting && !m_sending && m_wake) {
        m_sending = true;
        m_wake();
    }
}

void ModemAudio::report(const QString& event) {
    QMutexLocker locker(&m_lock);
    // The counts stop at 0, since clear() can reset them during a play whose PLAYEND comes
    // afterwards.
    if (event.startsWith(QLatin1String("PLAY ")))
        ++m_playing;
    else if (event.startsWith(QLatin1String("PLAYEND ")))
        m_playing = std::max(0, m_playing - 1);
    else if (event.startsWith(QLatin1String("SAY ")))
        ++m_saying;
    else if (event.startsWith(QLatin1String("SAYEND ")))
        m_saying = std::max(0, m_saying - 1);
    else if (event.startsWith(QLatin1String("RECORD "))) {
        // A recording starts with what is said from now on.
        m_input.clear();
    }
}

void ModemAudio::takeOutput(std::vector<int16_t>& out, size_t most) {
    QMutexLocker locker(&m_lock);
    const size_t count = std::min(most, m_output.size());
    out.insert(out.end(), m_output.begin(), m_output.begin() + qsizetype(count));
    m_output.erase(m_output.begin(), m_output.begin() + qsizetype(count));
    // Stays true even when this call emptied the queue: the thread looks once more, and only a
    // look that takes nothing makes the next write wake it.
    m_sending = count > 0;
}

size_t ModemAudio::outputWaiting() const {
    QMutexLocker locker(&m_lock);
    return m_output.size();
}

bool ModemAudio::outputActive() const {
    QMutexLocker locker(&m_lock);
    return m_playing > 0 || m_saying > 0 || !m_output.empty();
}

void ModemAudio::putInput(const int16_t* samples, size_t n) {
    QMutexLocker locker(&m_lock);
    m_input.insert(m_input.end(), samples, samples + n);
    // The oldest samples go first: with a limit of 480000, a queue of 480160 loses its first 160.
    if (m_input.size() > MaxBacklog)
        m_input.erase(m_input.begin(), m_input.begin() + qsizetype(m_input.size() - MaxBacklog));
}

void ModemAudio::clear() {
    QMutexLocker locker(&m_lock);
    m_output.clear();
    m_input.clear();
    // Reset with the queue, so the next call's first samples wake the thread again.
    m_sending = false;
    m_playing = 0;
    m_saying = 0;
}

void ModemAudio::setOutputWake(std::function<void()> wake) {
    QMutexLocker locker(&m_lock);
    m_wake = std::move(wake);
}

} // namespace EzTapi::modem
