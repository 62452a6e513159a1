#include "AudioConvert.h"

#include <cmath>

#include <soxr.h>

namespace speech {

Resampler::Resampler(int fromRate, int toRate) : m_fromRate(fromRate), m_toRate(toRate) {
    if (fromRate <= 0 || toRate <= 0)
        return;
    // soxr's band-limited converter takes a fraction of the engine's own time even at high quality, so
    // a long text becomes a telephone wave file about as fast as the engine speaks it. One thread: the
    // engine's worker is the only one that converts.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    m_soxr = soxr_create(fromRate, toRate, 1, &error, &io, &quality, &runtime);
    if (error) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
        return;
    }
    m_block.resize(size_t(std::ceil(double(BlockSamples) * toRate / fromRate)) + 64);
}

Resampler::~Resampler() {
    // A resampler never made leaves libsoxr unloaded.
    if (m_soxr)
        soxr_delete(m_soxr);
}

bool Resampler::convert(const int16_t* samples, size_t count, const Sink& sink) {
    if (!m_soxr)
        return false;
    bool ok = true;
    size_t at = 0;
    while (ok) {
        // Past the input, the resampler gives what it still holds of the signal's end.
        const bool ended = at >= count;
        size_t used = 0;
        size_t made = 0;
        const soxr_error_t error = soxr_process(m_soxr, ended ? nullptr : samples + at,
                                                ended ? 0 : std::min(BlockSamples, count - at), &used,
                                                m_block.data(), m_block.size(), &made);
        at += used;
        // Input left that it neither took nor turned into output: it would never end.
        const bool stuck = !ended && used == 0 && made == 0;
        ok = !error && !stuck && (made == 0 || sink(m_block.data(), made));
        if (ended && made == 0)
            break;
    }
    soxr_clear(m_soxr);
    return ok;
}

std::vector<int16_t> resample(const std::vector<int16_t>& samples, int fromRate, int toRate) {
    if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0)
        return samples;
    Resampler resampler(fromRate, toRate);
    std::vector<int16_t> out;
    out.reserve(size_t(std::ceil(double(samples.size()) * toRate / fromRate)) + 64);
    const bool ok = resampler.convert(samples.data(), samples.size(), [&out](const int16_t* block, size_t n) {
        out.insert(out.end(), block, block + n);
        return true;
    });
    return ok ? out : std::vector<int16_t>();
}

} // namespace speech
