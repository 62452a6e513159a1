#pragma once

#include <QList>
#include <QStringList>

#include "HostParts.h"

namespace svc {
class WaitEvent;
}

// The line service's entry: one instance, process or service mode as the settings say.
namespace svc::mdlMain {

inline constexpr int WAIT_TIMEOUT = 258;
inline constexpr int INFINITE = -1;

// Runs the program; arguments are the command line's words after the program's name. Returns the
// process's exit code once the line service has ended.
int Main(const QStringList& arguments, HostParts parts);

// The NT family test: this platform always passes it.
bool IsWindowsNT();

// Waits until one of the events is set (its index) or the time limit in ms has passed
// (WAIT_TIMEOUT; INFINITE waits without limit), running the main thread's events meanwhile.
int WaitForObjects(int timeLimit, const QList<const WaitEvent*>& handles);

} // namespace svc::mdlMain
