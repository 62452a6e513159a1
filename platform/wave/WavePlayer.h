#pragma once

#include <QObject>
#include <QString>

#include "WaveFormats.h"

namespace EzWave {

// What GetWaveInfo / GetFileInfo fill: the file's format record (bytes 0-27) and its length in whole
// seconds, rounded down (bytes 28-31), the unit of TimeText, GetPosition and GetPlayTime.
struct WaveInfo {
    mdlWaveFormats::WaveFormatRecord Format;
    qint32 Length = 0;
};
using WaveFileInfo = WaveInfo;

// The playing side of the wave control, as the desktop program's players use it on the sound card:
// start and release, play with a device and a buffer size, stop, pause, position, file information
// and the end of play. The wave control is the real one; tests hand in one that keeps what it was asked.
class WavePlayer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WavePlayer)

public:
    using QObject::QObject;
    ~WavePlayer() override = default;

    virtual qint32 Initialize() = 0;
    // Ends playing without further events.
    virtual void Terminate() = 0;

    // 0 when playing has started; it then ends with one PlayDone.
    virtual qint32 Play(const QString& file, qint32 device, qint32 bufferSize) = 0;
    // Playing ends; its PlayDone follows through the event queue.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0; // also while paused
    virtual bool IsPaused() const = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;

    virtual qint32 GetFileInfo(const QString& file, WaveFileInfo& info) const = 0;
    virtual QString GetErrorText(qint32 code) const = 0;

    virtual qint32 GetPosition() const = 0;        // seconds played
    virtual qint32 GetPositionPercent() const = 0; // 0..100
    virtual void SeekPercent(qint32 percent) = 0;

    // "h:mm:ss"
    static QString TimeText(qint32 seconds);
    static QString FormatTime(qint32 seconds) { return TimeText(seconds); }

signals:
    void PlayDone();
};

} // namespace EzWave
