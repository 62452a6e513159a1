#pragma once

#include <algorithm>
#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "LineAudio.h"
#include "SoundCard.h"
#include "WaveFile.h"

class QTimer;

namespace EzWave::detail {

// Plays and recordings run in blocks of a tenth of a second.
inline constexpr int TickMs = 100;

// Where a play goes or a recording comes from: the line's audio port, the null device or a sound card.
struct AudioEnd {
    enum Kind { Line, Null, Card } kind = Null;
    std::shared_ptr<LineAudioPort> port;
    std::shared_ptr<const soundcard::Device> card;
};

// The recording rules the control's properties set; read by the recorder at every block.
struct RecordRules {
    const std::atomic<bool>& levelEvents;
    const std::atomic<qint32>& silenceLevel;
    const std::atomic<bool>& cutSilence;
};

// One play, run in real time on its own thread: one block per tenth of a second.
// Position, pause and seek are read and set from the owner's thread.
class PlaySession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaySession)

public:
    PlaySession(quint64 id, QString path, PcmAudio audio, AudioEnd end);

    quint64 id() const { return m_id; }
    int rate() const { return m_audio.rate; }
    qint64 totalFrames() const { return m_total; }
    qint64 positionFrames() const { return m_position.load(); }
    bool isFinished() const { return m_finished.load(); }
    bool isPaused() const { return m_paused.load(); }
    void setPaused(bool paused) { m_paused = paused; }
    void seek(qint64 frame) { m_seekTo = std::clamp<qint64>(frame, 0, m_total); }

    // In the session's thread.
    void start();
    void stop();

signals:
    void ended(quint64 id);

private:
    void tick();
    void tickClock();
    void tickCard();
    void finish(bool stopped);

    const quint64 m_id;
    const QString m_path;
    const PcmAudio m_audio;
    const AudioEnd m_end;
    const qint64 m_total;
    std::atomic<qint64> m_position{0};
    std::atomic<qint64> m_seekTo{-1};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_finished{false};
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_blocksDone = 0;
    qint64 m_written = 0; // sound card: frames handed to the output
    bool m_suspended = false;
    std::unique_ptr<soundcard::Output> m_card;
};

// One recording, run in real time on its own thread; its file is complete once stop() returns.
class RecordSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordSession)

public:
    RecordSession(quint64 id, QString path, std::unique_ptr<WaveWriter> writer, AudioEnd source,
                  RecordRules rules);
    ~RecordSession() override;

    bool isFinished() const { return m_finished.load(); }

    // In the session's thread.
    void start();
    void stop();
    // What is recorded is also played on a sound card (a null end plays nothing).
    void startMonitor(AudioEnd output);
    void stopMonitor();

signals:
    void level(quint64 id, int level);
    // The file could not be written further (error: the system's error number): the recording ended
    // there, its file complete with what was written.
    void failed(quint64 id, int error);

private:
    void tick();
    bool takeBlock(int16_t* block);
    void finish();

    const quint64 m_id;
    const QString m_path;
    std::unique_ptr<WaveWriter> m_writer;
    const AudioEnd m_source;
    const RecordRules m_rules;
    std::atomic<bool> m_finished{false};
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_blocksDone = 0;
    std::unique_ptr<soundcard::Input> m_cardIn;
    std::unique_ptr<soundcard::Output> m_monitor;
};

} // namespace EzWave::detail
