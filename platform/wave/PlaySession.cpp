#include "WaveSessions.h"

#include <QTimer>

#include "WaveEnds.h"

namespace EzWave::detail {

PlaySession::PlaySession(quint64 id, QString path, PcmAudio audio, AudioEnd end)
    : m_id(id), m_path(std::move(path)), m_audio(std::move(audio)), m_end(std::move(end)),
      m_total(m_audio.frames()) {}

void PlaySession::start() {
    if (m_end.kind == AudioEnd::Card) {
        m_card = soundcard::backend()->openOutput(*m_end.card, m_audio.rate, m_audio.channels);
        if (!m_card) {
            finish(true);
            return;
        }
    }
    announce(m_end, QStringLiteral("PLAY ") + m_path);
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PlaySession::tick);
    m_clock.start();
    m_timer->start(TickMs);
    tick();
}

void PlaySession::stop() {
    finish(true);
}

void PlaySession::tick() {
    if (m_finished)
        return;
    const qint64 seekTo = m_seekTo.exchange(-1);
    if (seekTo >= 0) {
        m_position = seekTo;
        m_written = seekTo;
    }
    if (m_end.kind == AudioEnd::Card)
        tickCard();
    else
        tickClock();
}

// Line and null device: the clock sets the pace, so a late tick catches up instead of drifting.
void PlaySession::tickClock() {
    const qint64 due = m_clock.elapsed() / TickMs + 1;
    if (m_paused) {
        m_blocksDone = due;
        return;
    }
    const qint64 block = std::max(1, m_audio.rate / 10);
    while (m_blocksDone < due) {
        const qint64 position = m_position;
        if (position >= m_total) {
            // The last block has had its tenth of a second.
            finish(false);
            return;
        }
        const qint64 frames = std::min(block, m_total - position);
        if (m_end.kind == AudioEnd::Line)
            m_end.port->writeOutput(m_audio.samples.data() + position, int(frames));
        m_position = position + frames;
        ++m_blocksDone;
    }
}

// Sound card: the output's free room sets the pace; the position is what it has really played.
void PlaySession::tickCard() {
    if (m_paused != m_suspended) {
        m_suspended = m_paused;
        if (m_suspended)
            m_card->suspend();
        else
            m_card->resume();
    }
    if (m_suspended)
        return;
    if (m_written < m_total)
        m_written +=
            m_card->write(m_audio.samples.data() + m_written * m_audio.channels, m_total - m_written);
    m_position = std::max<qint64>(0, m_written - m_card->bufferedFrames());
    // A device that never reports its end still ends the play a little after the file's length.
    const bool overdue = m_clock.elapsed() > m_total * 1000 / std::max(1, m_audio.rate) + 3000;
    if (m_written >= m_total && (m_card->drained() || overdue)) {
        m_position = m_total;
        finish(false);
    }
}

void PlaySession::finish(bool stopped) {
    if (m_finished)
        return;
    delete m_timer;
    m_timer = nullptr;
    m_card.reset();
    announce(m_end, QStringLiteral("PLAYEND ") + m_path + (stopped ? u" stopped" : u" done"));
    m_finished = true;
    emit ended(m_id);
}

} // namespace EzWave::detail
