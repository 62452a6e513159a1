/*
 * Carries out the form's voice operations on an SpVoice. Indexes are turned into engine tokens at
 * each call, and a stream's end or loss is passed on as one signal. A wave file becomes the output
 * only once it is open, and is closed before the voice lets go of it.
 */
#include "EngineVoice.h"

#include "SpFileStream.h"
#include "SpVoice.h"
#include "VoiceRouting.h"

namespace ttsprog {

std::unique_ptr<TtsVoice> EngineVoice::create() {
    std::unique_ptr<SpVoice> voice = SpVoice::create();
    if (!voice)
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<TtsVoice>(new EngineVoice(std::move(voice)));
}

EngineVoice::EngineVoice(std::unique_ptr<SpVoice> voice) : m_voice(std::move(voice)) {
    // A stream cut off, or one that could not be played, ends as well: each one is answered.
    connect(m_voice.get(), &SpVoice::EndStream, this, &TtsVoice::streamEnded);
    connect(m_voice.get(), &SpVoice::streamDropped, this, &TtsVoice::streamEnded);
}

// Defined here because the header only declares SpVoice, and deleting it needs the full type.
EngineVoice::~EngineVoice() = default;

QStringList EngineVoice::voiceDescriptions() const {
    QStringList descriptions;
    const SpObjectTokens voices = m_voice->GetVoices(QString(), QString());
    for (const SpObjectToken& voice : voices.items())
        descriptions.append(voice.GetDescription(0));
    return descriptions;
}

bool EngineVoice::setRate(int rate) {
    return m_voice->setRate(rate);
}

bool EngineVoice::setVoice(int index) {
    // Asks with the same empty filters as voiceDescriptions(), so an index means the same position
    // in both.
    const std::optional<SpObjectToken> voice = m_voice->GetVoices(QString(), QString()).Item(index);
    return voice && m_voice->setVoice(*voice);
}

bool EngineVoice::setFormat(int formatType) {
    return !speech::fixFormat(*m_voice, formatType);
}

bool EngineVoice::setAudioOutput(int index) {
    const std::optional<SpObjectToken> output = m_voice->GetAudioOutputs(QString(), QString()).Item(index);
    return output && m_voice->setAudioOutput(*output);
}

int EngineVoice::speak(const QString& text, int flags) {
    return m_voice->Speak(text, flags);
}

bool EngineVoice::openOutputFile(const QString& path, int formatType) {
    auto stream = std::make_shared<SpFileStream>();
    stream->Format.Type = formatType;
    // On failure the voice has not been touched and keeps its output.
    if (!stream->Open(path, SSFMCreateForWrite, false))
        return false;
    m_voice->setAudioOutputStream(std::move(stream));
    return true;
}

void EngineVoice::closeOutputFile() {
    // With no file open, only the reset below takes place.
    if (const std::shared_ptr<SpFileStream> stream = m_voice->AudioOutputStream())
        stream->Close();
    m_voice->setAudioOutputStream(nullptr);
}

} // namespace ttsprog
