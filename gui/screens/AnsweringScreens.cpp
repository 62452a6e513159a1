/*
 * Draws the Answering Mode dialog, its one-call-in-N dialog and the Greeting Creator into picture
 * files. The first two go through prepare(), which lays out greeting files and stores settings
 * before a window is built, and they stop with false when that fails. The Greeting Creator
 * pictures skip prepare() and bring the form into its state through its own child widgets. The
 * result handed back is that of drawWindow.
 */
#include "AnsweringScreens.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "AppPaths.h"
#include "Fixture.h"
#include "RegistryRoutines.h"
#include "SpeechSender.h"
#include "Wave.h"
#include "frmAnsweringMode.h"
#include "frmGreetCreator.h"
#include "frmRecNumOfCallToRec.h"

using namespace Qt::StringLiterals;

namespace {

// A few greetings and legal notices to choose from, and settings that show every part of the tabs.
bool prepare() {
    const QDir home(common::appPath());
    for (const QString& name :
         {u"Greets/Welcome.wav"_s, u"Greets/Evening.wav"_s, u"LegalGreets/Notice.wav"_s}) {
        if (!home.mkpath(QFileInfo(name).path()))
            return false;
        QFile file(home.filePath(name));
        // A file already there is left as it is. Opening for writing creates an empty one only
        // where it is missing, and the QFile closes it at the end of the pass.
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            return false;
    }
    RegistryRoutines recording(u"Answer\\TabCallsRecord"_s);
    RegistryRoutines answering(u"Answer\\TabAnsweringMachine"_s);
    // The chain stops at the first setting that can't be stored, so the ones after it stay
    // unwritten and the caller draws nothing.
    return recording.SetRegistryValue(u"chkDetectPickUp"_s, u"1"_s) &&
           recording.SetRegistryValue(u"cmbRecWhen"_s, u"1"_s) &&
           recording.SetRegistryValue(u"lblNumOfCallToRec"_s, u"3"_s) &&
           recording.SetRegistryValue(u"chkLegalRecMSG"_s, u"1"_s) &&
           answering.SetRegistryValue(u"chkRunAnsIfNotAnswered"_s, u"1"_s) &&
           answering.SetRegistryValue(u"CmbGreetsMessages"_s, u"Welcome"_s) &&
           answering.SetRegistryValue(u"cmdRecordMessage"_s, u"1"_s);
}

} // namespace

bool saveAnsweringMode(const QString& file, int tab) {
    if (!prepare())
        return false;
    // Declared before the window, so it is destroyed after it.
    gui::SpeechSender speech;
    gui::frmAnsweringMode window(std::make_unique<EzWave::Wave>(), speech);
    window.TabControl1()->setCurrentIndex(tab);
    return drawWindow(window, file);
}

// As a click on the rule's description opens it.
bool saveRecNumOfCallToRec(const QString& file) {
    if (!prepare())
        return false;
    gui::SpeechSender speech;
    gui::frmAnsweringMode window(std::make_unique<EzWave::Wave>(), speech);
    window.show();
    gui::frmRecNumOfCallToRec dialog(window);
    return drawWindow(dialog, file);
}

// The text-to-speech source chosen, with a text and a name typed.
bool saveGreetCreator(const QString& file) {
    gui::SpeechSender speech;
    gui::frmGreetCreator creator(speech);
    // A click, not setChecked, so that handlers of the clicked signal run as they would for a
    // user.
    creator.findChild<QRadioButton*>(u"ptnTTS"_s)->click();
    creator.findChild<QPlainTextEdit*>(u"txtTTS"_s)
        ->setPlainText(u"Hello, you have reached Ann. Please leave a message after the tone."_s);
    creator.findChild<QLineEdit*>(u"txtGreetingName"_s)->setText(u"Holiday"_s);
    return drawWindow(creator, file);
}

// Recording from the microphone: the caption that blinks while it records, at its lit moment.
bool saveGreetCreatorRecording(const QString& file) {
    gui::SpeechSender speech;
    gui::frmGreetCreator creator(speech);
    creator.findChild<QLineEdit*>(u"txtGreetingName"_s)->setText(u"Holiday"_s);
    creator.findChild<QPushButton*>(u"cmdRec"_s)->click();
    // The result is kept rather than returned at once, so that the recording is stopped whether or
    // not the picture could be saved.
    const bool saved = drawWindow(creator, file);
    creator.findChild<QPushButton*>(u"cmdStopRec"_s)->click();
    return saved;
}
