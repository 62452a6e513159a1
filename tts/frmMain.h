#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "ChannelControl.h"
#include "TtsVoice.h"

namespace ttsprog {

// The speech program's hidden form: takes the commands a client sends on channel 7 (a four-character
// prefix and its value), speaks with the one voice and answers on the same channel.
class frmMain final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    // Makes the voice when the form loads; it gives null when the speech engine is missing.
    using VoiceMaker = std::function<std::unique_ptr<TtsVoice>()>;

    explicit frmMain(VoiceMaker makeVoice, QObject* parent = nullptr);
    ~frmMain() override;

    // Joins channel 7 (the program runs on when that fails) and makes the voice.
    void Form_Load();
    // Leaves the channel; the program then ends.
    void Form_Unload();
    bool IsLoaded() const { return m_loaded; }

    // Channel and voice events.
    void uDat_Received(const QString& text);
    void uDat_Closed();
    void Voice_EndStream();

    // The speech operations behind the commands.
    void InitTTS();
    void SetRate(qint16 nRate);
    void SetVoice(qint16 nIndex);
    bool SetAudioDevice();
    void FormatCBF(qint16 nIndex);
    void AudioOutputCBF(qint32 nIndex);
    void SayTxt(const QString& sTxt, qint32 lDevice, qint16 nRate, qint16 nVoice, qint16 nFormat);
    void StopSpeak();
    void SetFileStreamName(const QString& sName);
    void SpeakToWaveFile(const QString& sText);
    QString GetVoicesList() const;

    // Every text received, each followed by CR LF; only the latest part is kept. Nothing reads it.
    QString Text1;

    channels::ChannelControl uDat;
    // Null when the speech engine is missing: speaking commands then do nothing.
    std::unique_ptr<TtsVoice> Voice;
    QStringList colVoices;
    qint32 lSpeakFlags = 0;
    bool bULaw = false;
    QString sWaveFileName;
    qint32 lOutputIndex = 0;
    qint32 lLastDevice = 0;
    qint16 nLastFormat = 0;
    qint16 nLastRate = 0;

signals:
    void Unloaded();

private:
    struct Command {
        QStringView prefix;
        void (frmMain::*handle)(const QString& text);
    };
    static const Command Commands[];

    void onRate(const QString& text);
    void onVoice(const QString& text);
    void onDevice(const QString& text);
    void onSay(const QString& text);
    void onStop(const QString& text);
    void onFormat(const QString& text);
    void onFileName(const QString& text);
    void onSpeakToFile(const QString& text);
    void onVoices(const QString& text);
    void onUnload(const QString& text);

    // A "Say:" or "STW:" that started no stream has no end to wait for: it is answered at once.
    void answerUnstarted(int streamNumber);

    VoiceMaker m_makeVoice;
    bool m_loaded = false;
};

} // namespace ttsprog
