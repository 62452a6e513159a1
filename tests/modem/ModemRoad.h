#pragma once

#include <QString>
#include <QStringList>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "ProgramFolder.h"
#include "VoiceModem.h"

namespace modemtest {

inline constexpr int Deadline = 20000;
// The emulated modem's port is this COM port.
inline constexpr int ComPort = 7;

// The road of a call on a voice modem, end to end: a program folder whose line device is the emulated
// modem (chosen in the settings, with no simulated device), the desktop program's ends of the line
// service's channels tapped, and the line service itself. Members go in reverse order: the line
// service is stopped while the modem and the taps are still there.
struct ModemRoad {
    // modemName: the file name of the modem's port.
    explicit ModemRoad(const QString& modemName = QStringLiteral("ttyVM0"));

    e2e::ProgramFolder folder;
    e2e::ChannelTap reports{ChannelProtocol::ReportChannel};       // 107
    e2e::ChannelTap callerIds{ChannelProtocol::CallerIdChannel};   // 109
    e2e::ChannelTap callEnds{ChannelProtocol::CallEndChannel};     // 110
    e2e::ChannelTap requests{ChannelProtocol::MailRequestChannel}; // 111
    e2e::ChannelSender desktop;
    e2e::VoiceModem modem;
    e2e::DunlivoProcess dunlivo;

    bool set(const QString& subkey, const QString& name, const QString& value) const {
        return folder.setting(subkey, name, value);
    }
    // The answering machine after `rings` rings with Greets/Greeting.wav (a tone), recording messages.
    bool answeringMachine(int rings = 2) const;
    // The line service's environment: the modem's port alone, as COM 7.
    QStringList environment() const;
    // Starts the modem (when not started) and the line service, and waits until the line is open on
    // the modem. Failures go to the running test.
    void start(const QStringList& environment = {});
    // Asks the line state until it is line `index` in mode `mode` ("0" open, "1" closed); answers to
    // earlier questions may still be on their way.
    bool lineStatusIs(const QString& mode, const QString& index = QStringLiteral("0"),
                      int deadlineMs = Deadline);
    bool command(const QString& text) { return desktop.send(ChannelProtocol::CommandChannel, text); }
    // The latest reports on 107, modem events and journal lines: for failure messages.
    QString story() const;
};

} // namespace modemtest
