#pragma once

#include <optional>

#include <QString>

class SpVoice;

namespace svc {

// Why routing a voice stopped: a number and a text, as the journal line carries them.
struct VoiceRouteError {
    qint32 number = 0;
    QString text;
};

// Routes the voice to entry deviceIndex of its audio outputs and makes it speak in formatType there:
// the format is fixed before and again after the output changes, so the new output takes it.
// Stops at the first step that fails.
std::optional<VoiceRouteError> routeVoice(SpVoice& voice, int deviceIndex, int formatType);

// "ErrSetTTSLineOutput:" & number & "-" & text.
QString routeErrorText(const VoiceRouteError& error);

// Text that reads as a whole number (VB's CLng: rounded, halves to even); nullopt otherwise.
std::optional<int> wholeNumber(const QString& text);

} // namespace svc
