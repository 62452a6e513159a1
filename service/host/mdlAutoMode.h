#pragma once

#include <QString>

// The line state the main form sets at start from Properties\TabLineStat and the line controller keeps.
namespace svc::mdlAutoMode {

extern QString sTimeOn;
extern QString sTimeOff;
// 0 line open, 1 line closed.
extern int nLineMode;
extern bool bAutoMode;

} // namespace svc::mdlAutoMode
