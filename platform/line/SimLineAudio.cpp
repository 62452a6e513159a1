/*
 * Plays a caller's recorded words into a line at the speed of real time and keeps what the line
 * plays in a wave file. loadWave turns a file into samples, setInput starts them against a clock,
 * and readInput hands them out block by block, with silence where there is nothing to say.
 * writeOutput appends to the kept file, which restartOutput removes. One mutex guards the input,
 * its cursor and clock, the writing of the file and the event sink, since these are used from
 * different threads.
 */
#include "SimLineAudio.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sndfile.h>
#include <samplerate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMetaObject>
#include <QScopeGuard>

namespace EzTapi {

namespace {

// A reader that falls further behind than this loses what was said meanwhile, as on a real line.
constexpr qint64 MaxLagSamples = SimLineAudio::SampleRate;

// The file opened for reading, or -1 with the reason. Only a regular file: a FIFO or a device could
// keep the thread that handles the caller's commands waiting without end, so nothing is opened in a
// way that can wait.
int openRegularFile(const QString& path, QString* error) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
    // gets to turn it down. O_NOCTTY keeps a terminal from becoming the controlling one of the
    // process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // The type is asked of the open descriptor, not of the path, so it holds for the very file
    // that is read, even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return -1;
    }
    return fd;
}

} // namespace

SimLineAudio::SimLineAudio(QString outPath) : m_outPath(std::move(outPath)) {}

void SimLineAudio::readInput(int16_t* samples, int n) {
    if (n <= 0)
        return;
    // Silence first: a block the input covers in part or not at all is still filled to its end.
    std::fill(samples, samples + n, int16_t{0});
    QMutexLocker locker(&m_lock);
    if (m_input.empty() || !m_inputClock.isValid())
        return;
    // The position the clock has reached: 20 ms after setInput, 20'000'000 ns * 8000 /
    // 1'000'000'000 = sample 160.
    const qint64 now = m_inputClock.nsecsElapsed() * SampleRate / 1'000'000'000;
    // With the cursor at 0 after 5 s, now is 40000 and the cursor jumps to 32000: four seconds are
    // lost, the last one is still heard.
    m_cursor = std::max(m_cursor, now - MaxLagSamples);
    const qint64 size = static_cast<qint64>(m_input.size());
    if (m_cursor < size) {
        const qint64 count = std::min<qint64>(n, size - m_cursor);
        std::copy_n(m_input.begin() + m_cursor, count, samples);
    }
    m_cursor += n;
}

void SimLineAudio::writeOutput(const int16_t* samples, int n) {
    if (n <= 0)
        return;
    QMutexLocker locker(&m_lock);
    // Opened per block so the header is complete after every write and the caller may delete the file.
    const QByteArray path = QFile::encodeName(m_outPath);
    SF_INFO info{};
    SNDFILE* file = nullptr;
    // A file that exists but cannot be opened as sound leaves file null, and the open for writing
    // below replaces it, as it does one of another rate or channel count.
    if (QFile::exists(m_outPath)) {
        file = sf_open(path.constData(), SFM_RDWR, &info);
        if (file && (info.samplerate != SampleRate || info.channels != 1)) {
            sf_close(file);
            file = nullptr;
            QFile::remove(m_outPath);
        }
    }
    if (!file) {
        info = SF_INFO{};
        info.samplerate = SampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file = sf_open(path.constData(), SFM_WRITE, &info);
        if (!file)
            return;
    }
    // Each block goes behind those of earlier calls; in a new file the end is the start.
    sf_seek(file, 0, SEEK_END);
    sf_write_short(file, samples, n);
    sf_close(file);
}

void SimLineAudio::report(const QString& event) {
    QMutexLocker locker(&m_lock);
    if (!m_context || !m_sink)
        return;
    // Queued, so the sink never runs under the lock. The copy of it keeps an event already on its
    // way independent of a later setReporter.
    QMetaObject::invokeMethod(
        m_context, [sink = m_sink, event] { sink(event); }, Qt::QueuedConnection);
}

void SimLineAudio::setInput(std::vector<int16_t> samples) {
    QMutexLocker locker(&m_lock);
    m_input = std::move(samples);
    m_cursor = 0;
    // Clock and cursor start together, so new input begins at its first sample however long the
    // line was silent before.
    m_inputClock.start();
}

void SimLineAudio::clearInput() {
    QMutexLocker locker(&m_lock);
    m_input.clear();
    m_cursor = 0;
    m_inputClock.invalidate();
}

void SimLineAudio::restartOutput() {
    QMutexLocker locker(&m_lock);
    QFile::remove(m_outPath);
}

void SimLineAudio::setReporter(QObject* context, std::function<void(const QString&)> sink) {
    QMutexLocker locker(&m_lock);
    // Only a plain pointer is kept, so the context has to be detached here before it is destroyed.
    m_context = context;
    m_sink = context ? std::move(sink) : nullptr;
}

std::vector<int16_t> SimLineAudio::loadWave(const QString& path, QString* error) {
    QString reason;
    const int fd = openRegularFile(path, &reason);
    if (fd < 0) {
        if (error)
            *error = reason;
        return {};
    }
    // libsndfile leaves the descriptor to us, whatever the outcome.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        // A failed open leaves no handle to ask, so the library is asked for its last general
        // error.
        if (error)
            *error = QString::fromUtf8(sf_strerror(nullptr));
        return {};
    }
    if (info.samplerate == SampleRate && info.channels == 1) {
        // Already the line's format: taken sample for sample.
        std::vector<int16_t> samples(static_cast<size_t>(info.frames));
        const sf_count_t read = sf_readf_short(file, samples.data(), info.frames);
        sf_close(file);
        // Cuts the buffer to what was read when the file holds fewer frames than its header says;
        // a negative count becomes an empty result.
        samples.resize(static_cast<size_t>(std::max<sf_count_t>(read, 0)));
        if (samples.empty() && error)
            *error = QStringLiteral("the file holds no sound");
        return samples;
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);

    // Mono: the mean of the channels.
    std::vector<float> mono(static_cast<size_t>(std::max<sf_count_t>(read, 0)));
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        mono[i] = sum / static_cast<float>(info.channels);
    }

    if (info.samplerate != SampleRate && !mono.empty()) {
        const double ratio = double(SampleRate) / info.samplerate;
        // One second at 44100 Hz becomes about 8000 samples; rounding up and 16 spare places leave
        // the converter room for its output.
        std::vector<float> resampled(static_cast<size_t>(std::ceil(mono.size() * ratio)) + 16);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(mono.size());
        data.data_out = resampled.data();
        data.output_frames = static_cast<long>(resampled.size());
        data.src_ratio = ratio;
        if (const int rc = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); rc != 0) {
            if (error)
                *error = QString::fromUtf8(src_strerror(rc));
            return {};
        }
        resampled.resize(static_cast<size_t>(data.output_frames_gen));
        mono = std::move(resampled);
    }

    std::vector<int16_t> samples(mono.size());
    std::transform(mono.begin(), mono.end(), samples.begin(), [](float v) {
        // Resampling can overshoot full scale, and unclamped values would not fit 16 bits: 1.2 is
        // held to 1.0 and gives 32767, 0.5 gives 16384.
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    });
    if (samples.empty() && error)
        *error = QStringLiteral("the file holds no sound");
    return samples;
}

} // namespace EzTapi
