/*
 * Draws the properties window, two messages it raises and the caller-ID window into image files.
 * makeWindow starts the line service and stores the settings before it constructs the window; its
 * callers then run LoadProperties and pick a page by its key. A modal message is grabbed from a
 * timer, because the click that opens it does not return until the message is closed. Each save
 * function returns whether its image was written.
 */
#include "PropertiesScreens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "RegistryRoutines.h"
#include "Tapi.h"
#include "AppPaths.h"
#include "frmCallerID.h"
#include "frmProperties.h"

using namespace Qt::StringLiterals;

namespace {

// Two line devices, the voices the line service publishes, and a few options set.
std::unique_ptr<gui::frmProperties> makeWindow(EzTapi::Tapi& tapi) {
    // Set before LineInitialize, with a semicolon between the two device names. The first name
    // must match the cmbModemDev value stored below.
    qputenv("VELLUMOR_SIMLINES", "US Robotics Voice Modem;Simulated Voice Modem");
    tapi.LineInitialize();
    RegistryRoutines voices(u"TTS51"_s);
    voices.CreateKey();
    for (const QString& voice : {u"English"_s, u"English (Scotland)"_s, u"French"_s})
        voices.SetRegistryValue(voice, QString());
    // One object writes to four subkeys in turn: assigning Subkey redirects the SetRegistryValue
    // calls after it, so each group of values must stay below its own assignment.
    RegistryRoutines settings(u"Properties\\TabDevices"_s);
    settings.SetRegistryValue(u"cmbModemDev"_s, u"US Robotics Voice Modem"_s);
    settings.Subkey = u"Properties\\TabGeneral"_s;
    settings.SetRegistryValue(u"chkMarkAsReadInPlay"_s, u"1"_s);
    settings.SetRegistryValue(u"txtlNumOfItemsInLast"_s, u"30"_s);
    settings.Subkey = u"Properties\\TabLineStat"_s;
    settings.SetRegistryValue(u"cmbLineStat"_s, u"2"_s);
    settings.SetRegistryValue(u"txtTimeOn"_s, u"4:00:00 PM"_s);
    settings.SetRegistryValue(u"txtTimeOff"_s, u"8:00:00 AM"_s);
    settings.Subkey = u"Properties\\TabTTS"_s;
    settings.SetRegistryValue(u"TTSVoices"_s, u"1"_s);
    settings.SetRegistryValue(u"sldrTTS"_s, u"2"_s);
    // Only a pointer to tapi is handed over, so it must outlive the window; the callers declare it
    // first, and it is therefore destroyed last.
    gui::frmProperties::Links links;
    links.tapi = &tapi;
    return std::make_unique<gui::frmProperties>(std::move(links));
}

} // namespace

bool saveProperties(const QString& file, const QString& page) {
    EzTapi::Tapi tapi;
    const std::unique_ptr<gui::frmProperties> window = makeWindow(tapi);
    window->LoadProperties();
    window->vbalTreeView1_NodeClick(page);
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    const bool saved = window->grab().save(file);
    window->hide();
    return saved;
}

bool saveCapabilityNotice(const QString& file) {
    EzTapi::Tapi tapi;
    const std::unique_ptr<gui::frmProperties> window = makeWindow(tapi);
    window->LoadProperties();
    window->vbalTreeView1_NodeClick(u"2"_s);
    window->show();
    bool saved = false;
    // Armed before the click, since the notice runs its own event loop inside click(). Closing the
    // notice lets click() return; with no modal widget up when the timer fires, saved stays false.
    QTimer::singleShot(300, [&] {
        if (QWidget* notice = QApplication::activeModalWidget()) {
            saved = notice->grab().save(file);
            notice->close();
        }
    });
    window->findChild<QAbstractButton*>(u"lblModemDeviceDetails"_s)->click();
    window->hide();
    return saved;
}

bool saveAutostartFailure(const QString& file) {
    QTemporaryDir config;
    QFile blocker(config.filePath(u"autostart"_s));
    // These checks come before the environment is changed, so an early return leaves it as it was.
    if (!config.isValid() || !blocker.open(QIODevice::WriteOnly))
        return false;
    // A plain file now holds the name autostart, so no folder of that name can be made in the
    // temporary folder.
    blocker.close();
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    EzTapi::Tapi tapi;
    const std::unique_ptr<gui::frmProperties> window = makeWindow(tapi);
    window->LoadProperties();
    window->vbalTreeView1_NodeClick(u"6"_s);
    window->findChild<QAbstractButton*>(u"chkRunOnStart"_s)->setChecked(true);
    window->show();
    bool saved = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* message = QApplication::activeModalWidget()) {
            saved = message->grab().save(file);
            message->close();
        }
    });
    window->cmdOK()->click();
    window->hide();
    qputenv("XDG_CONFIG_HOME", previous);
    return saved;
}

bool saveCallerID(const QString& file) {
    RegistryRoutines(u"Properties\\TabDevices\\CallerID"_s).SetRegistryValue(u"Tapi"_s, u"0"_s);
    QFile scenario(common::programPath(u"\\AT_Commands_Scenario.txt"_s));
    // The file is written before the window is constructed; write() reports an error as -1, hence
    // the test for a negative count.
    if (!scenario.open(QIODevice::WriteOnly) ||
        scenario.write("' Caller ID for a US Robotics modem\r\nATZ\r\nAT+VCID=1\r\n") < 0)
        return false;
    scenario.close();
    gui::frmCallerID window(gui::frmCallerID::Links{});
    // What a test of that scenario shows, and a call rung afterwards.
    window.setTxtReport(u"Results for - Device Name: US Robotics Voice Modem\r\nPort: 3\r\n"
                        u"ATZ\r\r\nOK\r\nAT+VCID=1\r\r\nOK\r\n\r\nRING\r\n\r\nDATE=0321\r\n"
                        u"TIME=1405\r\nNMBR=5551234\r\nNAME=Ann Example\r\n\r\nRING\r\n"_s);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    const bool saved = window.grab().save(file);
    window.hide();
    return saved;
}
