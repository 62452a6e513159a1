/*
 * Points a voice at one of its audio outputs in a chosen format. An empty result means success;
 * the first error ends the routing, and nothing is undone, so a failure in the last step leaves
 * the voice on the new output.
 */
#include "VoiceRouting.h"

#include "SpVoice.h"

using namespace Qt::StringLiterals;

namespace speech {

namespace {

constexpr qint32 ErrFormat = 1001;
constexpr qint32 ErrNoOutput = 1002;
constexpr qint32 ErrOutput = 1003;

} // namespace

std::optional<VoiceRouteError> fixFormat(SpVoice& voice, int formatType) {
    voice.setAllowAudioOutputFormatChangesOnNextSet(false);
    if (!voice.setAudioOutputStreamFormat(formatType))
        return VoiceRouteError{ErrFormat, u"The audio output cannot take this format."_s};
    return std::nullopt;
}

std::optional<VoiceRouteError> routeVoice(SpVoice& voice, int deviceIndex, int formatType) {
    if (auto error = fixFormat(voice, formatType))
        return error;
    const std::optional<SpObjectToken> output = voice.GetAudioOutputs().Item(deviceIndex);
    if (!output)
        return VoiceRouteError{ErrNoOutput,
                               u"There is no audio output "_s + QString::number(deviceIndex) + u'.'};
    if (!voice.setAudioOutput(*output))
        return VoiceRouteError{ErrOutput,
                               u"The audio output "_s + output->Description + u" cannot be used."_s};
    return fixFormat(voice, formatType);
}

QString routeErrorText(const VoiceRouteError& error) {
    // For example "ErrSetTTSLineOutput:1002-There is no audio output 7."
    return u"ErrSetTTSLineOutput:"_s + QString::number(error.number) + u'-' + error.text;
}

} // namespace speech
