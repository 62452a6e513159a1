#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "ModemEmulator.h"
#include "ProgramFolder.h"

// The line service on the serial caller-ID path, as the tests of this folder drive it.
namespace commtest {

inline constexpr int Deadline = 20000;
// The simulated line's modem is on this COM port.
inline constexpr int ComPort = 5;

inline const QString CallerIdKey = QStringLiteral("Properties\\TabDevices\\CallerID");

inline QStringList fields(std::initializer_list<QString> list) {
    return QStringList(list);
}

// The line service with caller identification by the serial port (Tapi "0"), the desktop program's
// channel ends tapped, a caller on the simulated line and the modem emulator on COM 5.
struct SerialLine {
    e2e::ProgramFolder folder;
    e2e::ModemEmulator modem;
    std::unique_ptr<e2e::ChannelTap> reports;   // 107
    std::unique_ptr<e2e::ChannelTap> callerIds; // 109
    std::unique_ptr<e2e::ChannelTap> callEnds;  // 110
    std::unique_ptr<e2e::LineCaller> caller;
    e2e::ChannelSender commands;
    e2e::DunlivoProcess dunlivo;
    // The first "LineStatus" the line service sent.
    QString firstStatus;

    SerialLine();

    bool set(const QString& subkey, const QString& name, const QString& value) const {
        return folder.setting(subkey, name, value);
    }
    // Writes the AT-command scenario file.
    bool scenario(const QByteArray& text) const;

    // Starts the modem (unless started) and the line service and waits for its first line state;
    // `environment` comes last, so it may name another device for COM 5.
    void start(const QStringList& environment = {});
    // The telephony line was opened to learn the port (perhaps before the caller was on it) and
    // closed again for it.
    void onThePort();
    // With the scenario "AT": starts, and waits until the port watches for calls and the modem got
    // its command.
    void startWatching();
    // A ring on the port, and the call it starts.
    void firstRing();

    QStringList report(const QString& keyword) { return reports->waitForFields(keyword, Deadline); }
    QStringList callerId(const QString& keyword) { return callerIds->waitForFields(keyword, Deadline); }
    QString lineEvent(const QString& prefix) { return caller->waitFor(prefix, Deadline); }
    QString events() const { return caller->events().join(QStringLiteral(" | ")); }
    QString journal() const { return folder.journalText(); }
    // How many whole journal lines read "<source>-><text>(<number>)" as given.
    qsizetype journalCount(const QString& line) const;
    // Asks for the line state until it is `expected` (the fields after the keyword): answers to
    // earlier questions may still be on their way.
    bool lineStatusIs(const QStringList& expected);
};

} // namespace commtest
