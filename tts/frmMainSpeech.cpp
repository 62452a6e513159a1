// The speech operations of the form: one voice, its output, format and rate, speech and wave files.
#include "frmMain.h"

#include "ChannelProtocol.h"
#include "SpeechTypes.h"

namespace ttsprog {

namespace {
constexpr qint32 SpeakFlags = SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsXML;
} // namespace

void frmMain::InitTTS() {
    Voice = m_makeVoice();
    colVoices.clear();
    if (Voice) {
        colVoices = Voice->voiceDescriptions();
        connect(Voice.get(), &TtsVoice::streamEnded, this, &frmMain::Voice_EndStream);
    }
    lSpeakFlags = SpeakFlags;
}

void frmMain::SetRate(qint16 nRate) {
    if (Voice)
        Voice->setRate(nRate);
}

void frmMain::SetVoice(qint16 nIndex) {
    if (Voice)
        Voice->setVoice(nIndex);
}

bool frmMain::SetAudioDevice() {
    const qint16 format = bULaw ? SAFTCCITT_uLaw_8kHzMono : SAFT8kHz16BitMono;
    FormatCBF(format);
    AudioOutputCBF(lOutputIndex);
    FormatCBF(format);
    return true;
}

void frmMain::FormatCBF(qint16 nIndex) {
    if (Voice)
        Voice->setFormat(nIndex);
}

void frmMain::AudioOutputCBF(qint32 nIndex) {
    if (Voice)
        Voice->setAudioOutput(nIndex);
}

void frmMain::SayTxt(const QString& sTxt, qint32 lDevice, qint16 nRate, qint16 nVoice, qint16 nFormat) {
    if (!Voice)
        return;
    // Output and format change only when they differ from what the last "Say:" applied; a step the
    // engine refuses is skipped and the next one still runs.
    if (lDevice >= 0 && (lDevice != lLastDevice || nFormat != nLastFormat)) {
        lLastDevice = lDevice;
        nLastFormat = nFormat;
        FormatCBF(nFormat);
        AudioOutputCBF(lDevice);
        FormatCBF(nFormat);
    }
    if (nRate != nLastRate) {
        nLastRate = nRate;
        SetRate(nRate);
    }
    SetVoice(nVoice);
    answerUnstarted(Voice->speak(sTxt, lSpeakFlags));
}

void frmMain::StopSpeak() {
    if (Voice)
        Voice->speak(QString(), SVSFPurgeBeforeSpeak);
}

void frmMain::SetFileStreamName(const QString& sName) {
    sWaveFileName = sName;
}

void frmMain::SpeakToWaveFile(const QString& sText) {
    if (sText.isEmpty() || !Voice)
        return;
    // A file that cannot be created gets nothing, and nothing is spoken anywhere else instead.
    int stream = 0;
    if (Voice->openOutputFile(sWaveFileName, bULaw ? SAFTCCITT_uLaw_8kHzMono : SAFT8kHz16BitMono)) {
        stream = Voice->speak(sText, SVSFDefault);
        Voice->closeOutputFile();
    }
    Voice->setAudioOutput(0);
    answerUnstarted(stream);
}

QString frmMain::GetVoicesList() const {
    QString list;
    for (const QString& description : colVoices)
        list += description + ChannelProtocol::FieldSeparator;
    return list;
}

} // namespace ttsprog
