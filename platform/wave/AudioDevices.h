#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QList>

namespace EzWave::detail {

// Qt's audio outputs with the default first: the order of SoundDevices::names() and of device indexes.
QList<QAudioDevice> outputDevices();

// The output of a sound-device index (-1 = the default); a null QAudioDevice when there is none.
QAudioDevice outputDevice(int index);

// Recording from the sound card always uses the default input.
QAudioDevice inputDevice();

// Interleaved 16-bit samples at a rate and channel count.
QAudioFormat pcmFormat(int rate, int channels);

} // namespace EzWave::detail
