// Makes the event sounds installed in the program folder's Sound folder: short struck tones (bell,
// chime, marimba) synthesised from a few decaying partials, so the build makes the same files every
// time and the sources hold no recordings.
//   soundgen NAME FILE    writes the sound NAME (Bell, Chime, Doorbell, Marimba) as a wave file
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include <sndfile.h>

namespace {

constexpr int Rate = 22050;

// One partial of a struck tone: its frequency as a multiple of the note's, its level, and the time in
// seconds in which it falls to 1/e.
struct Partial {
    double ratio;
    double level;
    double decay;
};

// The inharmonic partials of a small bell, the bright ones dying first.
constexpr Partial BellTone[] = {
    {1.0, 1.0, 0.9}, {2.0, 0.45, 0.6}, {2.76, 0.3, 0.45}, {5.4, 0.12, 0.25}, {8.93, 0.05, 0.12}};
// A metal bar: a strong fundamental and a faint fourth partial.
constexpr Partial ChimeTone[] = {{1.0, 1.0, 0.7}, {4.0, 0.2, 0.25}, {10.0, 0.04, 0.08}};
// A wooden bar: short, with a quick knock above the fundamental.
constexpr Partial MarimbaTone[] = {{1.0, 1.0, 0.3}, {3.9, 0.25, 0.06}, {9.2, 0.06, 0.02}};

struct Note {
    double start; // seconds
    double frequency;
    double level;
};

struct Sound {
    const char* name;
    std::span<const Partial> tone;
    std::vector<Note> notes;
    double length; // seconds
};

std::vector<Sound> sounds() {
    return {
        {"Bell", BellTone, {{0.0, 880.0, 1.0}}, 1.4},
        {"Chime", ChimeTone, {{0.0, 783.99, 0.8}, {0.16, 1046.5, 1.0}}, 1.2},
        {"Doorbell", BellTone, {{0.0, 659.26, 1.0}, {0.45, 523.25, 0.9}}, 1.6},
        {"Marimba",
         MarimbaTone,
         {{0.0, 523.25, 0.8}, {0.1, 659.26, 0.8}, {0.2, 783.99, 0.9}, {0.3, 1046.5, 1.0}},
         0.9},
    };
}

std::vector<double> render(const Sound& sound) {
    std::vector<double> samples(std::size_t(sound.length * Rate), 0.0);
    constexpr double Attack = 0.004; // a short rise, so a note starts without a click
    for (const Note& note : sound.notes) {
        for (std::size_t i = std::size_t(note.start * Rate); i < samples.size(); ++i) {
            const double t = double(i) / Rate - note.start;
            double value = 0;
            for (const Partial& p : sound.tone)
                value += p.level * std::exp(-t / p.decay) *
                         std::sin(2 * std::numbers::pi * note.frequency * p.ratio * t);
            samples[i] += note.level * std::min(1.0, t / Attack) * value;
        }
    }
    // The tail fades out over a quarter of a second rather than stop, and the loudest sample stands at
    // about -3 dBFS.
    const std::size_t fade = std::min(samples.size(), std::size_t(0.25 * Rate));
    for (std::size_t i = 0; i < fade; ++i)
        samples[samples.size() - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(fade));
    double peak = 0;
    for (const double s : samples)
        peak = std::max(peak, std::abs(s));
    if (peak > 0)
        for (double& s : samples)
            s *= 0.7 / peak;
    return samples;
}

bool write(const char* path, const std::vector<double>& samples) {
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = sf_count_t(samples.size());
    const bool written = sf_write_double(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundgen NAME FILE\n");
        return 2;
    }
    for (const Sound& sound : sounds()) {
        if (std::strcmp(sound.name, argv[1]) != 0)
            continue;
        if (write(argv[2], render(sound)))
            return 0;
        std::fprintf(stderr, "soundgen: cannot write %s: %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    std::fprintf(stderr, "soundgen: no sound named %s\n", argv[1]);
    return 2;
}
