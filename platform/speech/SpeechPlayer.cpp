/*
 * Plays rendered utterances one at a time, in the order they were queued. An utterance goes to a
 * telephone line port, a null device that only lets its length pass, or a sound card. One timer
 * drives all three: the clock paces line and null output, while the card takes samples as it has
 * room. When an utterance is over, stopAudio comes first, then any report, then endCurrent,
 * because report still needs the current utterance and its port; startNext then looks for the next
 * one.
 */
#include "SpeechPlayer.h"

#include <algorithm>

#include "AudioConvert.h"
#include "LineAudio.h"
#include "SoundDevices.h"

namespace speech {

namespace {

// Both the tick interval and the length of a line block: 100 ms at 8000 Hz is 800 samples.
constexpr int BlockMs = 100;
constexpr int LineRate = 8000;

// One log line per operation: control characters in the text are written as escapes.
QString escapedForLog(const QString& text) {
    QString out;
    out.reserve(text.size());
    // The backslash is escaped too, so a typed \n stays distinct from a line break; other control
    // characters become hex, 0x1b giving \x1B.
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
        // Cleared under the handle's lock before anything is torn down: whoever takes the lock
        // afterwards finds null.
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
    // Emptied before any signal goes out, so speech enqueued by a streamDropped handler is not
    // swept up in this purge.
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
    // An unrendered front holds back those behind it, even rendered ones, which keeps stream
    // order. The loop moves on when an utterance fails to start, as endCurrent clears m_current.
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
    // With no samples the length is 0 ms, so this call already ends the utterance.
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
    const std::shared_ptr<const soundcard::Device>& device = m_current->target.device;
    if (!device)
        return false;
    const int wanted = m_current->target.rate;
    m_rate = device->takes(wanted, 1) ? wanted : device->preferredRate();
    m_card = soundcard::backend()->openOutput(*device, m_rate, 1);
    if (!m_card)
        return false;
    m_samples = resample(m_current->job->samples, SpeechEngine::instance().sampleRate(), m_rate);
    // The first blocks go out at once; the ticks feed the rest and notice the end.
    m_written = size_t(m_card->write(m_samples.data(), qint64(m_samples.size())));
    m_clock.start();
    m_timer.start();
    return true;
}

// The output's free room sets the pace; the utterance ends once the card has played it all.
void SpeechPlayer::tickCard() {
    if (m_written < m_samples.size())
        m_written +=
            size_t(m_card->write(m_samples.data() + m_written, qint64(m_samples.size() - m_written)));
    // Checked before the end test, so a failed card gives streamDropped and not streamEnded.
    if (m_card->failed()) {
        stopAudio();
        endCurrent(false);
        startNext();
        return;
    }
    // A device that never reports its end still ends the utterance a little after its length.
    const bool overdue = m_clock.elapsed() > qint64(m_samples.size()) * 1000 / std::max(1, m_rate) + 3000;
    if (m_written >= m_samples.size() && (m_card->drained() || overdue)) {
        stopAudio();
        endCurrent(true);
        startNext();
    }
}

void SpeechPlayer::onTick() {
    if (!m_current)
        return;
    if (m_card) {
        tickCard();
        return;
    }
    const qint64 elapsedMs = m_clock.elapsed();
    if (m_port) {
        // Blocks due by now, so a late tick catches up instead of drifting.
        const size_t blockSamples = size_t(m_rate) * BlockMs / 1000;
        // At 250 ms, 250 / 100 + 1 = 3 blocks are due, 2400 samples; with 800 written, 1600 go out
        // now. The line thus stays up to a block ahead, and the last block is cut to what is left.
        const size_t due = std::min(m_samples.size(), size_t(elapsedMs / BlockMs + 1) * blockSamples);
        if (due > m_written) {
            m_port->writeOutput(m_samples.data() + m_written, int(due - m_written));
            m_written = due;
        }
    }
    const qint64 durationMs = qint64(m_samples.size()) * 1000 / std::max(1, m_rate);
    // The null device never advances m_written, so time alone ends it; a line must also have been
    // given all its samples.
    if (elapsedMs >= durationMs && (!m_port || m_written >= m_samples.size())) {
        stopAudio();
        report(QStringLiteral("SAYEND done"));
        endCurrent(true);
        startNext();
    }
}

void SpeechPlayer::stopAudio() {
    m_timer.stop();
    m_card.reset();
}

void SpeechPlayer::endCurrent(bool completed) {
    // State is cleared before the signals, so a handler may enqueue or purge; the local pointer
    // keeps the utterance alive until finish().
    std::shared_ptr<Utterance> ended = std::move(m_current);
    m_current.reset();
    m_port.reset();
    // In bytes at the output's rate, two per sample: 8000 samples give 16000. Taken before the
    // samples are cleared.
    const qint64 position = qint64(m_samples.size()) * 2;
    m_samples.clear();
    m_written = 0;
    if (completed)
        emit streamEnded(ended->streamNumber, position);
    else
        emit streamDropped(ended->streamNumber);
    ended->finish();
}

// Sound card speech is not reported.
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
