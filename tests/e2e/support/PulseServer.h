#pragma once

#include <cstdint>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

// A PulseAudio daemon of the test's own with one null sink, in a temporary folder that serves as its
// home and runtime folder, so it never meets a user's session or another test's daemon. What the
// programs play on it is read back from the sink's monitor. The destructor stops it.
class PulseServer {
    Q_DISABLE_COPY_MOVE(PulseServer)

public:
    PulseServer();
    ~PulseServer();

    // True when the pulseaudio program is installed.
    static bool available();

    // Starts the daemon and waits until it takes clients; false (errorString() says why) when it did not.
    bool start();
    QString errorString() const { return m_error; }

    // What a program's environment needs to play on this server and on no other.
    QStringList clientEnvironment() const;

    // Starts recording the sink's monitor as 8 kHz mono 16-bit; false when the recorder did not start.
    bool startRecording();
    // Everything recorded so far.
    const std::vector<int16_t>& recorded();

private:
    QStringList pulseArguments(const QStringList& arguments) const;

    QTemporaryDir m_folder;
    QProcess m_daemon;
    QProcess m_recorder;
    std::vector<int16_t> m_samples;
    QByteArray m_partial; // an odd byte waiting for its pair
    QString m_error;
};

// The loudest stretch of `windowMs` in the samples (8 kHz), as its root mean square.
double loudestStretch(const std::vector<int16_t>& samples, size_t from = 0, int windowMs = 100);

} // namespace e2e
