#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "WaveFormats.h"

struct sf_private_tag;

// Wave files as the control reads and writes them: the RIFF header read directly (so formats without a
// codec here still report themselves), audio decoded and encoded through libsndfile.
namespace EzWave::detail {

struct WaveHeader {
    mdlWaveFormats::WaveFormatRecord format;
    qint64 dataBytes = 0;
    qint64 factSamples = -1; // the fact chunk's sample count, -1 without one
};

// The fmt, fact and data chunks of a RIFF/WAVE file; nullopt when the file is missing or not a WAVE file.
std::optional<WaveHeader> readWaveHeader(const QString& path);

// The length in whole seconds, rounded down.
qint32 lengthSeconds(const WaveHeader& header);

// Interleaved 16-bit samples of a whole file.
struct PcmAudio {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
};

enum class DecodeError { None, NotFound, Unsupported };
DecodeError decodeWave(const QString& path, PcmAudio& audio);

// Mono, 8000 samples per second: what the line carries.
std::vector<int16_t> toLineAudio(const PcmAudio& audio);

// Level of a block on the silence sliders' 0..100 scale: the block's peak, -60 dBFS and below being 0.
int levelOf(const int16_t* samples, int n);

// Writes 8 kHz mono audio in the codec of a format record. TrueSpeech has no encoder here: such a
// recording is made in GSM 6.10 (substitutedTrueSpeech() tells the caller to journal it).
class WaveWriter {
public:
    WaveWriter() = default;
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // NoRoom: the disk (or the file size the system allows) has no room for even the header.
    enum class OpenResult { Ok, Unsupported, CannotCreate, NoRoom };
    // Creates the file (replacing a file of that name), never through a link in its place.
    OpenResult open(const QString& path, const mdlWaveFormats::WaveFormatRecord& format);
    // False when the samples could not all be written; error() then says why.
    bool write(const int16_t* samples, int n);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    bool substitutedTrueSpeech() const { return m_substituted; }
    // The system's error number of the last failed open or write (0: none known).
    int error() const { return m_error; }
    // An error that says the disk has no room left: full, over the quota, or the file as large as the
    // system lets it grow.
    static bool isNoRoom(int error);

private:
    sf_private_tag* m_file = nullptr;
    int m_fd = -1;
    int m_error = 0;
    bool m_substituted = false;
};

} // namespace EzWave::detail
