#pragma once

#include <QList>
#include <QString>
#include <optional>

// The speech automation interface's published numbers, kept as the callers pass them.
enum SpeechVoiceSpeakFlags : int {
    SVSFDefault = 0,
    SVSFlagsAsync = 1,
    SVSFPurgeBeforeSpeak = 2,
    SVSFIsFilename = 4,
    SVSFIsXML = 8,
    SVSFIsNotXML = 16,
};

// Only the members the programs use; every 16-bit mono PCM type and 8 kHz mu-law are supported.
enum SpeechAudioFormatType : int {
    SAFTDefault = -1,
    SAFTNoAssignedFormat = 0,
    SAFT8kHz16BitMono = 6,
    SAFT11kHz16BitMono = 10,
    SAFT16kHz16BitMono = 18,
    SAFT22kHz16BitMono = 22,
    SAFT44kHz16BitMono = 34,
    SAFTCCITT_uLaw_8kHzMono = 49,
};

enum SpeechStreamFileMode : int {
    SSFMOpenForRead = 0,
    SSFMOpenReadWrite = 1,
    SSFMCreate = 2,
    SSFMCreateForWrite = 3,
};

struct SpAudioFormat {
    int Type = SAFT22kHz16BitMono;

    // Sample rate of a supported type, 0 for a type this engine cannot produce.
    static int sampleRate(int type);
    static bool isULaw(int type) { return type == SAFTCCITT_uLaw_8kHzMono; }
};

// A voice or an audio output as the engine lists it.
struct SpObjectToken {
    QString Id;          // voices: espeak-ng's voice identifier; outputs: "Sound:<name>" or "Line:<wave id>"
    QString Description; // voices: the voice's name; outputs: the device's name

    QString GetDescription(int locale = 0) const {
        Q_UNUSED(locale);
        return Description;
    }
    bool operator==(const SpObjectToken&) const = default;
};

// A token list; Item() fails (nullopt) for an index beyond the list.
class SpObjectTokens {
public:
    SpObjectTokens() = default;
    explicit SpObjectTokens(QList<SpObjectToken> items, bool lineOutputs = false)
        : m_items(std::move(items)), m_lineOutputs(lineOutputs) {}

    int Count() const { return int(m_items.size()); }
    // The audio-output list also answers the wave ids of open lines (1000 + line index).
    std::optional<SpObjectToken> Item(int index) const;
    const QList<SpObjectToken>& items() const { return m_items; }

private:
    QList<SpObjectToken> m_items;
    bool m_lineOutputs = false;
};
