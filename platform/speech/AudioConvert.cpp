#include "AudioConvert.h"

#include <cmath>

#include <samplerate.h>

namespace speech {

namespace {
constexpr int TelephoneRate = 8000;
}

std::vector<int16_t> resample(const std::vector<int16_t>& samples, int fromRate, int toRate) {
    if (fromRate == toRate || samples.empty() || fromRate <= 0 || toRate <= 0)
        return samples;
    const double ratio = double(toRate) / double(fromRate);
    std::vector<float> in(samples.size());
    src_short_to_float_array(samples.data(), in.data(), int(samples.size()));
    std::vector<float> out(size_t(std::ceil(double(samples.size()) * ratio)) + 16);

    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = long(in.size());
    data.data_out = out.data();
    data.output_frames = long(out.size());
    data.src_ratio = ratio;
    // Telephone audio (8 kHz: the line, wave files) needs no more than the fastest band-limited
    // converter, whose pass band covers the telephone band; it takes a fraction of the time.
    const int converter = toRate <= TelephoneRate ? SRC_SINC_FASTEST : SRC_SINC_MEDIUM_QUALITY;
    if (src_simple(&data, converter, 1) != 0)
        return {};
    std::vector<int16_t> result(size_t(data.output_frames_gen));
    src_float_to_short_array(out.data(), result.data(), int(result.size()));
    return result;
}

} // namespace speech
