#pragma once

#include <atomic>
#include <memory>

#include <QString>

#include "WaveFormats.h"
#include "WavePlayer.h"

class QThread;

namespace EzWave {

namespace detail {
class PlaySession;
class RecordSession;
} // namespace detail

// What GetDeviceCaps fills for a sound device; Formats (the fourth field) is non-zero for a usable device.
struct WaveDeviceCaps {
    QString Name;
    qint32 DriverVersion = 0;
    qint32 Channels = 0;
    qint32 Formats = 0;
};

// Result codes of the control; 0 is success. PlayErrorText / RecordErrorText give their texts.
enum WaveResult : qint32 {
    WaveOk = 0,
    WaveFileNotFound = 1,
    WaveBadFormat = 2,
    WaveBadDevice = 3,
    WaveBusy = 4,
    WaveCannotCreate = 5,
    WaveNotActive = 6,
    WaveDeviceFailed = 7,
    WaveNoRoom = 8,      // the disk has no room left for the recording
    WaveWriteFailed = 9, // the recording's file could not be written further
};

// The wave control: plays and records wave files on the line (device id = the line's wave id) and on the
// PC's sound devices (index into SoundDevices::names()). Audio runs on worker threads in real time; the
// events are queued to the thread that owns the control.
class Wave final : public WavePlayer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Wave)

public:
    explicit Wave(QObject* parent = nullptr);
    ~Wave() override;

    qint32 Initialize() override;
    void Terminate() override; // ends playing, recording and monitoring without further events

    // Sound devices.
    qint32 DeviceCount() const;
    qint32 GetDeviceCount() const { return DeviceCount(); }
    qint32 GetDeviceCaps(qint32 index, WaveDeviceCaps& caps) const;

    // Playing. A play that started (result 0) ends with one PlayDone.
    qint32 StartPlay(const QString& file, qint32 device, qint32 bufferSize = 0);
    qint32 Play(const QString& file, qint32 device, qint32 bufferSize = 0) override {
        return StartPlay(file, device, bufferSize);
    }
    qint32 StartPlayACM(const QString& file, const mdlWaveFormats::WaveFormatRecord& format, qint32 deviceId,
                        qint32 bufferSize = 0);
    void StopPlay();
    void Stop() override { StopPlay(); }
    bool IsPlaying() const override; // also while paused
    void PausePlay();
    void Pause() override { PausePlay(); }
    void ResumePlay();
    void Resume() override { ResumePlay(); }
    bool IsPaused() const override;
    QString PlayErrorText(qint32 code) const;
    QString GetErrorText(qint32 code) const override { return PlayErrorText(code); }

    // Position of the current (or last) play.
    qint32 GetPosition() const override; // seconds played
    void SetPosition(qint32 seconds);
    qint32 GetPlayTime() const; // length of the file playing, seconds
    qint32 PlayPercent() const; // 0..100, 100 at the end of the file
    qint32 GetPositionPercent() const override { return PlayPercent(); }
    void SeekPercent(qint32 percent) override;

    // File information read from the file's own header (any format tag, TrueSpeech included).
    qint32 GetWaveInfo(const QString& file, WaveInfo& info) const;
    qint32 GetFileInfo(const QString& file, WaveFileInfo& info) const override {
        return GetWaveInfo(file, info);
    }

    // Recording. StopRecord returns once the file is complete and closed.
    qint32 StartRecord(qint32 deviceId, const QString& file,
                       const mdlWaveFormats::WaveFormatRecord& deviceFormat,
                       const mdlWaveFormats::WaveFormatRecord& fileFormat, qint32 bufferSize, bool flag);
    qint32 RecordToFile(qint32 device, const QString& file, const mdlWaveFormats::WaveFormatRecord& format);
    qint32 StopRecord();
    bool IsRecording() const;
    QString RecordErrorText(qint32 code) const;

    // While recording, what is recorded is also played on a sound device.
    void StartMonitor(const mdlWaveFormats::WaveFormatRecord& format, qint32 device);
    bool IsMonitoring() const;
    void StopMonitor();

    // Properties, read by the recorder at every block (silence scale 0..100).
    std::atomic<bool> LevelEvents{false};
    std::atomic<qint32> SilenceLevel{0};
    std::atomic<bool> CutSilence{false};  // blocks below SilenceLevel are left out of the file
    std::atomic<bool> FreqCounter{false}; // accepted, no effect

signals:
    void Level(int level);
    // A recording ended by itself: its file could not be written further (code WaveNoRoom or
    // WaveWriteFailed, detail the system's words for it). The file holds what was written until then.
    void RecordFailed(qint32 code, const QString& detail);

private:
    qint32 startPlaying(const QString& file, qint32 device);
    qint32 startRecording(qint32 device, const QString& file, const mdlWaveFormats::WaveFormatRecord& format);
    void onPlayEnded(quint64 id);
    void onLevel(quint64 id, int level);
    void onRecordFailed(quint64 id, int error);
    void endPlayThread();
    void endRecordThread();

    quint64 m_playId = 0;
    quint64 m_recordId = 0;
    std::unique_ptr<detail::PlaySession> m_play;
    std::unique_ptr<QThread> m_playThread;
    std::unique_ptr<detail::RecordSession> m_record;
    std::unique_ptr<QThread> m_recordThread;
    bool m_monitoring = false;
};

} // namespace EzWave
