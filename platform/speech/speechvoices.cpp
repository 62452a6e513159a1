// Lists the speech engine's voices for a program that keeps espeak-ng out of its memory until it
// speaks: "data 1" (or "data 0") as soon as espeak-ng's data is found (or not), "path <folder>" (where
// espeak-ng takes its data from), then "rate <sample rate>" (0: the engine did not start) and one
// "voice <id>\t<name>" line per voice, in order.
#include <cstdio>

#include "EspeakBackend.h"

int main() {
    std::printf("data %d\n", speech::espeak::locateData() ? 1 : 0);
    std::fflush(stdout);
    std::printf("path %s\n", speech::espeak::dataFolder().c_str());
    const speech::espeak::Start start = speech::espeak::start();
    std::printf("rate %d\n", start.sampleRate);
    for (const speech::espeak::Voice& voice : start.voices)
        std::printf("voice %s\t%s\n", voice.id.c_str(), voice.name.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
