#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "SpeechTypes.h"

struct sf_private_tag;
namespace speech {
class Resampler;
}

// A wave file the voice speaks into: 16-bit PCM or mu-law at the rate of Format.Type.
// Set Format before Open; the file is complete once Close returns.
class SpFileStream {
public:
    SpFileStream();
    ~SpFileStream();
    SpFileStream(const SpFileStream&) = delete;
    SpFileStream& operator=(const SpFileStream&) = delete;

    SpAudioFormat Format;

    // Only the writing modes (SSFMCreate, SSFMCreateForWrite: create or replace) are supported.
    bool Open(const QString& fileName, int fileMode = SSFMOpenForRead, bool doEvents = false);
    void Close();
    bool isOpen() const { return m_file != nullptr; }
    QString fileName() const { return m_fileName; }

    // Appends mono samples given at fromRate, converted to the file's rate a block at a time.
    bool write(const std::vector<int16_t>& samples, int fromRate);
    // Bytes of the file's data so far.
    qint64 position() const { return m_position; }

private:
    sf_private_tag* m_file = nullptr;
    QString m_fileName;
    int m_rate = 0;
    qint64 m_position = 0;
    // Kept from one text to the next while the rates stay.
    std::unique_ptr<speech::Resampler> m_resampler;
};
