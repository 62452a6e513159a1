#include "AudioConvert.h"

#include <cmath>

#include <soxr.h>

namespace speech {

std::vector<int16_t> resample(const std::vector<int16_t>& samples, int fromRate, int toRate) {
    if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0)
        return samples;
    std::vector<int16_t> out(size_t(std::ceil(double(samples.size()) * toRate / fromRate)) + 16);
    // soxr's band-limited converter takes a fraction of the engine's own time even at high quality,
    // so a long text becomes a telephone wave file about as fast as the engine speaks it. One thread:
    // the engine's worker is the only one that converts.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    size_t written = 0;
    if (soxr_oneshot(fromRate, toRate, 1, samples.data(), samples.size(), nullptr, out.data(), out.size(),
                     &written, &io, &quality, &runtime) != nullptr)
        return {};
    out.resize(written);
    return out;
}

} // namespace speech
