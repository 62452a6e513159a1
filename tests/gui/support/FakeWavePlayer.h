#pragma once

#include <functional>
#include <memory>

#include <QMetaObject>
#include <QStringList>

#include "WavePlayer.h"

// The wave component as a test sees it: keeps every play ("play <file> <device> <buffer>"), stop,
// pause, resume and seek in log, and ends a play when the test says so. A stop ends the play at once
// and its PlayDone follows through the event queue, dropped when a newer play started first, as the
// real component does; with stopsAtOnce false a stopped play goes on reporting playing until finish().
class FakeWavePlayer final : public EzWave::WavePlayer {
public:
    qint32 Initialize() override { return 0; }
    void Terminate() override { m_playing = false; }

    qint32 Play(const QString& file, qint32 device, qint32 bufferSize) override {
        log << QStringLiteral("play %1 %2 %3").arg(file).arg(device).arg(bufferSize);
        if (playResult != 0)
            return playResult;
        ++m_generation;
        m_playing = true;
        m_paused = false;
        return 0;
    }
    void Stop() override {
        log << QStringLiteral("stop");
        if (!m_playing || !stopsAtOnce)
            return;
        m_playing = false;
        const int generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    emit PlayDone();
            },
            Qt::QueuedConnection);
    }
    bool IsPlaying() const override { return m_playing; }
    bool IsPaused() const override { return m_playing && m_paused; }
    void Pause() override {
        log << QStringLiteral("pause");
        m_paused = m_playing;
    }
    void Resume() override {
        log << QStringLiteral("resume");
        m_paused = false;
    }
    qint32 GetFileInfo(const QString& file, EzWave::WaveFileInfo& info) const override {
        info = {};
        if (fileInfo)
            return fileInfo(file, info);
        return 1;
    }
    QString GetErrorText(qint32 code) const override { return QStringLiteral("error %1").arg(code); }
    qint32 GetPosition() const override { return position; }
    qint32 GetPositionPercent() const override { return percent; }
    void SeekPercent(qint32 value) override { log << QStringLiteral("seek %1").arg(value); }

    // The play ends by itself (at the end of its file, or a stop that took its time).
    void finish() {
        m_playing = false;
        emit PlayDone();
    }

    // The plays asked for, in order ("play ..." entries only).
    QStringList plays() const { return log.filter(QStringLiteral("play ")); }

    QStringList log;
    qint32 playResult = 0;
    bool stopsAtOnce = true;
    qint32 position = 0;
    qint32 percent = 0;
    // What GetFileInfo answers; without it every file is unreadable.
    std::function<qint32(const QString&, EzWave::WaveFileInfo&)> fileInfo;

private:
    bool m_playing = false;
    bool m_paused = false;
    int m_generation = 0;
};
