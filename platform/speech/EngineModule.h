#pragma once

#include "EspeakBackend.h"

namespace speech {

// What the engine module (libspeechengine.so) hands out through its entry "vellumorSpeechEngine".
struct EngineFunctions {
    bool (*locateData)();
    espeak::Start (*start)();
    bool (*render)(const espeak::Utterance& utterance, std::vector<int16_t>& samples, bool (*stop)(void*),
                   void* context);
};

} // namespace speech
