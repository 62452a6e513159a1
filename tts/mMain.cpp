/*
 * Decides whether to run at all, then keeps the form alive on the stack while the event loop runs.
 */
#include "mMain.h"

#include <QCoreApplication>

#include "ChannelProtocol.h"
#include "SingleInstance.h"

using namespace Qt::StringLiterals;

namespace ttsprog::mMain {

int Main(const QStringList& arguments, frmMain::VoiceMaker makeVoice) {
    if (common::otherInstanceRunning(ChannelProtocol::ProgramTts.toString()))
        return 0;
    if (arguments != QStringList{u"-gc"_s})
        return 0;

    frmMain form(std::move(makeVoice));
    // Queued, so an unload raised during Form_Load still ends the program: quit() before exec()
    // would have no effect.
    QObject::connect(&form, &frmMain::Unloaded, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    form.Form_Load();
    return QCoreApplication::exec();
}

} // namespace ttsprog::mMain
