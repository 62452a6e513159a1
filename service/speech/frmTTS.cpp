#include "frmTTS.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"
#include "SettingsDatabase.h"
#include "SpFileStream.h"
#include "SpVoice.h"
#include "SpeechEngine.h"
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

    // The voice list comes with the engine's start, which the line service does not wait for: nor for
    // the voice, made then or by the first operation that needs it before.
    speech::SpeechEngine::instance().whenInitialised(this, [this] {
        if (!voice())
            return;
        // The desktop program stores a voice as its place in this list: the list is exactly the voices
        // installed now, in the engine's order, so that a place names the same voice in both programs.
        QStringList installed;
        const SpObjectTokens voices = Voice->GetVoices(QString(), QString());
        for (const SpObjectToken& voice : voices.items())
            installed << voice.GetDescription(0);
        const QString key = Reg.KeyRoot + u"\\TTS51"_s;
        {
            // Left as it stands when it holds them already, as at every start after the first: rewriting
            // over a hundred values, a transaction each, holds this thread for tens of milliseconds.
            const common::registry::ReadSnapshot snapshot;
            const auto empty = [this](const QString& name) {
                const QVariant stored = Reg.GetRegistryValue(name);
                return stored.isValid() && stored.toString().isEmpty();
            };
            if (Reg.EnumRegistryValues(Reg.hkey, key) == installed &&
                std::all_of(installed.cbegin(), installed.cend(), empty))
                return;
        }
        for (const QString& name : Reg.EnumRegistryValues(Reg.hkey, key))
            Reg.DeleteValue(name);
        for (const QString& name : installed)
            Reg.SetRegistryValue(name, QString());
    });
}

frmTTS::~frmTTS() {
    if (!m_wave)
        return;
    // The voice gives up the file it writes; what was written so far goes.
    Voice.reset();
    m_wave->stream->Close();
    QFile::remove(m_wave->partPath);
}

SpVoice* frmTTS::voice() {
    if (Voice || m_voiceTried)
        return Voice.get();
    m_voiceTried = true;
    Voice = SpVoice::createNoWait();
    if (!Voice)
        return nullptr;
    connect(Voice.get(), &SpVoice::EndStream, this, [this](int number) { waveEnded(number, true); });
    connect(Voice.get(), &SpVoice::streamDropped, this, [this](int number) { waveEnded(number, false); });
    // What was chosen before the voice was there.
    if (const std::optional<int> index = std::exchange(m_pendingVoiceIndex, std::nullopt))
        Voice->setVoiceIndex(*index);
    if (const std::optional<int> rate = std::exchange(m_pendingRate, std::nullopt))
        Voice->setRate(*rate);
    return Voice.get();
}

void frmTTS::inTurn(std::function<void()> operation) {
    m_waiting.push_back(std::move(operation));
    runWaiting();
}

void frmTTS::runWaiting() {
    while (!m_wave && !m_waiting.empty()) {
        const std::function<void()> operation = std::move(m_waiting.front());
        m_waiting.pop_front();
        operation();
    }
}

void frmTTS::SpeakIt(const QString& sToSay, int DeviceIndex) {
    inTurn([this, sToSay, DeviceIndex] {
        SetOutput(DeviceIndex);
        Speak(sToSay);
    });
}

void frmTTS::SetRate(int nVal) {
    inTurn([this, nVal] {
        if (Voice)
            Voice->setRate(nVal);
        else if (!m_voiceTried)
            m_pendingRate = nVal;
    });
}

void frmTTS::TTSSetVoice(int lVoice) {
    inTurn([this, lVoice] {
        if (Voice)
            Voice->setVoiceIndex(lVoice);
        else if (!m_voiceTried)
            m_pendingVoiceIndex = lVoice;
    });
}

void frmTTS::StopSpeak() {
    inTurn([this] {
        // A voice not made yet has nothing to stop.
        if (Voice)
            Voice->Speak(QString(), SVSFPurgeBeforeSpeak);
    });
}

bool frmTTS::SetOutput(int deviceIndex) {
    if (!voice())
        return false;
    if (const auto error = speech::routeVoice(*Voice, deviceIndex, SAFT22kHz16BitMono)) {
        mdlLog::WriteSys(speech::routeErrorText(*error), 0, QString());
        return false;
    }
    return true;
}

void frmTTS::Speak(const QString& text) {
    if (!voice())
        return;
    Voice->setVolume(100);
    Voice->Speak(text, SpeakFlags);
}

void frmTTS::SaveTextToWav(const QString& sText, const QString& sFileToSave, int lDeviceIndex) {
    inTurn([this, sText, sFileToSave, lDeviceIndex] { startWave(sText, sFileToSave, lDeviceIndex); });
}

void frmTTS::startWave(const QString& sText, const QString& sFileToSave, int lDeviceIndex) {
    if (!voice() || sText.isEmpty())
        return;
    const QString path = common::mapPath(sFileToSave);
    const QFileInfo target(path);
    // Written under a passing name beside it, so the file appears only once it is complete.
    const QString partPath = target.absolutePath() + u"/."_s + target.fileName() + u".part"_s;
    auto stream = std::make_shared<SpFileStream>();
    stream->Format.Type = SAFT8kHz16BitMono;
    if (stream->Open(partPath, SSFMCreateForWrite, false)) {
        Voice->setAudioOutputStream(stream);
        if (const int number = Voice->Speak(sText, SVSFlagsAsync); number > 0) {
            m_wave = WaveInWriting{number, stream, partPath, path, lDeviceIndex};
            return;
        }
        stream->Close();
        QFile::remove(partPath);
    }
    routeBack(lDeviceIndex);
}

void frmTTS::waveEnded(int streamNumber, bool complete) {
    if (!m_wave || m_wave->streamNumber != streamNumber)
        return;
    const WaveInWriting wave = *std::exchange(m_wave, std::nullopt);
    wave.stream->Close();
    if (!complete || std::rename(QFile::encodeName(wave.partPath).constData(),
                                 QFile::encodeName(wave.path).constData()) != 0)
        QFile::remove(wave.partPath);
    routeBack(wave.deviceIndex);
    runWaiting();
}

void frmTTS::routeBack(int lDeviceIndex) {
    Voice->setAudioOutputStream(nullptr);
    if (const std::optional<SpObjectToken> output = Voice->GetAudioOutputs().Item(lDeviceIndex))
        Voice->setAudioOutput(*output);
}

} // namespace svc
