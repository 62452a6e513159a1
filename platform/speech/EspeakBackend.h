#pragma once

#include <cstdint>
#include <string>
#include <vector>

// espeak-ng itself, behind the speech engine: in the engine module (libspeechengine.so), loaded by the
// first speech, and in the speechvoices program, which lists the voices for a program that has not
// loaded the module. Call from one thread only.
namespace speech::espeak {

struct Voice {
    std::string id;   // espeak-ng's voice identifier
    std::string name; // its name, the voice's description
};

struct Start {
    bool dataFound = false;    // espeak-ng's data is where espeak-ng looks for it
    int sampleRate = 0;        // 0: the engine did not start
    std::vector<Voice> voices; // "en" first, then the order of espeak_ListVoices(NULL)
};

// The folder espeak-ng takes its data from (which need not exist).
std::string dataFolder();
// Whether espeak-ng's data is there; known before the engine starts.
bool locateData();
// Starts the engine and lists its voices.
Start start();

// One utterance into samples (mono 16-bit at the start's rate); stop() polled between chunks ends it.
struct Utterance {
    std::string text;    // UTF-8
    std::string voiceId; // empty: "en"
    int wordsPerMinute = 175;
    int volume = 100;
    bool ssml = false;
};
bool render(const Utterance& utterance, std::vector<int16_t>& samples, bool (*stop)(void* context),
            void* context);

} // namespace speech::espeak
