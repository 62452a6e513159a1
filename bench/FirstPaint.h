#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QEvent>
#include <QObject>
#include <QString>

// The start-up benchmarks' clock: nanoseconds of the monotonic clock, which every process of the
// machine shares.
inline qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Installed on the application: prints the clock when the window of that object name is first painted,
// and ends the process there.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QString windowName) : m_windowName(std::move(windowName)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == m_windowName) {
            std::printf("%lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    QString m_windowName;
};
