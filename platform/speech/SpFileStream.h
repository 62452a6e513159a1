#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "SpeechTypes.h"

struct sf_private_tag;

// A wave file the voice speaks into: 16-bit PCM or mu-law at the rate of Format.Type.
// Set Format before Open; the file is complete once Close returns.
class SpFileStream {
public:
    SpFileStream() { Format.Type = SAFT8kHz16BitMono; }
    ~SpFileStream();
    SpFileStream(const SpFileStream&) = delete;
    SpFileStream& operator=(const SpFileStream&) = delete;

    SpAudioFormat Format;

    // Only the writing modes (SSFMCreate, SSFMCreateForWrite: create or replace) are supported.
    bool Open(const QString& fileName, int fileMode = SSFMOpenForRead, bool doEvents = false);
    void Close();
    bool isOpen() const { return m_file != nullptr; }
    QString fileName() const { return m_fileName; }

    // Appends mono samples given at fromRate, converted to the file's rate; bytes of the file's data so far.
    bool write(const std::vector<int16_t>& samples, int fromRate);
    qint64 position() const { return m_position; }

private:
    sf_private_tag* m_file = nullptr;
    QString m_fileName;
    int m_rate = 0;
    qint64 m_position = 0;
};
