#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "Forms.h"

// The desktop program's start-up: its switches, one instance, the language, the first-run defaults,
// the speech engine and the line service's system service, then the main window.
namespace gui::mdlMain {

// The version text the About box and the menus show.
extern QString sVersion;
// The key of the folder the calls grid shows: a FolderKey, or "Last" for the recent calls. Every
// command on the calls goes by it.
extern QString sCurFolderKey;

// What start-up is given from outside. Tests hand in their own.
struct StartParts {
    Forms::Parts forms;
    // The speech engine is installed.
    std::function<bool()> isSapiInstalled;
    // Waits tenths of a second while events are handled (between the start-up balloons).
    std::function<void(qint32)> pause;
};

// The parts the program itself runs with.
StartParts programParts();

// What the program sets on its application object before the start: it runs on when its last window
// closes (into the tray), its icons fall back on the Adwaita theme, and it draws in ProgramStyle.
void SetUpApplication();

// Runs the start-up for the argument text (the command line after the program's name, compared
// whole and with case). The windows' owner with the main window loaded, shown or hidden in the tray
// with "-st"; nothing when the program ends here.
std::unique_ptr<Forms> Main(const QString& sCommand, StartParts parts);

} // namespace gui::mdlMain
