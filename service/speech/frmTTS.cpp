#include "frmTTS.h"

#include "AppPaths.h"
#include "SpFileStream.h"
#include "SpVoice.h"
#include "VoiceRouting.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {
constexpr int SpeakFlags = SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsXML;
}

frmTTS::frmTTS(QObject* parent) : QObject(parent) {
    Reg.hkey = RegistryRoutines::HKEY_LOCAL_MACHINE;
    Reg.KeyRoot = u"SOFTWARE\\Brivane\\"_s + mdlGlobal::sAppName;
    Reg.Subkey = u"TTS51"_s;
    if (!Reg.KeyExists())
        Reg.CreateKey();

    Voice = SpVoice::create();
    if (!Voice)
        return;
    // Voices no longer installed keep their values: the desktop program lists what it finds.
    const SpObjectTokens voices = Voice->GetVoices(QString(), QString());
    for (const SpObjectToken& voice : voices.items())
        Reg.SetRegistryValue(voice.GetDescription(0), QString());
}

frmTTS::~frmTTS() = default;

void frmTTS::SpeakIt(const QString& sToSay, int DeviceIndex) {
    SetOutput(DeviceIndex);
    Speak(sToSay);
}

void frmTTS::SetRate(int nVal) {
    if (Voice)
        Voice->setRate(nVal);
}

void frmTTS::TTSSetVoice(int lVoice) {
    if (!Voice)
        return;
    if (const std::optional<SpObjectToken> voice = Voice->GetVoices().Item(lVoice))
        Voice->setVoice(*voice);
}

void frmTTS::StopSpeak() {
    if (Voice)
        Voice->Speak(QString(), SVSFPurgeBeforeSpeak);
}

bool frmTTS::SetOutput(int deviceIndex) {
    if (!Voice)
        return false;
    if (const auto error = speech::routeVoice(*Voice, deviceIndex, SAFT22kHz16BitMono)) {
        mdlLog::WriteSys(speech::routeErrorText(*error), 0, QString());
        return false;
    }
    return true;
}

void frmTTS::Speak(const QString& text) {
    if (!Voice)
        return;
    Voice->setVolume(100);
    Voice->Speak(text, SpeakFlags);
}

void frmTTS::SaveTextToWav(const QString& sText, const QString& sFileToSave, int lDeviceIndex) {
    if (!Voice || sText.isEmpty())
        return;
    auto stream = std::make_shared<SpFileStream>();
    stream->Format.Type = SAFT8kHz16BitMono;
    if (stream->Open(common::mapPath(sFileToSave), SSFMCreateForWrite, false)) {
        Voice->setAudioOutputStream(stream);
        // Without the async flag Speak returns once the whole text is in the file.
        Voice->Speak(sText, SVSFDefault);
        stream->Close();
    }
    Voice->setAudioOutputStream(nullptr);
    if (const std::optional<SpObjectToken> output = Voice->GetAudioOutputs().Item(lDeviceIndex))
        Voice->setAudioOutput(*output);
}

} // namespace svc
