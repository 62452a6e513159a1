/*
 * Runs one recording at a time: startRecording opens the file, hands it to a RecordSession and
 * moves that to its own thread, while this object keeps the session, the thread and a running id.
 * Calls into the running session are posted to its thread and waited for. Its signals come back
 * queued and carry the id, so late ones can be told apart. endRecordThread takes session and
 * thread down, both on a stop and before a new start.
 */
#include "Wave.h"

#include <cstring>

#include <QThread>

#include "AppPaths.h"
#include "Journal.h"
#include "WaveEnds.h"
#include "WaveSessions.h"

namespace EzWave {

using namespace detail;

qint32 Wave::StartRecord(qint32 deviceId, const QString& file,
                         const mdlWaveFormats::WaveFormatRecord& /*deviceFormat*/,
                         const mdlWaveFormats::WaveFormatRecord& fileFormat, qint32 /*bufferSize*/,
                         bool /*flag*/) {
    // The device side is always the line's (or the card's) 8 kHz mono 16-bit; the file format is the choice.
    return startRecording(deviceId, file, fileFormat);
}

qint32 Wave::RecordToFile(qint32 device, const QString& file,
                          const mdlWaveFormats::WaveFormatRecord& format) {
    return startRecording(device, file, format);
}

qint32 Wave::startRecording(qint32 device, const QString& file,
                            const mdlWaveFormats::WaveFormatRecord& format) {
    AudioEnd source;
    if (const qint32 result = resolveInput(device, source); result != WaveOk)
        return result;
    if (IsRecording())
        return WaveBusy;
    // A session that ended on a write error no longer counts as recording but still has its
    // thread; both are cleared here before new ones replace them.
    endRecordThread();

    const QString path = common::mapPath(file);
    auto writer = std::make_unique<WaveWriter>();
    switch (writer->open(path, format)) {
    case WaveWriter::OpenResult::Unsupported:
        return WaveBadFormat;
    case WaveWriter::OpenResult::CannotCreate:
        return WaveCannotCreate;
    case WaveWriter::OpenResult::NoRoom:
        return WaveNoRoom;
    case WaveWriter::OpenResult::Ok:
        break;
    }
    // Said once a run: every recording of the same setting would say it again.
    static bool substitutionJournalled = false;
    if (writer->substitutedTrueSpeech() && !substitutionJournalled) {
        substitutionJournalled = true;
        common::writeSystemJournal(QStringLiteral("Wave"),
                                   QStringLiteral("TrueSpeech has no encoder here; recording in GSM 6.10"));
    }

    // If session 4 left signals in the queue, they no longer match once the id is 5, and the
    // handlers drop them.
    const quint64 id = ++m_recordId;
    // The rules hold references to this object's own atomics, so the session must not outlive it.
    m_record = std::make_unique<RecordSession>(id, path, std::move(writer), source,
                                               RecordRules{LevelEvents, SilenceLevel, CutSilence});
    m_recordThread = std::make_unique<QThread>();
    m_record->moveToThread(m_recordThread.get());
    connect(m_recordThread.get(), &QThread::started, m_record.get(), &RecordSession::start);
    connect(m_record.get(), &RecordSession::level, this, &Wave::onLevel, Qt::QueuedConnection);
    connect(m_record.get(), &RecordSession::failed, this, &Wave::onRecordFailed, Qt::QueuedConnection);
    m_recordThread->start();
    return WaveOk;
}

void Wave::onLevel(quint64 id, int level) {
    if (id == m_recordId && IsRecording() && LevelEvents)
        emit Level(level);
}

void Wave::onRecordFailed(quint64 id, int error) {
    // IsRecording is not tested here as it is in onLevel, because a failed session has already
    // finished when its signal arrives.
    if (id != m_recordId)
        return;
    emit RecordFailed(WaveWriter::isNoRoom(error) ? WaveNoRoom : WaveWriteFailed,
                      error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString());
}

qint32 Wave::StopRecord() {
    // A recording that failed by itself still has its thread, so stopping it gives WaveOk;
    // WaveNotActive means there is nothing left to clear.
    if (!m_recordThread)
        return WaveNotActive;
    endRecordThread();
    return WaveOk;
}

void Wave::endRecordThread() {
    m_monitoring = false;
    if (!m_recordThread)
        return;
    // Blocks until stop() has run in the session's thread, so the file is complete before
    // teardown. Calling this from that same thread would deadlock.
    QMetaObject::invokeMethod(m_record.get(), &RecordSession::stop, Qt::BlockingQueuedConnection);
    m_recordThread->quit();
    // A QThread must not be destroyed while running, and the session may go only when its thread
    // can no longer run its code.
    m_recordThread->wait();
    m_recordThread.reset();
    m_record.reset();
}

bool Wave::IsRecording() const {
    return m_record && !m_record->isFinished();
}

void Wave::StartMonitor(const mdlWaveFormats::WaveFormatRecord& /*format*/, qint32 device) {
    AudioEnd output;
    if (!IsRecording() || resolveOutput(device, output) != WaveOk)
        return;
    RecordSession* session = m_record.get();
    QMetaObject::invokeMethod(
        session, [session, output] { session->startMonitor(output); }, Qt::BlockingQueuedConnection);
    m_monitoring = true;
}

bool Wave::IsMonitoring() const {
    return m_monitoring && IsRecording();
}

void Wave::StopMonitor() {
    // Also reaches a session that has finished by itself, since its thread runs on until
    // endRecordThread.
    if (m_monitoring && m_recordThread)
        QMetaObject::invokeMethod(m_record.get(), &RecordSession::stopMonitor, Qt::BlockingQueuedConnection);
    m_monitoring = false;
}

} // namespace EzWave
