#include <QApplication>
#include <QStringList>

#include "ExitSignals.h"
#include "SpeechEngine.h"
#include "frmMain.h"
#include "mdlMain.h"

namespace {

// "-uia" (ask the running copy to exit) and "-uis" (remove the line service's system service) show no
// window: from a terminal or a script without a display they run on the offscreen platform rather
// than end on a display they cannot open.
void windowlessWhereNoDisplay(int argc, char** argv) {
    const bool windowless = argc == 2 && (qstrcmp(argv[1], "-uia") == 0 || qstrcmp(argv[1], "-uis") == 0);
    if (windowless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv) {
    windowlessWhereNoDisplay(argc, argv);
    // The desktop program never speaks itself (the line service does): the voice list kept in the
    // program folder (or, when the speech engine's data changed, the speechvoices program) tells whether
    // the speech engine is there while this one starts, and espeak-ng with its sound server libraries
    // stays out of this program's memory.
    speech::SpeechEngine::listVoicesApart();
    QApplication app(argc, argv);
    gui::mdlMain::SetUpApplication();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    // The end of the session may come at any time from here on: it exits in order.
    std::unique_ptr<gui::Forms> forms;
    bool endRequested = false;
    const gui::ExitSignals exitSignals([&] {
        if (forms)
            forms->Main().ExitApp();
        else
            endRequested = true;
    });
    forms = gui::mdlMain::Main(arguments.join(u' '), gui::mdlMain::programParts());
    if (!forms || endRequested)
        return 0;
    QObject::connect(&forms->Main(), &gui::frmMain::Unloaded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return QApplication::exec();
}
