#include "SpeechPlayer.h"

#include <algorithm>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>

#include "AudioConvert.h"
#include "LineAudio.h"
#include "SoundDevices.h"

namespace speech {

namespace {

constexpr int BlockMs = 100;
constexpr int LineRate = 8000;

// One log line per operation: control characters in the text are written as escapes.
QString escapedForLog(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

SpeechPlayer::SpeechPlayer() : m_handle(std::make_shared<PlayerHandle>()), m_timer(this) {
    m_handle->player = this;
    m_timer.setInterval(BlockMs);
    connect(&m_timer, &QTimer::timeout, this, &SpeechPlayer::onTick);
}

SpeechPlayer::~SpeechPlayer() {
    {
        std::lock_guard locker(m_handle->lock);
        m_handle->player = nullptr;
    }
    purge();
}

void SpeechPlayer::enqueue(std::shared_ptr<Utterance> utterance) {
    m_queue.push_back(std::move(utterance));
    if (!m_current)
        startNext();
}

void SpeechPlayer::purge() {
    std::deque<std::shared_ptr<Utterance>> waiting;
    waiting.swap(m_queue);
    for (const std::shared_ptr<Utterance>& utterance : waiting)
        utterance->job->cancelled = true;
    if (m_current) {
        stopAudio();
        report(QStringLiteral("SAYEND purged"));
        endCurrent(false);
    }
    // In stream order: the one playing came before those waiting behind it.
    for (const std::shared_ptr<Utterance>& utterance : waiting) {
        emit streamDropped(utterance->streamNumber);
        utterance->finish();
    }
}

void SpeechPlayer::onRendered() {
    if (!m_current)
        startNext();
}

void SpeechPlayer::startNext() {
    while (!m_current && !m_queue.empty() && m_queue.front()->rendered) {
        m_current = m_queue.front();
        m_queue.pop_front();
        if (!m_current->job->ok) {
            // A text the engine could not render is dropped without a sound or an event.
            endCurrent(false);
            continue;
        }
        bool started = false;
        if (m_current->target.kind == OutputTarget::Kind::Line)
            started = startLine();
        else if (m_current->target.nullDevice)
            started = startNull();
        else
            started = startSoundCard();
        if (!started)
            endCurrent(false);
    }
}

bool SpeechPlayer::startNull() {
    startPaced(m_current->target.rate);
    return true;
}

bool SpeechPlayer::startLine() {
    m_port = LineAudioPort::forWaveId(m_current->target.waveId);
    if (!m_port)
        return false;
    startPaced(LineRate);
    onTick(); // the first block goes out at once
    return true;
}

void SpeechPlayer::startPaced(int rate) {
    m_rate = rate;
    m_samples = resample(m_current->job->samples, SpeechEngine::instance().sampleRate(), m_rate);
    m_written = 0;
    report(QStringLiteral("SAY ") + m_current->text);
    m_clock.start();
    m_timer.start();
}

bool SpeechPlayer::startSoundCard() {
    const QAudioDevice device = m_current->target.device;
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(m_current->target.rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format.setSampleRate(device.preferredFormat().sampleRate());
    m_rate = format.sampleRate();
    m_samples = resample(m_current->job->samples, SpeechEngine::instance().sampleRate(), m_rate);
    m_buffer = new QBuffer(this);
    m_buffer->setData(reinterpret_cast<const char*>(m_samples.data()), qsizetype(m_samples.size() * 2));
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    connect(m_sink, &QAudioSink::stateChanged, this, &SpeechPlayer::onSinkState);
    m_sink->start(m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        stopAudio();
        return false;
    }
    return true;
}

void SpeechPlayer::onTick() {
    if (!m_current)
        return;
    const qint64 elapsedMs = m_clock.elapsed();
    if (m_port) {
        // Blocks due by now, so a late tick catches up instead of drifting.
        const size_t blockSamples = size_t(m_rate) * BlockMs / 1000;
        const size_t due = std::min(m_samples.size(), size_t(elapsedMs / BlockMs + 1) * blockSamples);
        if (due > m_written) {
            m_port->writeOutput(m_samples.data() + m_written, int(due - m_written));
            m_written = due;
        }
    }
    const qint64 durationMs = qint64(m_samples.size()) * 1000 / std::max(1, m_rate);
    if (elapsedMs >= durationMs && (!m_port || m_written >= m_samples.size())) {
        stopAudio();
        report(QStringLiteral("SAYEND done"));
        endCurrent(true);
        startNext();
    }
}

void SpeechPlayer::onSinkState() {
    if (!m_sink || !m_current)
        return;
    const QAudio::State state = m_sink->state();
    const bool drained = state == QAudio::IdleState;
    if (!drained && !(state == QAudio::StoppedState && m_sink->error() != QAudio::NoError))
        return;
    stopAudio();
    endCurrent(drained);
    startNext();
}

void SpeechPlayer::stopAudio() {
    m_timer.stop();
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_buffer) {
        m_buffer->deleteLater();
        m_buffer = nullptr;
    }
}

void SpeechPlayer::endCurrent(bool completed) {
    std::shared_ptr<Utterance> ended = std::move(m_current);
    m_current.reset();
    m_port.reset();
    const qint64 position = qint64(m_samples.size()) * 2;
    m_samples.clear();
    m_written = 0;
    if (completed)
        emit streamEnded(ended->streamNumber, position);
    else
        emit streamDropped(ended->streamNumber);
    ended->finish();
}

void SpeechPlayer::report(const QString& event) {
    if (!m_current)
        return;
    if (m_current->target.kind == OutputTarget::Kind::Line) {
        if (m_port)
            m_port->report(event);
    } else if (m_current->target.nullDevice) {
        SoundDevices::logNull(escapedForLog(event));
    }
}

} // namespace speech
