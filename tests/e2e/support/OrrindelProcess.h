#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "ProgramProcess.h"

namespace e2e {

class ChannelSender;

// The mail program started as a plain process, and the sending half of the desktop program's end of
// channel 112. The receiving half, where "DONE_SEND_MAIL" arrives, is the test's own ChannelTap on 112.
// Orrindel ends when the last connection to its channel closes: the sending half stays joined until
// leaveChannel().
class OrrindelProcess : public ProgramProcess {
    Q_DISABLE_COPY_MOVE(OrrindelProcess)

public:
    OrrindelProcess();
    ~OrrindelProcess();

    // Starts the program; false when it could not be started. Only exactly "-gc" makes it run.
    bool start(const QStringList& arguments = {QStringLiteral("-gc")},
               const QStringList& extraEnvironment = {});

    // Its channel 112 takes connections. False when the deadline passed or the program ended first.
    bool waitLoaded(int deadlineMs = 15000);

    // One text on channel 112; true when Orrindel took it whole.
    bool send(const QString& text);
    // "SENDMAIL" with these fields.
    bool sendMail(const QStringList& fields);

    // Closes the desktop program's connection, as a desktop program that goes away does.
    void leaveChannel();

    // "UNLOAD", then waits for the exit; kills the program when the deadline passes.
    // True when it ended by itself with exit code 0.
    bool stop(int deadlineMs = 15000);

private:
    std::unique_ptr<ChannelSender> m_sender;
};

} // namespace e2e
