/*
 * Plays a scripted caller to the code under test and records what that code sends back. Reads
 * advance one position through the script and give zeros past its end; writes append to one buffer
 * and keep the block sizes and the peak. Each method holds the same mutex for its whole body and
 * the getters return copies, so a test can look while audio threads run.
 */
#include "FakeLinePort.h"

#include <algorithm>
#include <cstdlib>

namespace e2e {

void FakeLinePort::setInput(std::vector<int16_t> input) {
    QMutexLocker locker(&m_lock);
    m_input = std::move(input);
    m_read = 0;
}

void FakeLinePort::readInput(int16_t* samples, int n) {
    QMutexLocker locker(&m_lock);
    for (int i = 0; i < n; ++i)
        samples[i] = m_read < m_input.size() ? m_input[m_read++] : int16_t(0);
}

void FakeLinePort::writeOutput(const int16_t* samples, int n) {
    QMutexLocker locker(&m_lock);
    m_output.insert(m_output.end(), samples, samples + n);
    m_blocks.append(n);
    // Widened to int before abs(), as the magnitude of -32768 does not fit in 16 bits.
    for (int i = 0; i < n; ++i)
        m_loudest = std::max(m_loudest, std::abs(int(samples[i])));
}

void FakeLinePort::report(const QString& event) {
    QMutexLocker locker(&m_lock);
    m_events << event;
}

std::size_t FakeLinePort::samplesRead() const {
    QMutexLocker locker(&m_lock);
    return m_read;
}

std::vector<int16_t> FakeLinePort::output() const {
    QMutexLocker locker(&m_lock);
    return m_output;
}

QList<int> FakeLinePort::blocks() const {
    QMutexLocker locker(&m_lock);
    return m_blocks;
}

int FakeLinePort::loudest() const {
    QMutexLocker locker(&m_lock);
    return m_loudest;
}

QStringList FakeLinePort::events() const {
    QMutexLocker locker(&m_lock);
    return m_events;
}

} // namespace e2e
