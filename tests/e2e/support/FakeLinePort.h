#pragma once

#include <cstdint>
#include <vector>

#include <QList>
#include <QMutex>
#include <QStringList>

#include "LineAudio.h"

namespace e2e {

// A line's audio port as the line backend publishes it (LineAudioPort::publish), for the tests of the
// layers that play, record and speak on a line: scripted input with silence after it, the output kept
// whole, and the events reported. Thread-safe, as the audio workers call it from their threads.
class FakeLinePort final : public LineAudioPort {
public:
    // What the caller says from now on; read from its start.
    void setInput(std::vector<int16_t> input);

    void readInput(int16_t* samples, int n) override;
    void writeOutput(const int16_t* samples, int n) override;
    void report(const QString& event) override;

    // Samples of the script handed out so far.
    std::size_t samplesRead() const;
    // Everything written into the line, and the size of each write in turn.
    std::vector<int16_t> output() const;
    QList<int> blocks() const;
    // The largest magnitude written.
    int loudest() const;
    QStringList events() const;

private:
    mutable QMutex m_lock;
    std::vector<int16_t> m_input;
    std::size_t m_read = 0;
    std::vector<int16_t> m_output;
    QList<int> m_blocks;
    int m_loudest = 0;
    QStringList m_events;
};

} // namespace e2e
