#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <sndfile.h>

#include <QByteArray>
#include <QString>

// Wave files for the tests: what the caller says on the simulated line (8 kHz, 16-bit PCM, mono),
// files in any format libsndfile writes, what a file holds, and what a recording's header says, read
// as it stands on disk.
namespace e2e {

// A sine tone; amplitude is a fraction of full scale (0..1). True when the file was written whole.
bool writeTone(const QString& path, double seconds, double amplitude = 0.5, double frequencyHz = 440.0);
// Digital silence.
bool writeSilence(const QString& path, double seconds);

// A 440 Hz tone of `frames` frames at a peak amplitude, interleaved for the channel count.
std::vector<int16_t> toneSamples(int frames, int channels, int amplitude, int rate = 8000);
// Interleaved samples into a WAV file; codec is a libsndfile subtype (SF_FORMAT_ULAW, ...).
bool writeWave(const QString& path, const std::vector<int16_t>& samples, int rate = 8000, int channels = 1,
               int codec = SF_FORMAT_PCM_16);

// A file's contents as 16-bit samples, interleaved. rate is 0 when the file could not be read.
struct WaveData {
    int rate = 0;
    int channels = 0;
    int format = 0; // container and subtype, as libsndfile reports them
    qint64 frames = 0;
    std::vector<int16_t> samples;
};
WaveData readWave(const QString& path);

// The body of the file's fmt chunk; empty when there is none.
QByteArray fmtChunk(const QString& path);

// A WAV file's header as written, not as a reader would mend it: the data chunk's length against the
// bytes the file really holds after the chunk's start.
struct WaveHeaderClaim {
    qint64 dataBytes = 0;      // the data chunk's length field
    qint64 bytesOnDisk = 0;    // file size minus the data chunk's start
    qint64 riffBytes = 0;      // the RIFF length field
    qint64 fileBytes = 0;      // the file's size
    qint64 bytesPerSecond = 0; // the fmt chunk's average bytes per second
};
// nullopt when the file is missing or has no fmt and data chunk.
std::optional<WaveHeaderClaim> waveHeaderClaim(const QString& path);

} // namespace e2e
