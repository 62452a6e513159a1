#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "ProgramProcess.h"

namespace e2e {

class ChannelSender;

// A helper program the desktop program or a client drives on one channel (the speech program on 7,
// the mail program on 112), started as a plain process, and the sending half of its partner's end.
// The partner's receiving half, where the answers arrive, is the test's own. Such a program ends when
// the last connection to its channel closes: the sending half stays joined until leaveChannel().
class ChannelProgramProcess : public ProgramProcess {
    Q_DISABLE_COPY_MOVE(ChannelProgramProcess)

public:
    // unload: the text that asks the program to end.
    ChannelProgramProcess(const QString& program, int channel, const QString& unload);
    ~ChannelProgramProcess();

    // Starts the program; false when it could not be started. Only exactly "-gc" makes it run.
    bool start(const QStringList& arguments = {QStringLiteral("-gc")},
               const QStringList& extraEnvironment = {});

    // Its channel takes connections. False when the deadline passed or the program ended first.
    bool waitLoaded(int deadlineMs = 15000);

    // One text on the channel; true when the program took it whole.
    bool send(const QString& text);

    // Closes the partner's connection, as a partner that goes away does.
    void leaveChannel();

    // The unload text, then waits for the exit; kills the program when the deadline passes.
    // True when it ended by itself with exit code 0.
    bool stop(int deadlineMs = 15000);

    // Started with these arguments, the program ends by itself within the deadline, with exit code 0,
    // and never listened on its channel.
    bool endsUnstarted(const QStringList& arguments, int deadlineMs = 15000);
    // Test rows (column "arguments", a QStringList) of command lines such a program must not run with.
    static void addRefusedStartRows();

private:
    const int m_channel;
    const QString m_unload;
    // Its receiving socket, below the program folder.
    const QString m_socket;
    std::unique_ptr<ChannelSender> m_sender;
};

} // namespace e2e
