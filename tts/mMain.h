#pragma once

#include <QStringList>

#include "frmMain.h"

namespace ttsprog::mMain {

// The start-up: one instance per program folder, run only with the command line exactly "-gc";
// otherwise it ends at once, silently. Returns the exit code once the form has unloaded.
int Main(const QStringList& arguments, frmMain::VoiceMaker makeVoice);

} // namespace ttsprog::mMain
