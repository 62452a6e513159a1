/*
 * Plays wave files for the control and answers for devices, positions and file information. A play
 * resolves its device, decodes the whole file into memory, fits it to the device and hands it to a
 * PlaySession on a thread of its own. The session's ended signal comes back queued to onPlayEnded,
 * which joins the thread and emits PlayDone. m_playId links the two: an end carrying an older id
 * is dropped. The session outlives its thread, so position and length still answer after the end.
 */
#include "Wave.h"

#include <QFile>
#include <QThread>

#include "AppPaths.h"
#include "SoundDevices.h"
#include "WaveEnds.h"
#include "WaveSessions.h"

namespace EzWave {

using namespace detail;

Wave::Wave(QObject* parent) : WavePlayer(parent) {}

Wave::~Wave() {
    Terminate();
}

qint32 Wave::Initialize() {
    return WaveOk;
}

void Wave::Terminate() {
    ++m_playId; // the stopped play's end is no longer anyone's concern
    endPlayThread();
    endRecordThread();
}

qint32 Wave::DeviceCount() const {
    return qint32(SoundDevices::names().size());
}

qint32 Wave::GetDeviceCaps(qint32 index, WaveDeviceCaps& caps) const {
    const QStringList names = SoundDevices::names();
    if (index < 0 || index >= names.size())
        return WaveBadDevice;
    caps = WaveDeviceCaps{};
    caps.Name = names.at(index);
    caps.DriverVersion = 1;
    // The null device has no card entry to ask, so it is reported with one channel.
    const std::shared_ptr<const soundcard::Device> device =
        SoundDevices::isNull() ? nullptr : soundcard::output(index);
    caps.Channels = device ? std::max(1, device->maximumChannels()) : 1;
    caps.Formats = 1;
    return WaveOk;
}

qint32 Wave::StartPlay(const QString& file, qint32 device, qint32 /*bufferSize*/) {
    return startPlaying(file, device);
}

qint32 Wave::StartPlayACM(const QString& file, const mdlWaveFormats::WaveFormatRecord& /*format*/,
                          qint32 deviceId, qint32 /*bufferSize*/) {
    // Everything is decoded to 16-bit PCM and, for the line, to its 8 kHz mono, whatever format is asked.
    return startPlaying(file, deviceId);
}

// Everything that can be refused is checked before m_playId changes, so a bad device, a missing
// file or an unsuitable format returns its code without replacing the play already running.
qint32 Wave::startPlaying(const QString& file, qint32 device) {
    AudioEnd end;
    if (const qint32 result = resolveOutput(device, end); result != WaveOk)
        return result;
    const QString path = common::mapPath(file);
    PcmAudio audio;
    switch (decodeWave(path, audio)) {
    case DecodeError::NotFound:
        return WaveFileNotFound;
    case DecodeError::Unsupported:
        return WaveBadFormat;
    case DecodeError::None:
        break;
    }
    // Only audio for the line is converted. A card must take the file's own rate and channel
    // count, and the null device takes any.
    if (end.kind == AudioEnd::Line) {
        audio.samples = toLineAudio(audio);
        audio.rate = 8000;
        audio.channels = 1;
    } else if (end.kind == AudioEnd::Card && !end.card->takes(audio.rate, audio.channels)) {
        return WaveDeviceFailed;
    }

    // A new play replaces the one running; that play's end is then stale and raises nothing.
    const quint64 id = ++m_playId;
    // The old thread is joined before m_play is replaced, so the old session is not destroyed
    // while its thread still works in it.
    endPlayThread();
    m_play = std::make_unique<PlaySession>(id, path, std::move(audio), std::move(end));
    m_playThread = std::make_unique<QThread>();
    // Moved before the thread starts, so that start runs on the worker thread and not on the
    // control's.
    m_play->moveToThread(m_playThread.get());
    connect(m_playThread.get(), &QThread::started, m_play.get(), &PlaySession::start);
    // Queued because onPlayEnded waits for the worker to finish, which the worker could not do for
    // itself.
    connect(m_play.get(), &PlaySession::ended, this, &Wave::onPlayEnded, Qt::QueuedConnection);
    m_playThread->start();
    return WaveOk;
}

// With play 1 replaced by play 2, m_playId is 2 and a late end of play 1 returns here. After
// StopPlay the id is unchanged but the thread is already gone, so the join is skipped and PlayDone
// is still emitted.
void Wave::onPlayEnded(quint64 id) {
    if (id != m_playId)
        return;
    if (m_playThread) {
        m_playThread->quit();
        m_playThread->wait();
        m_playThread.reset();
    }
    emit PlayDone();
}

void Wave::endPlayThread() {
    if (!m_playThread)
        return;
    // Blocks until stop has run on the session's thread, so it must not be called from that
    // thread, and the event loop there must still be running; that is why quit comes after it.
    QMetaObject::invokeMethod(m_play.get(), &PlaySession::stop, Qt::BlockingQueuedConnection);
    m_playThread->quit();
    m_playThread->wait();
    m_playThread.reset();
}

void Wave::StopPlay() {
    // The stopped play's PlayDone follows through the event queue.
    endPlayThread();
}

bool Wave::IsPlaying() const {
    return m_play && !m_play->isFinished();
}

void Wave::PausePlay() {
    if (IsPlaying())
        m_play->setPaused(true);
}

void Wave::ResumePlay() {
    if (m_play)
        m_play->setPaused(false);
}

bool Wave::IsPaused() const {
    return IsPlaying() && m_play->isPaused();
}

QString Wave::PlayErrorText(qint32 code) const {
    switch (code) {
    case WaveOk:
        return QStringLiteral("The operation completed successfully.");
    case WaveFileNotFound:
        return QStringLiteral("The wave file was not found.");
    case WaveBadFormat:
        return QStringLiteral("The wave format is not supported.");
    case WaveBadDevice:
        return QStringLiteral("The wave device does not exist.");
    case WaveBusy:
        return QStringLiteral("The wave device is busy.");
    case WaveCannotCreate:
        return QStringLiteral("The wave file could not be created.");
    case WaveNotActive:
        return QStringLiteral("Nothing is playing or recording.");
    case WaveDeviceFailed:
        return QStringLiteral("The sound device could not be started.");
    case WaveNoRoom:
        return QStringLiteral("The disk is full: there is no room left for the recording.");
    case WaveWriteFailed:
        return QStringLiteral("The recording could not be written.");
    default:
        return QStringLiteral("Unknown wave error %1.").arg(code);
    }
}

QString Wave::RecordErrorText(qint32 code) const {
    return PlayErrorText(code);
}

// Whole seconds, rounded down: 20000 frames at a rate of 8000 give 2. Before the first play the
// answer is 0.
qint32 Wave::GetPosition() const {
    return m_play && m_play->rate() > 0 ? qint32(m_play->positionFrames() / m_play->rate()) : 0;
}

void Wave::SetPosition(qint32 seconds) {
    // Widened to 64 bits before multiplying, as 100000 seconds at 44100 would not fit in 32.
    if (m_play)
        m_play->seek(qint64(seconds) * m_play->rate());
}

qint32 Wave::GetPlayTime() const {
    return m_play && m_play->rate() > 0 ? qint32(m_play->totalFrames() / m_play->rate()) : 0;
}

qint32 Wave::PlayPercent() const {
    // An empty file has no frames to divide by and stays at 0 percent.
    if (!m_play || m_play->totalFrames() <= 0)
        return 0;
    return qint32(m_play->positionFrames() * 100 / m_play->totalFrames());
}

void Wave::SeekPercent(qint32 percent) {
    // The percentage is limited first, so 150 seeks to the end; 25 in 80000 frames seeks to frame
    // 20000.
    if (m_play)
        m_play->seek(m_play->totalFrames() * std::clamp(percent, 0, 100) / 100);
}

QString WavePlayer::TimeText(qint32 seconds) {
    // Negative times show as 0:00:00, and 3725 seconds as 1:02:05.
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qint32 Wave::GetWaveInfo(const QString& file, WaveInfo& info) const {
    const QString path = common::mapPath(file);
    const auto header = readWaveHeader(path);
    // readWaveHeader gives the same nullopt for a missing file and for one it cannot parse, so the
    // file's existence decides the code. info is left untouched in both cases.
    if (!header)
        return QFile::exists(path) ? WaveBadFormat : WaveFileNotFound;
    info.Format = header->format;
    info.Length = lengthSeconds(*header);
    return WaveOk;
}

} // namespace EzWave
