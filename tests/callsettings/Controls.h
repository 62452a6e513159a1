#pragma once

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

// A window's control by its name (the test ends when it has none), and a mouse click on a button.
template <typename T> T* child(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

inline void click(QWidget& window, const QString& button) {
    QTest::mouseClick(child<QAbstractButton>(window, button), Qt::LeftButton);
}
