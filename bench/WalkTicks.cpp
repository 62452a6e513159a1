/*
 * Measures how long an event loop is held by timing the gaps between ticks of a precise timer on
 * it. Work and baseline run through the same function, so their figures can be set side by side; a
 * held loop shows as a long gap and as missing ticks.
 */
#include "WalkTicks.h"

#include <algorithm>
#include <cstdio>

#include <QElapsedTimer>
#include <QTimer>

namespace walkticks {

Ticks during(const std::function<void(QEventLoop& loop)>& start) {
    Ticks result;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(TickMs);
    QElapsedTimer clock;
    qint64 last = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        result.longestGapMs = std::max(result.longestGapMs, double(now - last) / 1e6);
        last = now;
        ++result.ticks;
    });
    clock.start();
    timer.start();
    // Work done right here shows in the first gap. The quit must come later, from inside the loop:
    // exec() forgets one made before it.
    start(loop);
    loop.exec();
    timer.stop();
    const qint64 end = clock.nsecsElapsed();
    // The stretch after the last tick counts as a gap too: a loop that never ticked was never free.
    result.longestGapMs = std::max(result.longestGapMs, double(end - last) / 1e6);
    result.elapsedMs = double(end) / 1e6;
    return result;
}

Ticks idle(double ms) {
    return during([ms](QEventLoop& loop) { QTimer::singleShot(int(ms), &loop, &QEventLoop::quit); });
}

void report(const char* what, const Ticks& work, const Ticks& idle) {
    std::printf("%-44s %9.1f ms %9.1f ms %6.2fx  longest gap between %d ms ticks\n", what, idle.longestGapMs,
                work.longestGapMs, work.longestGapMs / idle.longestGapMs, TickMs);
    // Work of 500 ms is due 50 ticks; 40 counted print as 0.80.
    const double expected = work.elapsedMs / TickMs;
    std::printf("%-44s %9d    %9d    %6.2f   ticks of %.0f due in %.0f ms\n", "", idle.ticks, work.ticks,
                expected > 0 ? work.ticks / expected : 0.0, expected, work.elapsedMs);
}

} // namespace walkticks
