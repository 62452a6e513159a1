#pragma once

#include <optional>

#include <QString>

class SpVoice;

namespace speech {

// Why routing a voice stopped: a number and a text, as the journal line carries them.
struct VoiceRouteError {
    qint32 number = 0;
    QString text;
};

// The output format step: the voice speaks in formatType on its current output and keeps that
// format when its output is set next, instead of choosing one of its own.
std::optional<VoiceRouteError> fixFormat(SpVoice& voice, int formatType);

// Routes the voice to entry deviceIndex of its audio outputs and makes it speak in formatType there:
// the format is fixed before and again after the output changes, so the new output takes it.
// Stops at the first step that fails.
std::optional<VoiceRouteError> routeVoice(SpVoice& voice, int deviceIndex, int formatType);

// "ErrSetTTSLineOutput:" & number & "-" & text.
QString routeErrorText(const VoiceRouteError& error);

} // namespace speech
