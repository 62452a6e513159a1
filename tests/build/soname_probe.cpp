// A library for the build's soname test; it only has to exist.
extern "C" int sonameProbe() {
    return 1;
}
