#pragma once

#include <QtGlobal>

#include "WaveSessions.h"

namespace EzWave::detail {

// The output a device id names: an open line's wave id, else a sound-device index (-1 = the default).
// Returns 0 or the control's result code.
qint32 resolveOutput(qint32 device, AudioEnd& end);

// The input a device id names: an open line's wave id, else the sound card's default input.
qint32 resolveInput(qint32 device, AudioEnd& end);

// An event of a play or recording, told to the line's caller or written to the null device's log;
// a sound card hears nothing of it.
void announce(const AudioEnd& end, const QString& event);

} // namespace EzWave::detail
