#pragma once

#include <QString>

// What the caller says on the simulated line, made on the fly: 8 kHz, 16-bit PCM, mono WAV files.
namespace e2e {

// A sine tone; amplitude is a fraction of full scale (0..1). True when the file was written whole.
bool writeTone(const QString& path, double seconds, double amplitude = 0.5, double frequencyHz = 440.0);
// Digital silence.
bool writeSilence(const QString& path, double seconds);

} // namespace e2e
