#pragma once

#include "HostParts.h"

namespace svc {

// The line service's parts from the other layers, as this program is built.
HostParts makeHostParts();

} // namespace svc
