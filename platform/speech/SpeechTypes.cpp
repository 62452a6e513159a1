#include "SpeechTypes.h"

#include "LineAudio.h"

namespace {
// Wave ids the line control hands out for a line's audio: 1000 + line index.
constexpr int FirstLineWaveId = 1000;
} // namespace

int SpAudioFormat::sampleRate(int type) {
    if (type == SAFTCCITT_uLaw_8kHzMono)
        return 8000;
    // Types 4..39 come in groups of four per rate (8-bit mono, 8-bit stereo, 16-bit mono, 16-bit stereo).
    if (type < 4 || type > 39 || (type - 4) % 4 != 2)
        return 0;
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    return rates[(type - 4) / 4];
}

std::optional<SpObjectToken> SpObjectTokens::Item(int index) const {
    if (index >= 0 && index < m_items.size())
        return m_items.at(index);
    if (m_lineOutputs && index >= FirstLineWaveId && LineAudioPort::forWaveId(index))
        return SpObjectToken{QStringLiteral("Line:") + QString::number(index),
                             QStringLiteral("Line ") + QString::number(index - FirstLineWaveId)};
    return std::nullopt;
}
