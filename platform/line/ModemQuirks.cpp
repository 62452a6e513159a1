#include "ModemQuirks.h"

#include <utility>
#include <vector>

#include "ModemProbe.h"

namespace EzTapi::modem {

namespace {

// One entry per chipset that needs one: the beginning of its model text and what it needs. Empty while
// the only modems tried take the V.253 commands as they answer them.
const std::vector<std::pair<QString, ModemQuirks>>& table() {
    static const std::vector<std::pair<QString, ModemQuirks>> quirks;
    return quirks;
}

} // namespace

const ModemQuirks& quirksFor(const QString& model) {
    static const ModemQuirks none;
    const QString text = model.trimmed();
    for (const auto& [begins, quirks] : table()) {
        if (!begins.isEmpty() && text.startsWith(begins, Qt::CaseInsensitive))
            return quirks;
    }
    return none;
}

void applyQuirks(ModemInfo& info) {
    const ModemQuirks& quirks = quirksFor(info.model);
    if (quirks.fullDuplex)
        info.fullDuplex = *quirks.fullDuplex;
    if (quirks.flow)
        info.flow = *quirks.flow;
    if (quirks.callerIdCommand)
        info.callerIdCommand = *quirks.callerIdCommand;
}

} // namespace EzTapi::modem
