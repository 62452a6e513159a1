/*
 * Writes speech into a wave file through libsndfile. Open() takes encoding and rate from Format
 * and gives libsndfile a descriptor it has checked; write() then appends each text, through a
 * resampler where the rates differ, and moves the position on. Close() ends the file and may be
 * called at any time, as Open() and the destructor do.
 */
#include "SpFileStream.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <sndfile.h>

#include "AudioConvert.h"

SpFileStream::SpFileStream() {
    Format.Type = SAFT8kHz16BitMono;
}

SpFileStream::~SpFileStream() {
    Close();
}

bool SpFileStream::Open(const QString& fileName, int fileMode, bool doEvents) {
    Q_UNUSED(doEvents);
    Close();
    const int rate = SpAudioFormat::sampleRate(Format.Type);
    // The default mode, SSFMOpenForRead, is refused here, so a caller has to name a writing mode.
    if (rate == 0 || fileName.isEmpty() || (fileMode != SSFMCreate && fileMode != SSFMCreateForWrite))
        return false;

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (SpAudioFormat::isULaw(Format.Type) ? SF_FORMAT_ULAW : SF_FORMAT_PCM_16);
    // Only a regular file: a FIFO or a device named as the output could keep the speaker waiting without
    // end, so nothing is opened in a way that can wait, and it is emptied only once it is known to be one.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // SF_TRUE hands the descriptor over: sf_close closes it along with the file.
    m_file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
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
    sf_count_t written = 0;
    const auto put = [this, &written](const int16_t* block, size_t count) {
        // Samples taken before a failure still count, so the position follows what the file holds.
        // A short write returns false, which also stops the resampler.
        const sf_count_t n = sf_write_short(m_file, block, sf_count_t(count));
        written += std::max<sf_count_t>(0, n);
        return n == sf_count_t(count);
    };
    bool ok = true;
    // A rate of 0 or less is taken to be the file's own, and the samples go in unconverted.
    if (fromRate == m_rate || fromRate <= 0) {
        ok = samples.empty() || put(samples.data(), samples.size());
    } else if (!samples.empty()) {
        if (!m_resampler || m_resampler->fromRate() != fromRate || m_resampler->toRate() != m_rate)
            m_resampler = std::make_unique<speech::Resampler>(fromRate, m_rate);
        ok = m_resampler->convert(samples.data(), samples.size(), put);
    }
    sf_write_sync(m_file);
    // One second at 8000 Hz moves the position by 8000 bytes in mu-law and by 16000 in 16-bit PCM.
    const int bytesPerSample = SpAudioFormat::isULaw(Format.Type) ? 1 : 2;
    m_position += qint64(written) * bytesPerSample;
    return ok;
}
