#include "WaveEnds.h"

#include "AudioDevices.h"
#include "SoundDevices.h"
#include "Wave.h"

namespace EzWave::detail {

namespace {

// Line wave ids start here; below are sound-device indexes.
constexpr qint32 FirstLineId = 1000;

bool lineEnd(qint32 device, AudioEnd& end) {
    if (auto port = LineAudioPort::forWaveId(device)) {
        end.kind = AudioEnd::Line;
        end.port = std::move(port);
        return true;
    }
    return false;
}

bool nullIndex(qint32 device) {
    return device == -1 || device == 0;
}

} // namespace

qint32 resolveOutput(qint32 device, AudioEnd& end) {
    if (lineEnd(device, end))
        return WaveOk;
    if (device >= FirstLineId || device < -1)
        return WaveBadDevice;
    if (SoundDevices::isNull()) {
        end.kind = AudioEnd::Null;
        return nullIndex(device) ? WaveOk : WaveBadDevice;
    }
    end.kind = AudioEnd::Card;
    end.card = outputDevice(device);
    return end.card.isNull() ? WaveBadDevice : WaveOk;
}

qint32 resolveInput(qint32 device, AudioEnd& end) {
    if (lineEnd(device, end))
        return WaveOk;
    if (device >= FirstLineId || device < -1)
        return WaveBadDevice;
    if (SoundDevices::isNull()) {
        end.kind = AudioEnd::Null;
        return nullIndex(device) ? WaveOk : WaveBadDevice;
    }
    end.kind = AudioEnd::Card;
    end.card = inputDevice();
    if (end.card.isNull())
        return WaveBadDevice;
    return end.card.isFormatSupported(pcmFormat(8000, 1)) ? WaveOk : WaveDeviceFailed;
}

} // namespace EzWave::detail
