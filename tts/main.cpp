/*
 * Sets up the Qt application and passes the start-up its arguments and voice factory.
 */
#include <QCoreApplication>
#include <QStringList>

#include "EngineVoice.h"
#include "mMain.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name, since Main compares the whole list.
    arguments.removeFirst();
    return ttsprog::mMain::Main(arguments, &ttsprog::EngineVoice::create);
}
