#pragma once

class QWidget;

namespace gui {

struct CallRow;

// Saves a call to the computer, as the calls toolbar and the Call Details window do: a call with a
// recording as a copy of its wave file, one without as an empty ".txt" file named after the caller
// and the time, each under a name the user picks.
void ExportCall(const CallRow& call, QWidget* owner);

} // namespace gui
