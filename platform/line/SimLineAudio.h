#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "LineAudio.h"

namespace EzTapi {

// The audio of a simulated line: the caller's words from a wave file in real time, what the line plays
// kept in <index>-out.wav, and the audio layers' events passed on to the caller.
class SimLineAudio final : public LineAudioPort {
public:
    static constexpr int SampleRate = 8000;

    explicit SimLineAudio(QString outPath);

    void readInput(int16_t* samples, int n) override;
    void writeOutput(const int16_t* samples, int n) override;
    void report(const QString& event) override;

    // Main thread: what the caller says from now on (replaces what it said before).
    void setInput(std::vector<int16_t> samples);
    void clearInput();
    // Main thread: a call starts, so the kept output starts anew.
    void restartOutput();
    // Main thread: where reported events go, run on the context object's thread; null detaches.
    void setReporter(QObject* context, std::function<void(const QString&)> sink);

    QString outPath() const { return m_outPath; }

    // A wave file as 8 kHz 16-bit mono samples; empty with an error text when it cannot be read or is
    // not a regular file.
    static std::vector<int16_t> loadWave(const QString& path, QString* error);

private:
    QMutex m_lock;
    const QString m_outPath;
    std::vector<int16_t> m_input;
    QElapsedTimer m_inputClock;
    qint64 m_cursor = 0;
    QObject* m_context = nullptr;
    std::function<void(const QString&)> m_sink;
};

} // namespace EzTapi
