#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "HostParts.h"
#include "RegistryRoutines.h"

class SpFileStream;
class SpVoice;

namespace svc {

// The hidden speech form: speaks on the PC's sound card and into wave files, and publishes the
// installed voices under TTS51 where the desktop program's speech page reads them. Without a speech
// engine every operation does nothing.
//
// The speech engine starts in the background and a wave file is written on the engine's thread, so
// neither holds up the line service. The form's operations keep their order all the same: one asked
// for while a wave file is written waits and runs after it.
class frmTTS final : public QObject, public SpeechForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTTS)

public:
    // Loads the form: TTS51, the voice, and one empty value per installed voice once the engine has
    // started (at once when it has).
    explicit frmTTS(QObject* parent = nullptr);
    ~frmTTS() override;

    void SpeakIt(const QString& sToSay, int DeviceIndex) override;
    void SetRate(int nVal) override;
    void TTSSetVoice(int lVoice) override;
    void StopSpeak() override;
    void SaveTextToWav(const QString& sText, const QString& sFileToSave, int lDeviceIndex) override;

    // Routes the voice to the sound device at 22 kHz; false (journalled) when a step failed.
    bool SetOutput(int deviceIndex);
    void Speak(const QString& text);

    QString Caption = QStringLiteral("TTS");
    RegistryRoutines Reg;
    // Null until the engine has started or an operation needed it, and when the speech engine is missing.
    std::unique_ptr<SpVoice> Voice;

private:
    // A wave file being written: its stream number, the file under a passing name and the name it
    // gets once complete, and the sound device the voice goes back to.
    struct WaveInWriting {
        int streamNumber = 0;
        std::shared_ptr<SpFileStream> stream;
        QString partPath;
        QString path;
        int deviceIndex = 0;
    };

    // Makes the voice on its first need (waiting for the speech engine's data to be found).
    SpVoice* voice();
    // Runs operation now, or after the wave file in writing.
    void inTurn(std::function<void()> operation);
    void runWaiting();
    void startWave(const QString& sText, const QString& sFileToSave, int lDeviceIndex);
    void waveEnded(int streamNumber, bool complete);
    void routeBack(int lDeviceIndex);

    std::optional<WaveInWriting> m_wave;
    // The voice was asked for of the engine; the choices made before it was.
    bool m_voiceTried = false;
    std::optional<int> m_pendingVoiceIndex;
    std::optional<int> m_pendingRate;
    std::deque<std::function<void()>> m_waiting;
};

} // namespace svc
