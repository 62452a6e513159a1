#pragma once

#include <QObject>
#include <QString>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "SpFileStream.h"
#include "SpeechTypes.h"

class QThread;

namespace speech {
class SpeechPlayer;
struct PlayerHandle;
struct RenderJob;
} // namespace speech

// One voice of the speech engine: its voice, rate, volume and output are its own, and it plays,
// purges and signals the end of its own speech, so two voices never cut each other off.
// Outputs: a sound device (index in SoundDevices::names()), a line (its wave id, 1000 + index,
// always 8 kHz 16-bit) or a wave file stream. Use it from the thread that made it.
class SpVoice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpVoice)
public:
    // Null when the engine (espeak-ng and its data) is missing: creating a voice fails. Waits for the
    // engine's start.
    static std::unique_ptr<SpVoice> create();
    // The same without waiting for the engine's start, only for its data to be found: what needs the
    // engine's voice list (the voice, the list, speaking) waits for the rest of its start then.
    static std::unique_ptr<SpVoice> createNoWait();
    ~SpVoice() override;

    // Attributes are accepted for the callers' sake; every voice and output is listed.
    SpObjectTokens GetVoices(const QString& requiredAttributes = {},
                             const QString& optionalAttributes = {}) const;
    SpObjectTokens GetAudioOutputs(const QString& requiredAttributes = {},
                                   const QString& optionalAttributes = {}) const;

    SpObjectToken Voice() const;
    bool setVoice(const SpObjectToken& voice); // false (unchanged) for a voice the engine does not know
    // Entry index of the voice list, taken once the list is known (at once when it is); an index
    // beyond the list leaves the voice as it is.
    void setVoiceIndex(int index);

    int Rate() const { return m_rate; }
    bool setRate(int rate); // -10..10, else false (unchanged)

    int Volume() const { return m_volume; }
    bool setVolume(int volume); // 0..100, else false (unchanged)

    SpObjectToken AudioOutput() const { return m_output; }
    // Speech goes to this output again (a file stream set before is let go).
    bool setAudioOutput(const SpObjectToken& output);

    bool AllowAudioOutputFormatChangesOnNextSet() const { return m_allowFormatChanges; }
    void setAllowAudioOutputFormatChangesOnNextSet(bool allow) { m_allowFormatChanges = allow; }

    // The format type of the current audio output stream (a SpeechAudioFormatType value). Setting
    // it is the "set Format.Type and assign the stream back" step; false for a type this engine
    // cannot produce or while a file stream is the output.
    int audioOutputStreamFormat() const;
    bool setAudioOutputStreamFormat(int type);

    // A file stream opened for writing as the output; null = the audio output.
    std::shared_ptr<SpFileStream> AudioOutputStream() const { return m_fileStream; }
    void setAudioOutputStream(std::shared_ptr<SpFileStream> stream);

    // Speaks with SpeechVoiceSpeakFlags. SVSFlagsAsync returns at once, otherwise when the text
    // has been heard (or is in the file). Into a file stream with SVSFlagsAsync the engine's thread
    // writes the file; EndStream says when it is complete, and the stream is not to be touched before.
    // SVSFPurgeBeforeSpeak cuts off and drops this voice's speech first; an empty text with it only stops.
    // SVSFIsXML reads the text as SSML markup. Returns the stream number, 0 when nothing was queued (empty
    // text, closed file stream).
    int Speak(const QString& text, int flags = SVSFDefault);

signals:
    // On this voice's thread, after the stream's audio has drained or its file is written.
    // A stream cut off by a purge does not end with this event.
    void EndStream(int streamNumber, qint64 streamPosition);
    // On this voice's thread, for a stream that ends unheard: cut off by a purge, or one the engine
    // could not render or the output could not play. With EndStream, every stream ends exactly once.
    void streamDropped(int streamNumber);

private:
    // Lets the engine's thread reach a voice that may already be gone.
    struct Handle {
        std::mutex lock;
        SpVoice* voice = nullptr;
    };
    // A text being written into a file on the engine's thread.
    struct FileJob {
        std::shared_ptr<speech::RenderJob> job;
        std::future<void> written;
    };

    SpVoice();
    void purge();
    // Takes the first voice and the chosen index once the voice list is known; waits for it.
    void settleVoice() const;
    int speakIntoFile(const std::shared_ptr<speech::RenderJob>& job, bool async);

    mutable SpObjectToken m_voice;
    mutable bool m_voiceSettled = false;
    mutable std::optional<int> m_voiceIndex;
    int m_rate = 0;
    int m_volume = 100;
    SpObjectToken m_output;
    bool m_allowFormatChanges = true;
    int m_format = SAFT22kHz16BitMono;
    std::shared_ptr<SpFileStream> m_fileStream;
    int m_lastStream = 0;

    QThread* m_audioThread = nullptr;
    speech::SpeechPlayer* m_player = nullptr;
    bool m_playerHolds = false; // the player was handed speech since the last purge
    std::shared_ptr<speech::PlayerHandle> m_handle;
    std::shared_ptr<Handle> m_self;
    std::vector<FileJob> m_fileJobs;
};
