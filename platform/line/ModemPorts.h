#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "ModemProbe.h"

namespace EzTapi::modem {

struct ModemPort {
    QString path;
    // Listed by the system rather than named: a built-in serial port must show a device behind it.
    bool needSignals = false;
};

// The ports to look for voice modems on: those in VELLUMOR_MODEMS (';'-separated; set but empty: none),
// else the system's USB modems (ttyACM, ttyUSB) and built-in serial ports (ttyS), never the console.
std::vector<ModemPort> modemPorts();
// The ports VELLUMOR_MODEMS names; none when it is not set (the system's ports are to be listed,
// which takes a while: modemPorts() on a thread of its own).
std::optional<std::vector<ModemPort>> namedModemPorts();

// What the programs of one program folder last found on a port (<program folder>/.modems/), so that a
// program finding the port held by another of them (the line service has it open) still lists it.
void rememberModem(const ModemInfo& info);
std::optional<ModemInfo> rememberedModem(const QString& path);
void forgetModem(const QString& path);

} // namespace EzTapi::modem
