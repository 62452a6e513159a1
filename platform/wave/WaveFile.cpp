/*
 * Reads, decodes and writes wave files and converts audio for the line. readWaveHeader walks the
 * RIFF chunks by itself; decodeWave uses it only to turn TrueSpeech away and leaves the decoding
 * to libsndfile. The decoded samples are held in one PcmAudio, which toLineAudio mixes down and
 * resamples. WaveWriter goes the other way: open chooses the codec and creates the file, write
 * adds samples, and close, also called by open and the destructor, finishes it.
 */
#include "WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <samplerate.h>
#include <sndfile.h>

#include <QFile>
#include <QtEndian>

namespace EzWave::detail {

namespace {

constexpr quint16 TagPcm = 1;
constexpr quint16 TagImaAdpcm = 0x11;
constexpr quint16 TagMuLaw = 7;
constexpr quint16 TagTrueSpeech = 0x22;
constexpr quint16 TagGsm610 = 0x31;

// RIFF numbers are little-endian on every platform: the bytes 40 1F 00 00 give 8000.
quint32 le32(const char* p) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(p));
}

} // namespace

std::optional<WaveHeader> readWaveHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 fileSize = file.size();
    char riff[12];
    if (file.read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;

    WaveHeader header;
    bool haveFormat = false;
    bool haveData = false;
    char chunk[8];
    // Chunks may come in any order and unknown ones are skipped. The walk stops once fmt and data
    // are both found, so a fact chunk behind them is not read.
    while (!(haveData && haveFormat) && file.read(chunk, 8) == 8) {
        // Kept in 64 bits, so a size near 4 GB neither turns negative nor overflows when added to
        // the position.
        const qint64 size = le32(chunk + 4);
        const qint64 start = file.pos();
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return std::nullopt;
            // A plain PCM header stops before cbSize; the record's missing bytes stay zero.
            QByteArray bytes = file.read(std::min<qint64>(size, mdlWaveFormats::WaveFormatRecordSize));
            bytes.resize(mdlWaveFormats::WaveFormatRecordSize, '\0');
            header.format = *mdlWaveFormats::parse(bytes);
            haveFormat = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
            char count[4];
            if (file.read(count, 4) == 4)
                header.factSamples = le32(count);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A header not yet finished (a recording in progress) may give a size beyond the file.
            header.dataBytes = std::clamp<qint64>(size, 0, fileSize - start);
            haveData = true;
        }
        // Counted from the chunk's start, since the branches read different amounts. RIFF pads
        // chunks to an even length: one of 5 bytes takes up 6.
        if (!file.seek(start + size + (size & 1)))
            break;
    }
    // Only the format is required; without a data chunk dataBytes stays 0.
    if (!haveFormat)
        return std::nullopt;
    return header;
}

qint32 lengthSeconds(const WaveHeader& header) {
    const auto& f = header.format;
    // In compressed formats the byte rate is only an average, so the fact chunk's count is
    // preferred: 80000 samples at 8000 are 10 seconds. PCM goes by its bytes: 160000 at 16000 per
    // second are also 10.
    if (f.wFormatTag != TagPcm && header.factSamples >= 0 && f.nSamplesPerSec > 0)
        return qint32(header.factSamples / f.nSamplesPerSec);
    if (f.nAvgBytesPerSec == 0)
        return 0;
    return qint32(header.dataBytes / f.nAvgBytesPerSec);
}

DecodeError decodeWave(const QString& path, PcmAudio& audio) {
    if (!QFile::exists(path))
        return DecodeError::NotFound;
    const auto header = readWaveHeader(path);
    // Only a header that names TrueSpeech is refused here. A file whose header could not be read
    // still goes to libsndfile, which may know its format.
    if (header && header->format.wFormatTag == TagTrueSpeech)
        return DecodeError::Unsupported;

    // Zeroed because libsndfile expects the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return DecodeError::Unsupported;
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        return DecodeError::Unsupported;
    }
    audio.rate = info.samplerate;
    audio.channels = info.channels;
    audio.samples.clear();
    // Room for 4096 frames, not samples: a stereo file needs 8192 entries.
    std::vector<int16_t> chunk(4096 * std::size_t(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file, chunk.data(), 4096);
        if (frames <= 0)
            break;
        // The last read is usually short, so only the frames just read are copied and not what an
        // earlier read left in the chunk.
        audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + frames * info.channels);
    }
    sf_close(file);
    return DecodeError::None;
}

