// The speech engine module: espeak-ng and the audio libraries it brings, mapped only by a program that
// speaks.
#include "EngineModule.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const speech::EngineFunctions* vellumorSpeechEngine() {
    static const speech::EngineFunctions functions{&speech::espeak::locateData, &speech::espeak::start,
                                                   &speech::espeak::render};
    return &functions;
}
