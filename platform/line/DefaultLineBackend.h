#pragma once

#include <memory>

#include "LineBackend.h"

namespace EzTapi {

// The line devices of the build (CMake chooses the file that makes them): the simulated line alone,
// or the simulated line and the voice modems.
std::unique_ptr<LineBackend> makeDefaultLineBackend();

} // namespace EzTapi
