#pragma once

namespace common {

// What the line service's web server names itself in the Server header of every reply: the desktop
// program's test of the web port tells its own line service from another program on that port by it.
inline constexpr char WebServerName[] = "Dunlivo";

} // namespace common
