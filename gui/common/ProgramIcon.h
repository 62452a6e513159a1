#pragma once

#include <QIcon>

namespace gui {

// The program's own icon: the windows' icon and the tray icon.
QIcon programIcon();

} // namespace gui
