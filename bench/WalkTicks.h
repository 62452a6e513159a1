#pragma once

#include <functional>

#include <QEventLoop>

// How a window's event loop answers while work runs on it: a timer ticks every TickMs and each gap
// between two ticks is measured. The baseline is the same timer on an idle loop as long.
namespace walkticks {

constexpr int TickMs = 10;

struct Ticks {
    int ticks = 0;
    double longestGapMs = 0;
    double elapsedMs = 0;
};

// Runs the loop from start(loop) until the work quits it, with the timer ticking.
Ticks during(const std::function<void(QEventLoop& loop)>& start);
// The timer alone on an idle loop for that long.
Ticks idle(double ms);
// Prints both and their ratios.
void report(const char* what, const Ticks& work, const Ticks& idle);

} // namespace walkticks
