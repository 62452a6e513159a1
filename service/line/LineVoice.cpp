// The line voice: routed to the line's wave output, speaking the remote-access prompts.
#include "frmLine.h"

#include "SpVoice.h"
#include "VoiceRouting.h"
#include "WholeNumber.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {

bool frmLine::SetLineVoiceOutput(int deviceIndex) {
    if (!lineVoice()) {
        journal(speech::routeErrorText({429, u"The speech engine is not installed"_s}), 0, QString());
        return false;
    }
    if (const auto error = speech::routeVoice(*Voice, deviceIndex, SAFT8kHz16BitMono)) {
        journal(speech::routeErrorText(*error), 0, QString());
        return false;
    }
    return true;
}

int frmLine::SpeakOnLine(const QString& text) {
    if (!lineVoice())
        return 0;
    Voice->setVolume(100);
    return Voice->Speak(text, SVSFlagsAsync | SVSFPurgeBeforeSpeak | SVSFIsXML);
}

void frmLine::SetLineVoice(int voiceIndex) {
    // Taken once the engine lists its voices, so choosing one never waits for its start; before the
    // voice is made, it takes the choice when it is.
    if (Voice)
        Voice->setVoiceIndex(voiceIndex);
    else if (!m_voiceTried)
        m_pendingVoiceIndex = voiceIndex;
}

void frmLine::SetLineRate(int rate) {
    if (Voice)
        Voice->setRate(rate);
    else if (!m_voiceTried)
        m_pendingRate = rate;
}

void frmLine::ReadSpeechOptions() {
    applySpeechOptions(readSpeechSettings());
}

frmLine::SpeechOptions frmLine::readSpeechSettings() {
    return {common::wholeNumber(readSetting(u"Properties\\TabTTS"_s, u"TTSVoices"_s)),
            common::wholeNumber(readSetting(u"Properties\\TabTTS"_s, u"sldrTTS"_s))};
}

void frmLine::applySpeechOptions(const SpeechOptions& options) {
    if (options.voice)
        SetLineVoice(*options.voice);
    if (options.rate)
        SetLineRate(*options.rate);
    if (m_speech && options.voice)
        m_speech->TTSSetVoice(*options.voice);
    if (m_speech && options.rate)
        m_speech->SetRate(*options.rate);
}

} // namespace svc
