/*
 * Declares the TtsVoice that hands its work to an SpVoice; instances come from create(), since the
 * constructor is private.
 */
#pragma once

#include <memory>

#include "TtsVoice.h"

// A declaration is enough for the pointer member, as the destructor is defined in the source file.
class SpVoice;

namespace ttsprog {

// The voice over the speech engine.
class EngineVoice final : public TtsVoice {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineVoice)

public:
    // Null when the speech engine is missing.
    static std::unique_ptr<TtsVoice> create();
    ~EngineVoice() override;

    QStringList voiceDescriptions() const override;
    bool setRate(int rate) override;
    bool setVoice(int index) override;
    bool setFormat(int formatType) override;
    bool setAudioOutput(int index) override;
    int speak(const QString& text, int flags) override;
    bool openOutputFile(const QString& path, int formatType) override;
    void closeOutputFile() override;

private:
    explicit EngineVoice(std::unique_ptr<SpVoice> voice);

    // Owned, and never null: create() builds no object without it.
    std::unique_ptr<SpVoice> m_voice;
};

} // namespace ttsprog
