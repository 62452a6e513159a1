#pragma once

#include <QMutex>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "LineAudio.h"

namespace EzTapi::modem {

// The audio of a voice-modem line as the wave and speech layers see it: what they play waits here
// for the modem's thread to send it, and what the modem hears waits for the recorder. Thread-safe.
class ModemAudio final : public LineAudioPort {
public:
    static constexpr int Rate = 8000;
    // What the modem heard and nobody took yet is kept this long at most (nothing records, or the
    // recorder is stuck); late bytes within it are all recorded.
    static constexpr size_t MaxBacklog = size_t(Rate) * 60;

    // Wave and speech threads. The recorder takes what the modem sent, in order, as it comes: bytes
    // that come late are recorded late, never replaced by silence.
    void readInput(int16_t* samples, int n) override;
    bool inputReady(int n) const override;
    void writeOutput(const int16_t* samples, int n) override;
    void report(const QString& event) override;

    // The modem's thread.
    void takeOutput(std::vector<int16_t>& out, size_t most);
    size_t outputWaiting() const;
    // Something is playing or speaking into the line (between PLAY/SAY and its end).
    bool outputActive() const;
    void putInput(const int16_t* samples, size_t n);
    // A call starts or ends: nothing of another call stays.
    void clear();
    // Called, under the port's lock, when a play or speech brings the first samples after the modem's
    // thread found nothing to send, so that thread sends them now rather than at its next tick: the
    // call must only post.
    void setOutputWake(std::function<void()> wake);

private:
    mutable QMutex m_lock;
    std::deque<int16_t> m_output;
    std::deque<int16_t> m_input;
    std::function<void()> m_wake;
    // The modem's thread took samples at its last look; while it does, it comes back for more itself.
    bool m_sending = false;
    int m_playing = 0;
    int m_saying = 0;
};

} // namespace EzTapi::modem
