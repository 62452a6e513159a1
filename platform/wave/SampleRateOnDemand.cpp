// The libsamplerate calls the programs make, defined here so that the library is loaded by the first
// conversion rather than at every start: the line service converts only once a call's audio is played
// or recorded. Each call goes to libsamplerate's own; without the library nothing is converted and the
// error says why.
#include <dlfcn.h>
#include <samplerate.h>

namespace {

struct SampleRate {
    int (*simple)(SRC_DATA*, int, int) = nullptr;
    const char* (*strerror)(int) = nullptr;
};

template <typename Function> void resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
}

// Looked up in the library itself: the names here would otherwise find these definitions again.
const SampleRate& sampleRate() {
    static const SampleRate loaded = [] {
        SampleRate functions;
        void* library = ::dlopen("libsamplerate.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return functions;
        resolve(library, "src_simple", functions.simple);
        resolve(library, "src_strerror", functions.strerror);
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
