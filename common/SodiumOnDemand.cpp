// The libsodium calls the protected settings make, defined here so that the library is loaded by the
// first secret sealed or opened rather than at every start: neither program reads one while starting.
// Each call goes to libsodium's own; without the library sodium_init fails, so nothing is sealed or
// opened.
#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "LibraryOnDemand.h"

namespace {

struct Sodium {
    int (*init)() = nullptr;
    void (*memzero)(void*, size_t) = nullptr;
    void (*randomBytes)(void*, size_t) = nullptr;
    int (*seal)(unsigned char*, const unsigned char*, unsigned long long, const unsigned char*,
                const unsigned char*) = nullptr;
    int (*open)(unsigned char*, const unsigned char*, unsigned long long, const unsigned char*,
                const unsigned char*) = nullptr;
};

const Sodium& sodium() {
    static const Sodium loaded = [] {
        Sodium functions;
        const common::LibraryOnDemand library(SODIUM_SONAME);
        library.resolve("sodium_init", functions.init);
        library.resolve("sodium_memzero", functions.memzero);
        library.resolve("randombytes_buf", functions.randomBytes);
        library.resolve("crypto_secretbox_easy", functions.seal);
        library.resolve("crypto_secretbox_open_easy", functions.open);
        return functions;
    }();
    return loaded;
}

} // namespace

extern "C" {

int sodium_init() {
    const Sodium& library = sodium();
    if (!library.init || !library.memzero || !library.randomBytes || !library.seal || !library.open)
        return -1;
    return library.init();
}

// A key is wiped whether or not the library came: without it the key was never filled.
void sodium_memzero(void* const pnt, const size_t len) {
    if (sodium().memzero)
        sodium().memzero(pnt, len);
    else
        ::explicit_bzero(pnt, len);
}

// Called only after sodium_init succeeded: random bytes are never made up here.
void randombytes_buf(void* const buf, const size_t size) {
    if (!sodium().randomBytes)
        std::abort();
    sodium().randomBytes(buf, size);
}

int crypto_secretbox_easy(unsigned char* c, const unsigned char* m, unsigned long long mlen,
                          const unsigned char* n, const unsigned char* k) {
    return sodium().seal ? sodium().seal(c, m, mlen, n, k) : -1;
}

int crypto_secretbox_open_easy(unsigned char* m, const unsigned char* c, unsigned long long clen,
                               const unsigned char* n, const unsigned char* k) {
    return sodium().open ? sodium().open(m, c, clen, n, k) : -1;
}

} // extern "C"
