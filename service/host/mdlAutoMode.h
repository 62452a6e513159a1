#pragma once

#include <QString>
#include <QTime>

// The line state the main form sets at start from Properties\TabLineStat and the line controller keeps.
namespace svc::mdlAutoMode {

extern QString sTimeOn;
extern QString sTimeOff;
// 0 line open, 1 line closed.
extern int nLineMode;
extern bool bAutoMode;

// True when the time of day lies strictly inside the window from start to end (a window whose end is
// earlier than its start crosses midnight); false for equal ends; true when either text is no time.
bool IsInTimeWindow(const QString& start, const QString& end);
bool IsInTimeWindow(const QString& start, const QString& end, QTime now);

} // namespace svc::mdlAutoMode
