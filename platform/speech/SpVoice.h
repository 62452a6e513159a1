#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "SpFileStream.h"
#include "SpeechTypes.h"

class QThread;

namespace speech {
class SpeechPlayer;
struct PlayerHandle;
} // namespace speech

// One voice of the speech engine: its voice, rate, volume and output are its own, and it plays,
// purges and signals the end of its own speech, so two voices never cut each other off.
// Outputs: a sound device (index in SoundDevices::names()), a line (its wave id, 1000 + index,
// always 8 kHz 16-bit) or a wave file stream. Use it from the thread that made it.
class SpVoice final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpVoice)
public:
    // Null when the engine (espeak-ng and its data) is missing: creating a voice fails.
    static std::unique_ptr<SpVoice> create();
    ~SpVoice() override;

    // Attributes are accepted for the callers' sake; every voice and output is listed.
    SpObjectTokens GetVoices(const QString& requiredAttributes = {},
                             const QString& optionalAttributes = {}) const;
    SpObjectTokens GetAudioOutputs(const QString& requiredAttributes = {},
                                   const QString& optionalAttributes = {}) const;

    SpObjectToken Voice() const { return m_voice; }
    bool setVoice(const SpObjectToken& voice); // false (unchanged) for a voice the engine does not know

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
    // has been heard (or is in the file). SVSFPurgeBeforeSpeak cuts off and drops this voice's speech
    // first; an empty text with it only stops. SVSFIsXML reads the text as SSML markup.
    // Returns the stream number, 0 when nothing was queued (empty text, closed file stream).
    int Speak(const QString& text, int flags = SVSFDefault);

signals:
    // On this voice's thread, after the stream's audio has drained or its file is written.
    // A stream cut off by a purge does not end with this event.
    void EndStream(int streamNumber, qint64 streamPosition);
    // On this voice's thread, for a stream that ends unheard: cut off by a purge, or one the engine
    // could not render or the output could not play. With EndStream, every stream ends exactly once.
    void streamDropped(int streamNumber);

private:
    SpVoice();
    void purge();

    SpObjectToken m_voice;
    int m_rate = 0;
    int m_volume = 100;
    SpObjectToken m_output;
    bool m_allowFormatChanges = true;
    int m_format = SAFT22kHz16BitMono;
    std::shared_ptr<SpFileStream> m_fileStream;
    int m_lastStream = 0;

    QThread* m_audioThread = nullptr;
    speech::SpeechPlayer* m_player = nullptr;
    std::shared_ptr<speech::PlayerHandle> m_handle;
};
