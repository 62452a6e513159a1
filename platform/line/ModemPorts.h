#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "ModemProbe.h"

namespace EzTapi::modem {

struct ModemPort {
    QString path;
    // Listed by the system rather than named: a built-in serial port must show a device behind it.
    bool needSignals = false;
};

// What the programs of one program folder last found on each port (<program folder>/.modems/), so that
// a program finding the port held by another of them (the line service has it open) still lists it.
class ModemRecords {
public:
    explicit ModemRecords(QString programFolder) : m_folder(std::move(programFolder)) {}

    void remember(const ModemInfo& info) const;
    std::optional<ModemInfo> remembered(const QString& path) const;
    void forget(const QString& path) const;
    // The ports of every record.
    QStringList paths() const;

private:
    QString folder() const;
    QString recordPath(const QString& port) const;

    QString m_folder;
};

// The ports to look for voice modems on: those in VELLUMOR_MODEMS (';'-separated; set but empty: none),
// else the system's USB modems (ttyACM, ttyUSB) and built-in serial ports (ttyS), never the console,
// and the ports of modems found before that are not listed now (unplugged).
std::vector<ModemPort> modemPorts(const ModemRecords& records);
// A port as the system lists it: its name ("ttyACM0") and its device file.
struct ListedPort {
    QString name;
    QString path;
};
// modemPorts() of these listed ports rather than the system's: `consoles` are the kernel's console
// terminals, `byIdFolder` the folder of the USB ports' stable names.
std::vector<ModemPort> modemPortsAmong(const std::vector<ListedPort>& listed, const QStringList& consoles,
                                       const ModemRecords& records,
                                       const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));
// The ports VELLUMOR_MODEMS names; none when it is not set (the system's ports are to be listed,
// which takes a while: modemPorts() on a thread of its own).
std::optional<std::vector<ModemPort>> namedModemPorts();

// The name a USB port keeps from boot to boot: its link in `byIdFolder` (/dev/serial/by-id, made by
// udev from the device's maker, model and serial number), or the port itself when none names it.
QString stablePortPath(const QString& port, const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

} // namespace EzTapi::modem
