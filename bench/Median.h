#pragma once

#include <algorithm>
#include <functional>

#include <QElapsedTimer>
#include <QList>

// The median of runs timed runs after one that warms the page cache and the allocator, in
// milliseconds.
inline double medianMs(int runs, const std::function<void()>& work) {
    work();
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(runs / 2);
}
