#pragma once

#include <optional>

#include <QString>

// What the caller says on the simulated line, made on the fly: 8 kHz, 16-bit PCM, mono WAV files; and
// what a recording's header says, read as it stands on disk.
namespace e2e {

// A sine tone; amplitude is a fraction of full scale (0..1). True when the file was written whole.
bool writeTone(const QString& path, double seconds, double amplitude = 0.5, double frequencyHz = 440.0);
// Digital silence.
bool writeSilence(const QString& path, double seconds);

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
