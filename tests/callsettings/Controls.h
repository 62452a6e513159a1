#pragma once

#include <QAbstractButton>
#include <QWidget>

// A window's control by its name, as the windows name them; a missing one ends the test program, since
// every later step would test nothing.
template <typename T> T* child(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// A button clicked, as the keyboard or the mouse would.
inline void click(QWidget& window, const QString& button) {
    child<QAbstractButton>(window, button)->click();
}
