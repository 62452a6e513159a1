/*
 * Draws the pages of the Events window and the call card its tries bring up. Each picture starts
 * from an EventsWindow, which stores sample sounds and settings and then builds the window on its
 * own call process and speech sender. The previews press the window's own controls, so the card is
 * made and filled by frmEvents and is then fetched from the shared frmProc to be drawn.
 */
#include "EventsScreens.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "AppPaths.h"
#include "Fixture.h"
#include "RegistryRoutines.h"
#include "SpeechSender.h"
#include "Wave.h"
#include "frmEvents.h"
#include "frmMessenger.h"
#include "frmProc.h"

using namespace Qt::StringLiterals;

namespace {

// Three sounds, and the events an owner sets: the card with a sound and a spoken text as a call comes
// in, a balloon when it ends, the card sliding in a personal look.
void setUp() {
    // The program writes its paths with backslashes; mapPath turns this one into a path that QDir
    // and QFile can use.
    const QString sounds = common::mapPath(common::appPath() + u"\\Sound\\"_s);
    QDir().mkpath(sounds);
    for (const QString& name : {u"Bell.wav"_s, u"Chime.wav"_s, u"Ring.wav"_s}) {
        QFile sound(sounds + u'/' + name);
        sound.open(QIODevice::WriteOnly);
    }
    RegistryRoutines settings(u"Events\\TabInCommingCall"_s);
    for (const auto& [name, value] :
         QList<std::pair<QString, QString>>{{u"chkICViewCD"_s, u"1"_s},
                                            {u"cmbCallDisplayStyleIncomming"_s, u"0"_s},
                                            {u"chkPlayInCall"_s, u"1"_s},
                                            {u"CmbPlayWhenCall"_s, u"Chime.wav"_s},
                                            {u"chkSayInCommingCall"_s, u"1"_s},
                                            {u"IC_txtTTS"_s, u"A call from <CALLER_NAME>"_s},
                                            {u"chkWhenCallerID"_s, u"1"_s}})
        settings.SetRegistryValue(name, value);
    // The same object is pointed at the next group of settings by changing its Subkey, so the
    // order of these blocks decides where each value lands.
    settings.Subkey = u"Events\\TabDisconnectCall"_s;
    for (const auto& [name, value] :
         QList<std::pair<QString, QString>>{{u"chkDCViewCD"_s, u"1"_s},
                                            {u"cmbCallDisplayStyleDiconnect"_s, u"1"_s},
                                            {u"chkOnlyIfGotMessage"_s, u"1"_s}})
        settings.SetRegistryValue(name, value);
    // Colours are numbers with red in the lowest byte, the order SetBoxColour in
    // frmEventsPreviews.cpp takes apart. So 8388608 (0x800000) is a dark blue, 15794175 (0xF0FFFF)
    // is red 255, green 255, blue 240, and 128 is a dark red.
    settings.Subkey = u"Events\\Advanced"_s;
    for (const auto& [name, value] : QList<std::pair<QString, QString>>{{u"chkAnimate"_s, u"1"_s},
                                                                        {u"sldAnimateVal"_s, u"40"_s},
                                                                        {u"chkClosePersonalAfrter"_s, u"1"_s},
                                                                        {u"txtCLosePersonalAfter"_s, u"10"_s},
                                                                        {u"txtCLoseBallonAfter"_s, u"30"_s},
                                                                        {u"Style"_s, u"Personal"_s},
                                                                        {u"picTitle"_s, u"8388608"_s},
                                                                        {u"picBG"_s, u"15794175"_s},
                                                                        {u"picFont"_s, u"128"_s}})
        settings.SetRegistryValue(name, value);
}

// Keeps the window together with the objects it points to. Members are destroyed in reverse order,
// so window, declared last, goes before the proc and speech it uses; moving it up would leave it
// with dangling pointers.
struct EventsWindow {
    EventsWindow() {
        // The settings are stored before the window is built, so the window can start from them.
        setUp();
        gui::frmEvents::Links links;
        // The function holds this object's address, so an EventsWindow has to stay where it was
        // created.
        links.proc = [this] { return &proc; };
        links.speech = &speech;
        links.wave = std::make_unique<EzWave::Wave>();
        window = std::make_unique<gui::frmEvents>(std::move(links));
    }
    gui::frmProc proc;
    gui::SpeechSender speech;
    std::unique_ptr<gui::frmEvents> window;
};

} // namespace

bool saveEvents(const QString& file, int page) {
    EventsWindow events;
    events.window->TabControl1()->setCurrentIndex(page);
    return drawWindow(*events.window, file);
}

bool saveEventsWithoutCard(const QString& file) {
    EventsWindow events;
    // Unticking the card box is what greys the link, so it is done on the live window before the
    // picture.
    events.window->findChild<QCheckBox*>(u"chkViewCD_IC"_s)->setChecked(false);
    events.window->TabControl1()->setCurrentIndex(0);
    return drawWindow(*events.window, file);
}

// The personal picture goes through the Test button, which stores the Advanced page and loads the
// card anew. The other one goes through the "Try it" link, where the stored display style 0 leads
// to the card, while 1 would lead to the tray balloon.
bool saveEventsPreview(const QString& file, bool personalTest) {
    EventsWindow events;
    gui::frmEvents& window = *events.window;
    window.show();
    // Placed at once, so the picture shows the card where it stays.
    window.findChild<QCheckBox*>(u"chkAnimate"_s)->setChecked(false);
    if (personalTest) {
        window.findChild<QPushButton*>(u"cndTest"_s)->click();
    } else {
        // The card reads its look from the settings: here the standard one.
        RegistryRoutines(u"Events\\Advanced"_s).SetRegistryValue(u"Style"_s, u"Default"_s);
        // The signal is emitted directly, which spares finding the link's place inside the label
        // for a mouse click.
        emit window.findChild<QLabel*>(u"lblTry_IC"_s)->linkActivated(u"try"_s);
    }
    // No card here means that the try did not bring one up, and there is nothing to draw.
    gui::frmMessenger* card = events.proc.Messenger();
    if (!card)
        return false;
    QApplication::processEvents();
    const bool saved = card->grab().save(file);
    window.hide();
    events.proc.UnloadCard();
    return saved;
}
