#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Runs `act`, which opens a window modally, and `whileShown` on that window (found by its object
// name) once it shows; then closes it if it still shows. False when it did not show.
inline bool withModal(const QString& name, const std::function<void()>& act,
                      const std::function<void(QWidget&)>& whileShown) {
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name)
            return;
        poll.stop();
        shown = true;
        whileShown(*modal);
        if (modal->isVisible())
            modal->close();
    });
    poll.start();
    act();
    return shown;
}
