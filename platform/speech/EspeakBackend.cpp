/*
 * Drives espeak-ng's C library: start() brings it up and lists its voices, render() turns one
 * utterance into samples. render() points the file-wide collecting at the caller's buffer, and
 * espeak_Synth then hands chunks to collectSamples until the text is done or stop() asks for an
 * end. start() installs that callback, so it has to run before the first render(), and because
 * collecting is shared, two renders must not overlap.
 */
#include "EspeakBackend.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <sys/stat.h>

namespace speech::espeak {

namespace {

const char* const DefaultVoice = "en";

// What the synthesiser callback fills; espeak-ng calls back on the rendering thread only.
struct Collecting {
    std::vector<int16_t>* samples = nullptr;
    bool (*stop)(void*) = nullptr;
    void* context = nullptr;
};
Collecting collecting;

int collectSamples(short* wav, int count, espeak_EVENT*) {
    // Returning 1 tells espeak-ng to give up the synthesis, 0 to go on.
    if (!collecting.samples)
        return 1;
    if (wav && count > 0)
        collecting.samples->insert(collecting.samples->end(), wav, wav + count);
    return collecting.stop && collecting.stop(collecting.context) ? 1 : 0;
}

} // namespace

std::string dataFolder() {
    // Settles the data path without starting the engine, so espeak_Info can name it before
    // espeak_Initialize.
    espeak_ng_InitializePath(nullptr);
    const char* path = nullptr;
    espeak_Info(&path);
    return path ? path : "";
}

bool locateData() {
    const std::string path = dataFolder();
    struct stat st {};
    // A folder that exists without its phoneme table counts as no data.
    return !path.empty() && ::stat((path + "/phontab").c_str(), &st) == 0;
}

Start start() {
    Start result;
    result.dataFound = locateData();
    // DONT_EXIT: without its data espeak-ng would end the whole process.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    // On failure espeak-ng gives a negative value instead of a rate: sampleRate stays 0 and voices
    // empty.
    if (rate <= 0)
        return result;
    result.sampleRate = rate;
    espeak_SetSynthCallback(collectSamples);
    std::string defaultId;
    if (espeak_SetVoiceByName(DefaultVoice) == EE_OK) {
        const espeak_VOICE* current = espeak_GetCurrentVoice();
        if (current && current->identifier)
            defaultId = current->identifier;
    }
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (int i = 0; list && list[i]; ++i) {
        Voice voice{list[i]->identifier ? list[i]->identifier : "", list[i]->name ? list[i]->name : ""};
        // The default voice goes to the front and the others keep their order: de, en, fr becomes
        // en, de, fr.
        if (voice.id == defaultId)
            result.voices.insert(result.voices.begin(), voice);
        else
            result.voices.push_back(voice);
    }
    return result;
}

bool render(const Utterance& utterance, std::vector<int16_t>& samples, bool (*stop)(void*), void* context) {
    if (espeak_SetVoiceByName(utterance.voiceId.empty() ? DefaultVoice : utterance.voiceId.c_str()) != EE_OK)
        return false;
    espeak_SetParameter(espeakRATE, utterance.wordsPerMinute, 0);
    espeak_SetParameter(espeakVOLUME, utterance.volume, 0);
    unsigned int flags = espeakCHARS_UTF8;
    if (utterance.ssml)
        flags |= espeakSSML;
    collecting = {&samples, stop, context};
    // The size counts the terminating zero, hence the + 1.
    const espeak_ERROR result = espeak_Synth(utterance.text.c_str(), utterance.text.size() + 1, 0,
                                             POS_CHARACTER, 0, flags, nullptr, nullptr);
    collecting = {};
    // A render that was stopped reports false even when espeak-ng itself saw no error; samples
    // then holds what came before the stop.
    return result == EE_OK && !(stop && stop(context));
}

} // namespace speech::espeak
