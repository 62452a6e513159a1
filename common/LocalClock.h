#pragma once

#include <QDate>
#include <QTime>

namespace common {

// The local date and time now, one reading of the clock for both. The system's time zone is looked
// up again at most once a second: a journal line or a call's start need not ask for it each time.
struct LocalNow {
    QDate date;
    QTime time;
};
LocalNow localNow();

} // namespace common
