#pragma once

#include <cstdio>
#include <cstdlib>

#include <QEvent>
#include <QObject>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "MonotonicClock.h"

// Installed on the application: notes the clock at every paint of the window of that object name and
// of the widgets in it, and once none of them has painted for quietMs, prints the last paint's clock
// and ends the process: the window as the owner sees it, whole. The status bar is left out: its clock
// and the line's state change at any time later.
class LastPaint final : public QObject {
public:
    LastPaint(QString windowName, int quietMs) : m_windowName(std::move(windowName)) {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(quietMs);
        QObject::connect(&m_quiet, &QTimer::timeout, this, [this] {
            std::printf("%lld\n", static_cast<long long>(m_last));
            std::fflush(stdout);
            std::_Exit(0);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window()->objectName() != m_windowName || inStatusBar(widget))
            return false;
        m_last = monotonicNs();
        m_quiet.start();
        return false;
    }

private:
    static bool inStatusBar(const QWidget* widget) {
        for (; widget; widget = widget->parentWidget())
            if (qobject_cast<const QStatusBar*>(widget))
                return true;
        return false;
    }

    QString m_windowName;
    QTimer m_quiet;
    qint64 m_last = 0;
};