std::vector<int16_t> toLineAudio(const PcmAudio& audio) {
    const qint64 frames = audio.frames();
    std::vector<float> mono(std::size_t(frames), 0.0f);
    // Channels are averaged, not just added, so the mix stays within full scale: 16384 on the left
    // and 0 on the right give 8192, which is 0.25 as a float.
    for (qint64 i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < audio.channels; ++c)
            sum += audio.samples[std::size_t(i * audio.channels + c)];
        mono[std::size_t(i)] = sum / float(audio.channels) / 32768.0f;
    }
    if (audio.rate != 8000 && frames > 0) {
        const double ratio = 8000.0 / audio.rate;
        // One second at 44100 needs about 8000 frames; the 16 extra leave room for rounding, and
        // the resize below cuts the buffer to the frames really made.
        std::vector<float> out(std::size_t(double(frames) * ratio) + 16);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = long(frames);
        data.data_out = out.data();
        data.output_frames = long(out.size());
        data.src_ratio = ratio;
        if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) == 0) {
            out.resize(std::size_t(data.output_frames_gen));
            mono.swap(out);
        }
    }
    std::vector<int16_t> line(mono.size());
    // Resampling can overshoot full scale, and 1.0 itself becomes 32768, one more than 16 bits
    // hold, so values are limited before the cast.
    for (std::size_t i = 0; i < mono.size(); ++i)
        line[i] = int16_t(std::lround(std::clamp(mono[i] * 32768.0f, -32768.0f, 32767.0f)));
    return line;
}

int levelOf(const int16_t* samples, int n) {
    int peak = 0;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    // Silence has no logarithm, so it is answered before the decibels are worked out.
    if (peak == 0)
        return 0;
    const double dbfs = 20.0 * std::log10(peak / 32768.0);
    // Maps -60..0 dBFS to 0..100: a peak of 32768 gives 100, one of 3277 is about -20 dBFS and
    // gives 67, and one of 32 falls just below -60 and gives 0.
    return std::clamp(int(std::lround((dbfs + 60.0) * 100.0 / 60.0)), 0, 100);
}

WaveWriter::~WaveWriter() {
    close();
}

WaveWriter::OpenResult WaveWriter::open(const QString& path, const mdlWaveFormats::WaveFormatRecord& format) {
    close();
    m_substituted = false;
    int codec = 0;
    // The format is settled before the file is touched, so an unsupported one leaves an existing
    // file of that name as it was.
    switch (format.wFormatTag) {
    case TagPcm:
        if (format.wBitsPerSample != 16)
            return OpenResult::Unsupported;
        codec = SF_FORMAT_PCM_16;
        break;
    case TagMuLaw:
        codec = SF_FORMAT_ULAW;
        break;
    case TagGsm610:
        codec = SF_FORMAT_GSM610;
        break;
    case TagImaAdpcm:
        codec = SF_FORMAT_IMA_ADPCM;
        break;
    case TagTrueSpeech:
        codec = SF_FORMAT_GSM610;
        // Set before the rate and channel checks, so it says something about a recording only
        // after Ok.
        m_substituted = true;
        break;
    default:
        return OpenResult::Unsupported;
    }
    // Everything recorded here is the line's 8 kHz mono; other rates would need a converter nobody asks for.
    if (format.nSamplesPerSec != 8000 || format.nChannels != 1)
        return OpenResult::Unsupported;

    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | codec;
    m_error = 0;
    const QByteArray native = QFile::encodeName(path);
    // Asked before the open below creates the file; afterwards the answer would be yes in either
    // case.
    const bool existed = QFile::exists(path);
    // A link in the recording's place is not followed: what it leads to is none of the program's.
    m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = errno;
        return isNoRoom(m_error) ? OpenResult::NoRoom : OpenResult::CannotCreate;
    }
    errno = 0;
    // SF_FALSE leaves the descriptor with this class: sf_close does not close it, so it is closed
    // separately here on failure and in close().
    m_file = sf_open_fd(m_fd, SFM_WRITE, &info, SF_FALSE);
    if (!m_file) {
        m_error = errno;
        ::close(std::exchange(m_fd, -1));
        // Made but left without even its header (a full disk): an empty file is no recording.
        if (!existed)
            ::unlink(native.constData());
        return isNoRoom(m_error) ? OpenResult::NoRoom : OpenResult::CannotCreate;
    }
    // The header follows every write, so a file cut short by a crash still says how much it holds.
    sf_command(m_file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return OpenResult::Ok;
}

bool WaveWriter::write(const int16_t* samples, int n) {
    if (!m_file)
        return false;
    // Cleared first, so that an error left by some earlier call is not reported as the reason for
    // this one.
    errno = 0;
    if (sf_write_short(m_file, samples, n) == n)
        return true;
    m_error = errno;
    return false;
}

void WaveWriter::close() {
    // libsndfile goes first, as it may still write through the descriptor while finishing the
    // file. Both members are reset, so a second close does nothing.
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

bool WaveWriter::isNoRoom(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace EzWave::detail
