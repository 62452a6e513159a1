#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <QElapsedTimer>
#include <QList>

// The median of the values (the upper one of an even count); 0 for none.
inline double medianOf(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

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
    return medianOf(std::move(times));
}
