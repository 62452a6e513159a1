#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "HostParts.h"
#include "RegistryRoutines.h"

class SpVoice;

namespace svc {

// The hidden speech form: speaks on the PC's sound card and into wave files, and publishes the
// installed voices under TTS51 where the desktop program's speech page reads them. Without a speech
// engine every operation does nothing.
class frmTTS final : public QObject, public SpeechForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTTS)

public:
    // Loads the form: TTS51, the voice, one empty value per installed voice.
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
    // Null when the speech engine is missing.
    std::unique_ptr<SpVoice> Voice;
};

} // namespace svc
