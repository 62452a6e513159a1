#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The five recording formats both programs hand, byte for byte, to the wave control.
namespace mdlWaveFormats {

// Position of a format in WaveFormats.
enum WaveFormatIndex : int { PCM16 = 0, MuLaw = 1, TrueSpeech = 2, Gsm610 = 3, ImaAdpcm = 4 };

inline constexpr int WaveFormatCount = 5;
inline constexpr int WaveFormatRecordSize = 28;

// A packed wave format header (18 bytes, little-endian) followed by 10 codec-specific bytes.
struct WaveFormatRecord {
    quint16 wFormatTag = 0;
    quint16 nChannels = 0;
    quint32 nSamplesPerSec = 0;
    quint32 nAvgBytesPerSec = 0;
    quint16 nBlockAlign = 0;
    quint16 wBitsPerSample = 0;
    quint16 cbSize = 0;
    std::array<quint8, 10> extra{};

    friend bool operator==(const WaveFormatRecord&, const WaveFormatRecord&) = default;
};

// All zero until InitWaveFormats runs; read-only afterwards.
extern std::array<WaveFormatRecord, WaveFormatCount> WaveFormats;

void InitWaveFormats();

// Copies the whole record over the destination (the line controller's recording format).
void CopyWaveFormat(const WaveFormatRecord& source, WaveFormatRecord& destination);

// The 28 bytes of the record, as the wave control and WAV headers take them.
QByteArray serialise(const WaveFormatRecord& record);

// Reads the first 28 bytes; nullopt when fewer are given.
std::optional<WaveFormatRecord> parse(QByteArrayView bytes);

} // namespace mdlWaveFormats
