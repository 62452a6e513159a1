#pragma once

#include "ModemLines.h"

namespace EzTapi {

// This program's journal, line audio ports and program folder, as the voice modems take them.
const ModemHost& programModemHost();

} // namespace EzTapi
