// The desktop start-up benchmark's baseline: a program that links Qt Widgets alone and shows an empty
// QMainWindow of the main window's size; it prints the clock at its first paint and ends.
#include <QApplication>
#include <QMainWindow>

#include "FirstPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint clock(QStringLiteral("baseline"));
    app.installEventFilter(&clock);
    QMainWindow window;
    window.setObjectName(QStringLiteral("baseline"));
    window.resize(858, 486);
    window.show();
    return QApplication::exec();
}
