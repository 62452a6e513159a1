#include <QApplication>
#include <QIcon>
#include <QStringList>

#include "ExitSignals.h"
#include "SpeechEngine.h"
#include "frmMain.h"
#include "mdlMain.h"

int main(int argc, char** argv) {
    // The speech engine loads its data on a thread of its own while the program starts; the start-up
    // asks for it only later.
    speech::SpeechEngine::instance();
    QApplication app(argc, argv);
    // Closing the main window hides it in the tray; the program ends only when it exits.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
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
