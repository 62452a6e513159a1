#include "WaveSessions.h"

#include <QTimer>

#include "WaveEnds.h"

namespace EzWave::detail {

namespace {
constexpr int BlockSamples = 800; // a tenth of a second at 8 kHz
} // namespace

RecordSession::RecordSession(quint64 id, QString path, std::unique_ptr<WaveWriter> writer, AudioEnd source,
                             RecordRules rules)
    : m_id(id), m_path(std::move(path)), m_writer(std::move(writer)), m_source(std::move(source)),
      m_rules(rules) {}

RecordSession::~RecordSession() = default;

void RecordSession::start() {
    if (m_source.kind == AudioEnd::Card) {
        m_cardIn = soundcard::backend()->openInput(*m_source.card);
        if (!m_cardIn) {
            finish();
            return;
        }
    }
    announce(m_source, QStringLiteral("RECORD ") + m_path);
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &RecordSession::tick);
    m_clock.start();
    m_timer->start(TickMs);
}

void RecordSession::stop() {
    tick(); // what has been said up to now still goes into the file
    finish();
}

void RecordSession::startMonitor(AudioEnd output) {
    stopMonitor();
    if (output.kind != AudioEnd::Card)
        return;
    m_monitor = soundcard::backend()->openOutput(*output.card, 8000, 1);
}

void RecordSession::stopMonitor() {
    m_monitor.reset();
}

// The null device gives a block whenever its tenth of a second has passed; the card and the line when
// they have one: a line's late block is recorded when it comes, its place not filled with silence.
bool RecordSession::takeBlock(int16_t* block) {
    switch (m_source.kind) {
    case AudioEnd::Line:
        if (!m_source.port->inputReady(BlockSamples))
            return false;
        m_source.port->readInput(block, BlockSamples);
        return true;
    case AudioEnd::Null:
        std::fill(block, block + BlockSamples, int16_t(0));
        return true;
    case AudioEnd::Card:
        return m_cardIn->read(block, BlockSamples);
    }
    return false;
}

void RecordSession::tick() {
    if (m_finished)
        return;
    const qint64 due = m_clock.elapsed() / TickMs;
    int16_t block[BlockSamples];
    while (m_blocksDone < due && takeBlock(block)) {
        ++m_blocksDone;
        const int value = levelOf(block, BlockSamples);
        if (m_rules.levelEvents)
            emit level(m_id, value);
        if (m_monitor)
            m_monitor->write(block, BlockSamples);
        if (m_rules.cutSilence && value < m_rules.silenceLevel)
            continue;
        if (!m_writer->write(block, BlockSamples)) {
            const int error = m_writer->error();
            finish();
            emit failed(m_id, error);
            return;
        }
    }
}

void RecordSession::finish() {
    if (m_finished)
        return;
    delete m_timer;
    m_timer = nullptr;
    m_cardIn.reset();
    m_monitor.reset();
    m_writer->close();
    if (m_source.kind == AudioEnd::Line)
        m_source.port->report(QStringLiteral("RECORDEND ") + m_path);
    m_finished = true;
}

} // namespace EzWave::detail
