// The libsoxr calls the speech makes, defined here so that the library (and the OpenMP runtime it
// brings) is loaded by the first conversion rather than at every program's start: the line service
// converts only once it speaks. Each call goes to libsoxr's own; without the library no resampler is
// made and the error says why.
#include <soxr.h>

#include "LibraryOnDemand.h"

namespace {

struct Soxr {
    decltype(&soxr_create) create = nullptr;
    decltype(&soxr_process) process = nullptr;
    decltype(&soxr_clear) clear = nullptr;
    decltype(&soxr_delete) destroy = nullptr;
    decltype(&soxr_io_spec) ioSpec = nullptr;
    decltype(&soxr_quality_spec) qualitySpec = nullptr;
    decltype(&soxr_runtime_spec) runtimeSpec = nullptr;

    bool loaded() const {
        return create && process && clear && destroy && ioSpec && qualitySpec && runtimeSpec;
    }
};

const Soxr& library() {
    static const Soxr loaded = [] {
        Soxr functions;
        const common::LibraryOnDemand library(SOXR_SONAME);
        library.resolve("soxr_create", functions.create);
        library.resolve("soxr_process", functions.process);
        library.resolve("soxr_clear", functions.clear);
        library.resolve("soxr_delete", functions.destroy);
        library.resolve("soxr_io_spec", functions.ioSpec);
        library.resolve("soxr_quality_spec", functions.qualitySpec);
        library.resolve("soxr_runtime_spec", functions.runtimeSpec);
        return functions;
    }();
    return loaded;
}

constexpr soxr_error_t NotLoaded = SOXR_SONAME " could not be loaded";

} // namespace

extern "C" {

// The io, quality and runtime settings are only handed to soxr_create, which makes nothing without the
// library.
soxr_io_spec_t soxr_io_spec(soxr_datatype_t itype, soxr_datatype_t otype) {
    return library().loaded() ? library().ioSpec(itype, otype) : soxr_io_spec_t{};
}

soxr_quality_spec_t soxr_quality_spec(unsigned long recipe, unsigned long flags) {
    return library().loaded() ? library().qualitySpec(recipe, flags) : soxr_quality_spec_t{};
}

soxr_runtime_spec_t soxr_runtime_spec(unsigned num_threads) {
    return library().loaded() ? library().runtimeSpec(num_threads) : soxr_runtime_spec_t{};
}

soxr_t soxr_create(double input_rate, double output_rate, unsigned num_channels, soxr_error_t* error,
                   soxr_io_spec_t const* io, soxr_quality_spec_t const* quality,
                   soxr_runtime_spec_t const* runtime) {
    if (!library().loaded()) {
        if (error)
            *error = NotLoaded;
        return nullptr;
    }
    return library().create(input_rate, output_rate, num_channels, error, io, quality, runtime);
}

// A resampler exists only when the library was loaded.
soxr_error_t soxr_process(soxr_t resampler, soxr_in_t in, size_t ilen, size_t* idone, soxr_out_t out,
                          size_t olen, size_t* odone) {
    return library().process ? library().process(resampler, in, ilen, idone, out, olen, odone) : NotLoaded;
}

soxr_error_t soxr_clear(soxr_t resampler) {
    return library().clear ? library().clear(resampler) : NotLoaded;
}

void soxr_delete(soxr_t resampler) {
    if (library().destroy)
        library().destroy(resampler);
}

} // extern "C"
