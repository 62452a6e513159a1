#include "mdlAutoMode.h"

#include "RegionalFormat.h"

namespace svc::mdlAutoMode {

QString sTimeOn;
QString sTimeOff;
int nLineMode = 0;
bool bAutoMode = false;

bool IsInTimeWindow(const QString& start, const QString& end) {
    return IsInTimeWindow(start, end, QTime::currentTime());
}

bool IsInTimeWindow(const QString& start, const QString& end, QTime now) {
    const QTime from = common::parseTime(start);
    const QTime to = common::parseTime(end);
    if (!from.isValid() || !to.isValid())
        return true;
    // The clock is read in whole seconds, so the window's first second is still outside it.
    const int at = QTime(0, 0).secsTo(now);
    const int on = QTime(0, 0).secsTo(from);
    const int off = QTime(0, 0).secsTo(to);
    if (off > on)
        return on < at && at < off;
    if (off < on)
        return at > on || at < off;
    return false;
}

} // namespace svc::mdlAutoMode
