#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct soxr;

namespace speech {

// Converts mono 16-bit signals from one rate to another through one libsoxr resampler, a block at a
// time: each block converted goes on at once, so a long signal is never held a second time, whole,
// and the resampler's own buffers stay small.
class Resampler {
public:
    // Input samples taken at a time.
    static constexpr size_t BlockSamples = 16384;
    // Takes a block of converted samples; false stops the conversion.
    using Sink = std::function<bool(const int16_t* samples, size_t count)>;

    Resampler(int fromRate, int toRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The resampler was made: the rates are sample rates and libsoxr is there.
    bool isValid() const { return m_soxr != nullptr; }
    int fromRate() const { return m_fromRate; }
    int toRate() const { return m_toRate; }

    // Converts one whole signal, its end included, handing the samples to sink a block at a time; the
    // resampler is then ready for the next signal. False when converting failed or sink refused a block.
    bool convert(const int16_t* samples, size_t count, const Sink& sink);

private:
    soxr* m_soxr = nullptr;
    int m_fromRate = 0;
    int m_toRate = 0;
    std::vector<int16_t> m_block; // room for what one block of input gives
};

// Mono 16-bit samples from one rate to another, into one buffer reserved once; the input itself when
// the rates are equal; empty when converting failed.
std::vector<int16_t> resample(const std::vector<int16_t>& samples, int fromRate, int toRate);

} // namespace speech
