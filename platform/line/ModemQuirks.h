#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace EzTapi::modem {

enum class FlowControl { None, Hardware, Software };
struct ModemInfo;

// What a chipset needs beyond what its answers to the V.253 queries tell, by the model it gives
// (AT+GMM, else ATI3). The probe's findings and the line's set-up take it from here, so a fix for one
// modem is one entry in the table (ModemQuirks.cpp) rather than a change in each of them.
struct ModemQuirks {
    // Sent after the voice set-up each time the line is readied; a failure is journalled, not fatal.
    QList<QByteArray> setupCommands;
    // Whether the line runs both directions at once, whatever AT+VTR=? answered.
    std::optional<bool> fullDuplex;
    // The flow control, whatever AT+IFC=? answered.
    std::optional<FlowControl> flow;
    // The caller-ID command ("AT+VCID=1", "AT#CID=1"), whatever the modem took first.
    std::optional<QString> callerIdCommand;
};

// The quirks of the first entry whose model text the model begins with (without regard to case); none
// for any other model.
const ModemQuirks& quirksFor(const QString& model);
// The probe's findings with the model's quirks applied.
void applyQuirks(ModemInfo& info);

} // namespace EzTapi::modem
