#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "ProgramProcess.h"

namespace e2e {

class ChannelSender;

// The speech program started as a plain process, and the sending half of a client on its channel 7.
// The client's receiving half, where the answers arrive, is the test's own ChannelTap on 7. tts ends
// when the last connection to its channel closes: the sending half stays joined until leaveChannel().
class TtsProcess : public ProgramProcess {
    Q_DISABLE_COPY_MOVE(TtsProcess)

public:
    TtsProcess();
    ~TtsProcess();

    // Starts the program; false when it could not be started. Only exactly "-gc" makes it run.
    bool start(const QStringList& arguments = {QStringLiteral("-gc")},
               const QStringList& extraEnvironment = {});

    // Its channel 7 takes connections. False when the deadline passed or the program ended first.
    bool waitLoaded(int deadlineMs = 15000);

    // One command on channel 7; true when tts took it whole.
    bool send(const QString& command);

    // Closes the client's connection to tts, as a client that goes away does.
    void leaveChannel();

    // "ULD:", then waits for the exit; kills the program when the deadline passes.
    // True when it ended by itself with exit code 0.
    bool stop(int deadlineMs = 15000);

private:
    std::unique_ptr<ChannelSender> m_sender;
};

} // namespace e2e
