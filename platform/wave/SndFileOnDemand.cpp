// The libsndfile calls the programs make, defined here so that the library (with the FLAC, Vorbis, Opus
// and MP3 libraries it brings) is loaded by the first sound file opened rather than at every start: the
// desktop program opens none before its window is drawn. Each call goes to libsndfile's own; without
// the library a file does not open and the error says why.

#include <sndfile.h>

#include "LibraryOnDemand.h"

namespace {

struct SndFile {
    SNDFILE* (*open)(const char*, int, SF_INFO*) = nullptr;
    SNDFILE* (*openFd)(int, int, SF_INFO*, int) = nullptr;
    const char* (*strerror)(SNDFILE*) = nullptr;
    int (*command)(SNDFILE*, int, void*, int) = nullptr;
    sf_count_t (*seek)(SNDFILE*, sf_count_t, int) = nullptr;
    sf_count_t (*readfShort)(SNDFILE*, short*, sf_count_t) = nullptr;
    sf_count_t (*readfFloat)(SNDFILE*, float*, sf_count_t) = nullptr;
    sf_count_t (*writeShort)(SNDFILE*, const short*, sf_count_t) = nullptr;
    int (*close)(SNDFILE*) = nullptr;
    void (*writeSync)(SNDFILE*) = nullptr;
};

const SndFile& sndFile() {
    static const SndFile loaded = [] {
        SndFile functions;
        const common::LibraryOnDemand library(SNDFILE_SONAME);
        library.resolve("sf_open", functions.open);
        library.resolve("sf_open_fd", functions.openFd);
        library.resolve("sf_strerror", functions.strerror);
        library.resolve("sf_command", functions.command);
        library.resolve("sf_seek", functions.seek);
        library.resolve("sf_readf_short", functions.readfShort);
        library.resolve("sf_readf_float", functions.readfFloat);
        library.resolve("sf_write_short", functions.writeShort);
        library.resolve("sf_close", functions.close);
        library.resolve("sf_write_sync", functions.writeSync);
        return functions;
    }();
    return loaded;
}

} // namespace

extern "C" {

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info) {
    return sndFile().open ? sndFile().open(path, mode, info) : nullptr;
}

SNDFILE* sf_open_fd(int fd, int mode, SF_INFO* info, int closeDescriptor) {
    return sndFile().openFd ? sndFile().openFd(fd, mode, info, closeDescriptor) : nullptr;
}

const char* sf_strerror(SNDFILE* file) {
    return sndFile().strerror ? sndFile().strerror(file) : SNDFILE_SONAME " could not be loaded";
}

int sf_command(SNDFILE* file, int command, void* data, int size) {
    return sndFile().command ? sndFile().command(file, command, data, size) : 0;
}

sf_count_t sf_seek(SNDFILE* file, sf_count_t frames, int whence) {
    return sndFile().seek ? sndFile().seek(file, frames, whence) : -1;
}

sf_count_t sf_readf_short(SNDFILE* file, short* frames, sf_count_t count) {
    return sndFile().readfShort ? sndFile().readfShort(file, frames, count) : 0;
}

sf_count_t sf_readf_float(SNDFILE* file, float* frames, sf_count_t count) {
    return sndFile().readfFloat ? sndFile().readfFloat(file, frames, count) : 0;
}

sf_count_t sf_write_short(SNDFILE* file, const short* samples, sf_count_t count) {
    return sndFile().writeShort ? sndFile().writeShort(file, samples, count) : 0;
}

int sf_close(SNDFILE* file) {
    return sndFile().close ? sndFile().close(file) : 0;
}

void sf_write_sync(SNDFILE* file) {
    if (sndFile().writeSync)
        sndFile().writeSync(file);
}

} // extern "C"
