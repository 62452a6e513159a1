// The desktop start-up benchmark's baseline: a program that links Qt Widgets alone and shows an empty
// QMainWindow of the main window's size; it prints the clock of its last paint and ends.
#include <QApplication>
#include <QMainWindow>

#include "LastPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LastPaint clock(QStringLiteral("baseline"), 1000);
    app.installEventFilter(&clock);
    QMainWindow window;
    window.setObjectName(QStringLiteral("baseline"));
    window.resize(858, 486);
    window.show();
    return QApplication::exec();
}
