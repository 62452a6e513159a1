// The sound card module: Qt Multimedia's audio devices behind the soundcard interface.
#include <algorithm>
#include <cstring>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QThread>

#include "SoundCard.h"

namespace soundcard {

namespace {

QAudioFormat pcmFormat(int rate, int channels) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

class QtDevice final : public Device {
public:
    explicit QtDevice(QAudioDevice device) : m_device(std::move(device)) {}
    QString description() const override { return m_device.description(); }
    bool takes(int rate, int channels) const override {
        return m_device.isFormatSupported(pcmFormat(rate, channels));
    }
    int preferredRate() const override { return m_device.preferredFormat().sampleRate(); }
    int maximumChannels() const override { return m_device.maximumChannelCount(); }
    const QAudioDevice& device() const { return m_device; }

private:
    QAudioDevice m_device;
};

// Push mode: the caller writes what the sink has room for.
class QtOutput final : public Output {
public:
    QtOutput(std::unique_ptr<QAudioSink> sink, QIODevice* io, int frameBytes)
        : m_sink(std::move(sink)), m_io(io), m_frameBytes(frameBytes) {}
    // A sink that ran dry asks the server to drain it and takes the answer itself, once everything
    // played. An answer arriving after the sink is freed is a use after free: so a sink is closed only
    // once it has taken its answer (no longer active), or still holds sound the server has not played.
    ~QtOutput() override {
        QDeadlineTimer deadline(2000);
        while (m_sink->state() == QAudio::ActiveState && bufferedFrames() == 0 && !deadline.hasExpired())
            QThread::msleep(10);
        m_sink->stop();
    }

    qint64 write(const int16_t* samples, qint64 frames) override {
        const qint64 take = std::min(m_sink->bytesFree() / m_frameBytes, frames);
        if (take <= 0)
            return 0;
        const qint64 written = m_io->write(reinterpret_cast<const char*>(samples), take * m_frameBytes);
        return written > 0 ? written / m_frameBytes : 0;
    }
    qint64 bufferedFrames() const override {
        return std::max<qint64>(0, (m_sink->bufferSize() - m_sink->bytesFree()) / m_frameBytes);
    }
    // Done when the server says so: it answers the drain once the last sound has played.
    bool drained() const override { return m_sink->state() != QAudio::ActiveState; }
    bool failed() const override {
        return m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError;
    }
    void suspend() override { m_sink->suspend(); }
    void resume() override { m_sink->resume(); }

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io;
    int m_frameBytes;
};

class QtInput final : public Input {
public:
    QtInput(std::unique_ptr<QAudioSource> source, QIODevice* io) : m_source(std::move(source)), m_io(io) {}
    ~QtInput() override { m_source->stop(); }

    bool read(int16_t* samples, int n) override {
        m_pending += m_io->readAll();
        const qsizetype bytes = qsizetype(n) * 2;
        if (m_pending.size() < bytes)
            return false;
        std::memcpy(samples, m_pending.constData(), std::size_t(bytes));
        m_pending.remove(0, bytes);
        return true;
    }

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io;
    QByteArray m_pending;
};

class QtBackend final : public Backend {
public:
    std::vector<std::shared_ptr<const Device>> outputs() override {
        QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
        const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
        const auto it = std::find(devices.begin(), devices.end(), preferred);
        if (it != devices.end() && it != devices.begin())
            std::rotate(devices.begin(), it, it + 1);
        std::vector<std::shared_ptr<const Device>> list;
        for (const QAudioDevice& device : std::as_const(devices))
            list.push_back(std::make_shared<QtDevice>(device));
        return list;
    }

    std::shared_ptr<const Device> defaultInput() override {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        return device.isNull() ? nullptr : std::make_shared<QtDevice>(device);
    }

    std::unique_ptr<Output> openOutput(const Device& device, int rate, int channels) override {
        const QAudioFormat format = pcmFormat(rate, channels);
        const QAudioDevice& qt = static_cast<const QtDevice&>(device).device();
        if (qt.isNull() || !qt.isFormatSupported(format))
            return nullptr;
        const int frameBytes = 2 * channels;
        auto sink = std::make_unique<QAudioSink>(qt, format);
        // Four tenths of buffer ride out the 100 ms feeding ticks.
        sink->setBufferSize(qsizetype(rate) * frameBytes * 4 / 10);
        QIODevice* io = sink->start();
        if (!io)
            return nullptr;
        return std::make_unique<QtOutput>(std::move(sink), io, frameBytes);
    }

    std::unique_ptr<Input> openInput(const Device& device) override {
        const QAudioFormat format = pcmFormat(8000, 1);
        const QAudioDevice& qt = static_cast<const QtDevice&>(device).device();
        if (qt.isNull() || !qt.isFormatSupported(format))
            return nullptr;
        auto source = std::make_unique<QAudioSource>(qt, format);
        QIODevice* io = source->start();
        if (!io)
            return nullptr;
        return std::make_unique<QtInput>(std::move(source), io);
    }
};

} // namespace

} // namespace soundcard

extern "C" Q_DECL_EXPORT soundcard::Backend* vellumorSoundCard() {
    static soundcard::QtBackend backend;
    return &backend;
}
