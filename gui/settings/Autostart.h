#pragma once

#include <QString>

// The desktop program's start at logon: the desktop's autostart entry
// $XDG_CONFIG_HOME/autostart/Vellumor.desktop (~/.config when the variable is unset), which starts the
// program folder's Vellumor hidden in the tray.
namespace gui::Autostart {

QString EntryPath();
// The entry's Exec value: env naming the program folder in VELLUMOR_HOME, then the program folder's
// Vellumor, each quoted, then "-st".
QString ExecLine();
// The entry is there and starts exactly this program folder's Vellumor with "-st".
bool IsSet();
// Writes the entry whole, replacing one that is there. Empty when it was written, else why not: the
// system's words, or that the program folder's path holds a line break or an "=", which no entry can
// start.
QString Write();
// Removes the entry. Empty when none is left, else why one is.
QString Remove();

} // namespace gui::Autostart
