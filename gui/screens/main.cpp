// Draws every window built so far, on a fixture program folder, into one PNG each.
//   screens --program build/program --out build/screens
#include <functional>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

#include "Fixture.h"
#include "Forms.h"
#include "frmLog.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace {

bool save(QWidget& widget, const QString& file) {
    widget.show();
    widget.activateWindow();
    QApplication::processEvents();
    return widget.grab().save(file);
}

// The main window as its owner loads it, on an empty calls store; the owner's exit afterwards saves
// its layout in the fixture.
bool saveMainWindow(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    return save(forms.Main(), file);
}

struct Screen {
    QString name;
    bool rightToLeft;
    std::function<bool(const QString& file)> draw;
};

// The windows, each drawn on its own; a later window adds a line here.
QList<Screen> screens() {
    const auto journal = [](const QString& file) {
        gui::frmLog window;
        return save(window, file);
    };
    return {
        {u"frmMain"_s, false, saveMainWindow},
        {u"frmLog"_s, false, journal},
        {u"frmMain-rtl"_s, true, saveMainWindow},
        {u"frmLog-rtl"_s, true, journal},
    };
}

// A message box is modal: it is drawn from inside its own loop, then answered.
bool saveMessageBox(const QString& file, const QString& prompt) {
    bool saved = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            saved = box->grab().save(file);
            box->close();
        }
    });
    gui::mdlFunctions::ShowMessage(prompt, true);
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QIcon::setFallbackThemeName(u"Adwaita"_s);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({u"program"_s, u"A laid-out program folder (build/program)."_s, u"dir"_s});
    parser.addOption({u"out"_s, u"Where the PNG files go."_s, u"dir"_s});
    parser.process(app);
    QTextStream err(stderr);
    const QString out = parser.value(u"out"_s);
    if (out.isEmpty() || !parser.isSet(u"program"_s) || !QDir().mkpath(out)) {
        err << "usage: screens --program DIR --out DIR\n";
        return 2;
    }

    const Fixture fixture(parser.value(u"program"_s));
    if (!fixture.isValid()) {
        err << "cannot lay out the fixture program folder\n";
        return 1;
    }
    int failed = 0;
    const auto report = [&](bool ok, const QString& name) {
        QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << name << ".png\n";
        failed += ok ? 0 : 1;
    };
    gui::mdlTrans::LoadTrans(fixture.path() + u"/Trans/English.txt");
    for (const Screen& screen : screens()) {
        if (screen.rightToLeft && !gui::mdlTrans::bRTL) {
            // Right to left stays on from here, as it does in the program.
            gui::mdlTrans::LoadTrans(fixture.rightToLeftLanguage());
            QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        }
        report(screen.draw(QDir(out).filePath(screen.name + u".png")), screen.name);
    }
    const QString question =
        gui::mdlFunctions::FillPlaceholder(gui::mdlTrans::sTrans(641), u"/home/ann/calls.txt"_s);
    report(saveMessageBox(QDir(out).filePath(u"message-rtl.png"_s), question), u"message-rtl"_s);
    return failed == 0 ? 0 : 1;
}
