#include "WaveEnds.h"

#include <optional>

#include "SoundDevices.h"
#include "Wave.h"

namespace EzWave::detail {

namespace {

// Line wave ids start here; below are sound-device indexes.
constexpr qint32 FirstLineId = 1000;

// The ends both directions resolve alike: an open line, a bad id, or the null device. nullopt leaves
// the choice to the sound card.
std::optional<qint32> resolveLineOrNull(qint32 device, AudioEnd& end) {
    if (auto port = LineAudioPort::forWaveId(device)) {
        end.kind = AudioEnd::Line;
        end.port = std::move(port);
        return WaveOk;
    }
    if (device >= FirstLineId || device < -1)
        return WaveBadDevice;
    if (SoundDevices::isNull()) {
        end.kind = AudioEnd::Null;
        return device == -1 || device == 0 ? WaveOk : WaveBadDevice;
    }
    return std::nullopt;
}

} // namespace

qint32 resolveOutput(qint32 device, AudioEnd& end) {
    if (const auto result = resolveLineOrNull(device, end))
        return *result;
    end.kind = AudioEnd::Card;
    end.card = soundcard::output(device);
    return end.card ? WaveOk : WaveBadDevice;
}

qint32 resolveInput(qint32 device, AudioEnd& end) {
    if (const auto result = resolveLineOrNull(device, end))
        return *result;
    end.kind = AudioEnd::Card;
    // Not null here: a sound card is there, or the null device would have been chosen.
    end.card = soundcard::backend()->defaultInput();
    if (!end.card)
        return WaveBadDevice;
    return end.card->takes(8000, 1) ? WaveOk : WaveDeviceFailed;
}

void announce(const AudioEnd& end, const QString& event) {
    if (end.kind == AudioEnd::Line)
        end.port->report(event);
    else if (end.kind == AudioEnd::Null)
        SoundDevices::logNull(event);
}

} // namespace EzWave::detail
