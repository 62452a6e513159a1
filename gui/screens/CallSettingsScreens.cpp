/*
 * Draws the Remote Access, voice-menu and Forward Call dialogs as they look over stored settings.
 * The Remote Access and Forward Call functions write their settings first and build the window
 * afterwards, then select the tab; the voice menu is drawn over what the folder already holds. The
 * shared save() shows the window and takes the picture.
 */
#include "CallSettingsScreens.h"

#include <QApplication>
#include <QTabWidget>

#include "Mail.h"
#include "Process.h"
#include "RegistryRoutines.h"
#include "SpeechSender.h"
#include "frmAccess.h"
#include "frmAccessPhoneProp.h"
#include "frmForward.h"

using namespace Qt::StringLiterals;

namespace {

// Showing only queues the layout and paint events, so they are processed before the grab. The
// result is false when the picture file can't be written.
bool save(QWidget& widget, const QString& file) {
    widget.show();
    widget.activateWindow();
    QApplication::processEvents();
    return widget.grab().save(file);
}

// Handed to the dialogs as a function, so they can ask for the time when they need it instead of
// holding the moment they were built.
QDateTime now() {
    return QDateTime::currentDateTime();
}

} // namespace

bool saveRemoteAccess(const QString& file, int tab) {
    RegistryRoutines phone(u"RemoteAccess\\TabPhoneAccess"_s);
    phone.SetRegistryValue(u"chkAllowRemoteAccess"_s, u"1"_s);
    // The digits to enter, like the web password below, go through SetProtectedRegistryValue,
    // while the other settings are stored with the plain call.
    phone.SetProtectedRegistryValue(u"txtDigitsToEnter"_s, u"4711"_s);
    phone.SetRegistryValue(u"cmbConfirmDigit"_s, u"#"_s);
    phone.SetRegistryValue(u"chkAllowCallerNameNumAccess"_s, u"1"_s);
    phone.SetRegistryValue(u"txtAccessCallerName"_s, u"Ann Lee"_s);
    phone.SetRegistryValue(u"txtAccessCallerNumber"_s, u"5550100"_s);
    RegistryRoutines web(u"RemoteAccess\\TabInternetAccess"_s);
    web.SetRegistryValue(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    web.SetRegistryValue(u"txtWWWPort"_s, u"8080"_s);
    web.SetRegistryValue(u"chkWWWProtect"_s, u"1"_s);
    web.SetRegistryValue(u"txtWWWUserName"_s, u"ann"_s);
    web.SetProtectedRegistryValue(u"txtWWWPass"_s, u"example password"_s);
    gui::SpeechSender speech;
    gui::frmAccess window(nullptr, speech, now);
    // The tab is chosen after the window is built and before it is shown, so the picture holds
    // only that page.
    window.TabControl1()->setCurrentIndex(tab);
    return save(window, file);
}

bool saveVoiceMenu(const QString& file) {
    gui::SpeechSender speech;
    gui::frmAccessPhoneProp window(speech, now);
    // The fresh folder's first settings hold the menu as its first OK would store it.
    return save(window, file);
}

bool saveForward(const QString& file, int tab) {
    RegistryRoutines mail(u"Forward\\Mail"_s);
    mail.SetRegistryValue(u"chkSendToMail"_s, u"1"_s);
    mail.SetRegistryValue(u"cmbActMail"_s, u"1"_s);
    mail.SetRegistryValue(u"txtMailTo"_s, u"ann@example.org"_s);
    RegistryRoutines app(u"Forward\\App"_s);
    app.SetRegistryValue(u"chkApp"_s, u"1"_s);
    app.SetRegistryValue(u"cmbActApp"_s, u"0"_s);
    app.SetRegistryValue(u"txtAppTo"_s,
                         u"/usr/local/bin/call-note \"<CALLER_NAME>\" <CALLER_NUMBER> <DATE>"_s);
    // Declared before the window that receives it, so the launcher is destroyed after the window.
    process::Launcher launcher;
    gui::frmForward window(std::make_unique<EzMailSender::Mail>(), nullptr, launcher);
    window.TabControl1()->setCurrentIndex(tab);
    return save(window, file);
}
