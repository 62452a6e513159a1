#pragma once

#include <cstdint>
#include <vector>

namespace speech {

// Mono 16-bit samples from one rate to another through libsoxr; the input itself when equal.
std::vector<int16_t> resample(const std::vector<int16_t>& samples, int fromRate, int toRate);

} // namespace speech
