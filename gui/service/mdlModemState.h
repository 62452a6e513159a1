#pragma once

#include <QString>

namespace gui {
class frmProc;
}

// The one place from which the desktop program asks the line service for a line state, and what it
// knows of the line state the line service last reported.
namespace gui::mdlModemState {

// Start and end of the automatic line-on window (txtTimeOn, txtTimeOff), as stored.
extern QString sTimeOn;
extern QString sTimeOff;
// The last reported state: automatic mode, and 0 line on or 1 line off.
extern bool bAutoMode;
extern int nLineMode;

// Asks the line service for a line state: 0 on, 1 off, 2 automatic from sFrom to sTo (the times are
// sent only for 2). With the line service out of reach nothing happens; otherwise the main window's
// line panel tells that the request goes out, and it goes out unless a call is in progress. It changes
// no setting and no menu: the line service's report does.
void SetLineState(frmProc& proc, int nLineState, const QString& sFrom, const QString& sTo);

} // namespace gui::mdlModemState
