#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "SoundCard.h"
#include "SpeechEngine.h"

class LineAudioPort;

namespace speech {

// Where one utterance is heard.
struct OutputTarget {
    enum class Kind { SoundCard, Line };
    Kind kind = Kind::SoundCard;
    bool nullDevice = false;                         // sound card: the null device, paced and logged
    std::shared_ptr<const soundcard::Device> device; // sound card: a real device, found on the voice's thread
    int waveId = -1;                                 // line: the line's wave id
    int rate = 22050; // sound card: the output format's rate; the line is always 8 kHz
};

struct Utterance {
    int streamNumber = 0;
    QString text;
    OutputTarget target;
    std::shared_ptr<RenderJob> job;
    std::atomic<bool> rendered{false};
    std::promise<void> finished; // set once by the player: played, purged or failed

    void finish() {
        if (!m_finishSet.exchange(true))
            finished.set_value();
    }

private:
    std::atomic<bool> m_finishSet{false};
};

class SpeechPlayer;

// Lets the engine's worker reach a player that may already be gone.
struct PlayerHandle {
    std::mutex lock;
    SpeechPlayer* player = nullptr;
};

// Plays one voice's utterances, one after the other, on the voice's audio thread, in real time.
class SpeechPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpeechPlayer)
public:
    SpeechPlayer();
    ~SpeechPlayer() override;

    std::shared_ptr<PlayerHandle> handle() const { return m_handle; }

    // Called on the player's thread (queued by the voice).
    void enqueue(std::shared_ptr<Utterance> utterance);
    void purge();
    // The engine finished rendering one of the queued utterances.
    void onRendered();

signals:
    // Only for an utterance played to its end, after its audio has drained.
    void streamEnded(int streamNumber, qint64 streamPosition);
    // For every other utterance: purged, not renderable or not playable on its output.
    void streamDropped(int streamNumber);

private:
    void startNext();
    bool startNull();
    bool startLine();
    bool startSoundCard();
    // Null device and line: the timer paces the utterance at this rate.
    void startPaced(int rate);
    void onTick();
    void tickCard();
    void stopAudio();
    void endCurrent(bool completed);
    void report(const QString& event);

    std::shared_ptr<PlayerHandle> m_handle;
    std::deque<std::shared_ptr<Utterance>> m_queue;
    std::shared_ptr<Utterance> m_current;
    std::vector<int16_t> m_samples; // the current utterance at the output's rate
    size_t m_written = 0;
    int m_rate = 0;
    std::shared_ptr<LineAudioPort> m_port;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::unique_ptr<soundcard::Output> m_card;
};

} // namespace speech
