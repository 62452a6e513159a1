/*
 * Splits one reading of the system clock into local date and time.
 */
#include "LocalClock.h"

#include <atomic>
#include <ctime>

#include <QtGlobal>

namespace common {

LocalNow localNow() {
    static std::atomic<time_t> zoneLookedUp{-1};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The exchange lets one caller in a new second refresh the zone for all threads.
    if (zoneLookedUp.exchange(now.tv_sec) != now.tv_sec)
        ::tzset();
    tm local{};
    if (!::localtime_r(&now.tv_sec, &local))
        return {};
    // A leap second arrives as 60, which QTime refuses, so it becomes 59.
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            QTime(local.tm_hour, local.tm_min, qMin(local.tm_sec, 59), int(now.tv_nsec / 1'000'000))};
}

} // namespace common
