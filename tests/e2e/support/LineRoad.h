#pragma once

#include <QString>
#include <QStringList>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "ProgramFolder.h"

namespace e2e {

// The road of a call, end to end: a program folder, the desktop program's ends of the line service's
// channels tapped, its sending ends, a caller on line 0 and the line service itself. Settings and
// files go into the folder before start(). Members go in reverse order: the line service is stopped
// while the taps still listen, and the folder goes last.
class LineRoad {
    Q_DISABLE_COPY_MOVE(LineRoad)

public:
    LineRoad();

    ProgramFolder folder;
    ChannelTap reports{ChannelProtocol::ReportChannel};       // 107
    ChannelTap callerIds{ChannelProtocol::CallerIdChannel};   // 109
    ChannelTap callEnds{ChannelProtocol::CallEndChannel};     // 110
    ChannelTap requests{ChannelProtocol::MailRequestChannel}; // 111
    ChannelSender desktop;                                    // 105 to 108
    LineCaller caller;
    DunlivoProcess dunlivo;

    // Starts the line service (with these environment entries) and waits until its line is open and
    // the caller is on it. False when that did not happen by the deadline; failure() says what was missing.
    bool start(int deadlineMs = 15000, const QStringList& environment = {});
    QString failure() const { return m_failure; }

    // A command of the desktop program on the command channel (108); true when taken.
    bool command(const QString& text) { return desktop.send(ChannelProtocol::CommandChannel, text); }
    // A marker on the command channel, for commands whose effect shows late or not at all: the line
    // service handles 108 in the order sent, so once this returns true every command sent before has
    // been handled. It is AUTO with a window that cannot be read (always inside: an open line stays
    // open), whose answer is the only automatic "LineStatus", then ON back to manual mode.
    bool commandsHandled(int deadlineMs = 15000);
    // Everything the caller heard, and every report on 107, so far: for failure messages.
    QString heard() const;
    QString reported() const;

private:
    QString m_failure;
};

} // namespace e2e
