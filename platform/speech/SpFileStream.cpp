#include "SpFileStream.h"

#include <QFile>

#include <sndfile.h>

#include "AudioConvert.h"

SpFileStream::~SpFileStream() {
    Close();
}

bool SpFileStream::Open(const QString& fileName, int fileMode, bool doEvents) {
    Q_UNUSED(doEvents);
    Close();
    const int rate = SpAudioFormat::sampleRate(Format.Type);
    if (rate == 0 || fileName.isEmpty() || (fileMode != SSFMCreate && fileMode != SSFMCreateForWrite))
        return false;

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (SpAudioFormat::isULaw(Format.Type) ? SF_FORMAT_ULAW : SF_FORMAT_PCM_16);
    m_file = sf_open(QFile::encodeName(fileName).constData(), SFM_WRITE, &info);
    if (!m_file)
        return false;
    m_fileName = fileName;
    m_rate = rate;
    m_position = 0;
    return true;
}

void SpFileStream::Close() {
    if (!m_file)
        return;
    sf_close(m_file);
    m_file = nullptr;
}

bool SpFileStream::write(const std::vector<int16_t>& samples, int fromRate) {
    if (!m_file)
        return false;
    const std::vector<int16_t> converted = speech::resample(samples, fromRate, m_rate);
    if (converted.empty())
        return samples.empty();
    const sf_count_t written = sf_write_short(m_file, converted.data(), sf_count_t(converted.size()));
    sf_write_sync(m_file);
    const int bytesPerSample = SpAudioFormat::isULaw(Format.Type) ? 1 : 2;
    m_position += qint64(written) * bytesPerSample;
    return written == sf_count_t(converted.size());
}
