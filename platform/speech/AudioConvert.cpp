#include "AudioConvert.h"

#include <cmath>

#include <soxr.h>

#include "LibraryOnDemand.h"

namespace speech {

namespace {

// libsoxr (and the OpenMP runtime it brings) is loaded by the first conversion rather than at every
// program's start: the line service converts only once it speaks.
struct Soxr {
    decltype(&soxr_io_spec) ioSpec = nullptr;
    decltype(&soxr_quality_spec) qualitySpec = nullptr;
    decltype(&soxr_runtime_spec) runtimeSpec = nullptr;
    decltype(&soxr_oneshot) oneshot = nullptr;

    bool loaded() const { return ioSpec && qualitySpec && runtimeSpec && oneshot; }
};

const Soxr& soxr() {
    static const Soxr functions = [] {
        Soxr found;
        const common::LibraryOnDemand library("libsoxr.so.0");
        library.resolve("soxr_io_spec", found.ioSpec);
        library.resolve("soxr_quality_spec", found.qualitySpec);
        library.resolve("soxr_runtime_spec", found.runtimeSpec);
        library.resolve("soxr_oneshot", found.oneshot);
        return found;
    }();
    return functions;
}

} // namespace

std::vector<int16_t> resample(const std::vector<int16_t>& samples, int fromRate, int toRate) {
    if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0)
        return samples;
    const Soxr& converter = soxr();
    if (!converter.loaded())
        return {};
    std::vector<int16_t> out(size_t(std::ceil(double(samples.size()) * toRate / fromRate)) + 16);
    // soxr's band-limited converter takes a fraction of the engine's own time even at high quality,
    // so a long text becomes a telephone wave file about as fast as the engine speaks it. One thread:
    // the engine's worker is the only one that converts.
    const soxr_io_spec_t io = converter.ioSpec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = converter.qualitySpec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = converter.runtimeSpec(1);
    size_t written = 0;
    if (converter.oneshot(fromRate, toRate, 1, samples.data(), samples.size(), nullptr, out.data(),
                          out.size(), &written, &io, &quality, &runtime) != nullptr)
        return {};
    out.resize(written);
    return out;
}

} // namespace speech
