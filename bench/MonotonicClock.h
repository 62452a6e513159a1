#pragma once

#include <ctime>

#include <QtGlobal>

// The start-up benchmarks' clock: nanoseconds of the monotonic clock, which every process of the
// machine shares.
inline qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
