// Orrindel: the mail program the desktop program hands its notice mails to. Runs only as
// "Orrindel -gc", one per program folder.
#include <QCoreApplication>
#include <QStringList>

#include "ChannelProtocol.h"
#include "MailProgram.h"
#include "SingleInstance.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments != QStringList{u"-gc"_s})
        return 0;
    // The desktop program starts it before every mail: the one already running takes them.
    if (common::otherInstanceRunning(ChannelProtocol::ProgramOrrindel.toString()))
        return 0;

    orrindel::MailProgram program;
    QObject::connect(&program, &orrindel::MailProgram::Unloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    program.Load();
    return QCoreApplication::exec();
}
