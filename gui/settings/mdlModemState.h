#pragma once

#include <QString>

// The line state the line service last reported, and the automatic line-on window.
namespace gui::mdlModemState {

// Start and end of the automatic line-on window (txtTimeOn, txtTimeOff), as stored.
extern QString sTimeOn;
extern QString sTimeOff;
// The last reported state: automatic mode, and 0 line on or 1 line off.
extern bool bAutoMode;
extern int nLineMode;

} // namespace gui::mdlModemState
