// The libsamplerate calls the programs make, defined here so that the library is loaded by the first
// conversion rather than at every start: the line service converts only once a call's audio is played
// or recorded. Each call goes to libsamplerate's own; without the library nothing is converted and the
// error says why.
#include <samplerate.h>

#include "LibraryOnDemand.h"

namespace {

struct SampleRate {
    int (*simple)(SRC_DATA*, int, int) = nullptr;
    const char* (*strerror)(int) = nullptr;
};

const SampleRate& sampleRate() {
    static const SampleRate loaded = [] {
        SampleRate functions;
        const common::LibraryOnDemand library("libsamplerate.so.0");
        library.resolve("src_simple", functions.simple);
        library.resolve("src_strerror", functions.strerror);
        return functions;
    }();
    return loaded;
}

// Beyond the library's own error numbers.
constexpr int NotLoaded = 1000;

} // namespace

extern "C" {

int src_simple(SRC_DATA* data, int converterType, int channels) {
    return sampleRate().simple ? sampleRate().simple(data, converterType, channels) : NotLoaded;
}

const char* src_strerror(int error) {
    if (error == NotLoaded || !sampleRate().strerror)
        return "libsamplerate.so.0 could not be loaded";
    return sampleRate().strerror(error);
}

} // extern "C"
