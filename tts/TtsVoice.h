#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace ttsprog {

// The one voice the speech program speaks with, as its form uses it. Indexes are positions in the
// engine's lists of voices and of audio outputs; numbers are the speech interface's published values
// (SpeechVoiceSpeakFlags, SpeechAudioFormatType). A call the engine refuses returns false and changes
// nothing.
class TtsVoice : public QObject {
    Q_OBJECT

public:
    ~TtsVoice() override = default;

    // The installed voices' descriptions, in the engine's order.
    virtual QStringList voiceDescriptions() const = 0;

    virtual bool setRate(int rate) = 0;
    virtual bool setVoice(int index) = 0;
    // The output format step: the current output speaks in formatType, and the next output set keeps it.
    virtual bool setFormat(int formatType) = 0;
    virtual bool setAudioOutput(int index) = 0;

    // The stream number, or 0 when no stream was started (an empty text, a stop).
    virtual int speak(const QString& text, int flags) = 0;

    // Creates (or replaces) a wave file of that format and makes it the voice's output; false, with the
    // output left as it was, when the file cannot be created.
    virtual bool openOutputFile(const QString& path, int formatType) = 0;
    // Completes the file and lets it go as the output.
    virtual void closeOutputFile() = 0;

signals:
    // Once for every stream started, whether it was heard to its end or cut off.
    void streamEnded(int streamNumber);
};

} // namespace ttsprog
