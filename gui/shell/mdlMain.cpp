#include "mdlMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTimer>

#include "AppPaths.h"
#include "NTServiceControl.h"
#include "ProgramStyle.h"
#include "RegionalFormat.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"
#include "SingleInstance.h"
#include "TransferJournal.h"
#include "Wave.h"
#include "frmMailDetails.h"
#include "frmMain.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace gui::mdlMain {

QString sVersion;
QString sCurFolderKey;

namespace {

using mdlTrans::sTrans;

constexpr int BalloonTimeOutMs = 30000;
// How long the start waits in silence for settings another program holds, and how often it looks
// again while it tells the owner so.
constexpr int SettingsQuietWaitMs = 2000;
constexpr int SettingsPollMs = 250;
constexpr QStringView EnglishFile = u"English.txt";
// The greeting and the legal notice the program folder comes with.
constexpr QStringView InstalledGreeting = u"Greeting";
constexpr QStringView InstalledNotice = u"Notice";
// How long the start waits for the main window to be drawn before it goes on with the rest.
constexpr int FirstPaintWaitMs = 1000;

// Calls painted at the first paint of the watched widget.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget& widget, std::function<void()> painted) : m_painted(std::move(painted)) {
        widget.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            m_painted();
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

// A start-up balloon and the wait that lets it be read; neither where no balloon reaches the user.
void balloon(frmSysTray& tray, const StartParts& parts, const QString& text, qint32 tenths,
             int icon = frmSysTray::IconInformation) {
    if (!tray.ShowsBalloons())
        return;
    tray.ShowBalloonTip(text, mdlFunctions::sAppName, icon, BalloonTimeOutMs);
    parts.pause(tenths);
}

// The language file Language\Select names; the English file when that names no file of \Trans\ with
// something in it or one that cannot be read whole, so the windows never come up without texts.
void LoadLanguage(RegistryRoutines& settings) {
    settings.Subkey = u"Language"_s;
    const QString chosen = settings.GetRegistryValue(u"Select"_s).toString();
    QString name = chosen;
    const QFileInfo file(common::programPath(u"\\Trans\\"_s + chosen));
    if (!mdlFunctions::IsValidFileName(chosen) || !file.isFile() || file.size() == 0) {
        name = EnglishFile.toString();
        if (!chosen.isEmpty() && chosen != EnglishFile)
            mdlLog::WriteSysJournal(u"LoadTrans->The language file \""_s + chosen +
                                    u"\" is missing or empty; English is used"_s);
    }
    const auto load = [](const QString& language) {
        const qint32 result = mdlTrans::LoadTrans(common::appPath() + u"\\Trans\\"_s + language);
        if (result != 0)
            mdlLog::WriteSysJournal(u"LoadTrans->The language file \""_s + language +
                                    u"\" could not be read whole ("_s + QString::number(result) + u')');
        return result;
    };
    if (load(name) != 0 && name != EnglishFile) {
        mdlLog::WriteSysJournal(u"LoadTrans->English is used"_s);
        load(EnglishFile.toString());
    }
    if (mdlTrans::bRTL)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

// Waits while another program holds the settings database, which every step of the start reads, and
// tells the owner so after a moment. False when the owner chose to end the program instead.
bool WaitForSettings() {
    if (!common::registry::isHeldElsewhere(SettingsQuietWaitMs))
        return true;
    // The settings name the language: until they are free the English texts tell.
    mdlTrans::LoadTrans(common::appPath() + u"\\Trans\\"_s + EnglishFile);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QMessageBox box(QMessageBox::Information, mdlFunctions::sAppName,
                    mdlFunctions::FillPlaceholder(sTrans(873), mdlFunctions::sAppName),
                    QMessageBox::NoButton);
    box.setObjectName(u"SettingsHeld"_s);
    box.setTextFormat(Qt::PlainText);
    box.addButton(sTrans(874), QMessageBox::RejectRole);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&box] {
        if (!common::registry::isHeldElsewhere(0))
            box.done(QMessageBox::Ok);
    });
    poll.start(SettingsPollMs);
    return box.exec() == QMessageBox::Ok;
}

// True when the speech engine is there; otherwise tells the user which package to install.
bool SpeechEngineCheck(const StartParts& parts) {
    if (parts.isSapiInstalled())
        return true;
    mdlFunctions::ShowMessage(u"The espeak-ng speech engine must be installed on your machine.\r\n"
                              u"Install the package espeak-ng-data (sudo apt install espeak-ng-data).\r\n"
                              u"After installation run "_s +
                                  mdlFunctions::sAppName + u" again."_s,
                              false);
    return false;
}

// A new program folder answers calls: the line on at start, the answering machine after four rings
// with the installed greeting, taking a message, and the installed legal notice chosen. Only what
// no one has set yet is written, so a folder laid out beforehand keeps its own settings; without a
// greeting the answering machine stays off, since the line service hangs up on a call it cannot greet.
void WriteAnsweringDefaults(RegistryRoutines& settings) {
    const auto missing = [&settings](const QString& key, const QString& name, const QString& value) {
        settings.Subkey = key;
        if (!settings.GetRegistryValue(name).isValid())
            settings.SetRegistryValue(name, value);
    };
    const auto installed = [](const QString& folder, const QString& name) {
        return QFileInfo(common::programPath(folder + name + u".wav"_s)).isFile();
    };
    missing(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
    if (installed(u"\\Greets\\"_s, InstalledGreeting.toString()))
        missing(u"Answer\\TabAnsweringMachine"_s, u"CmbGreetsMessages"_s, InstalledGreeting.toString());
    settings.Subkey = u"Answer\\TabAnsweringMachine"_s;
    if (!settings.GetRegistryValue(u"CmbGreetsMessages"_s).toString().isEmpty()) {
        missing(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, u"1"_s);
        missing(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, u"4"_s);
        missing(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s);
    }
    if (installed(u"\\LegalGreets\\"_s, InstalledNotice.toString()))
        missing(u"Answer\\TabCallsRecord"_s, u"cmbLegalRecMSG"_s, InstalledNotice.toString());
    // The N of "one call in N" that the window's own box falls back to: chosen later, the rule then
    // reads as it records, not "one call in 0".
    missing(u"Answer\\TabCallsRecord"_s, u"lblNumOfCallToRec"_s, u"3"_s);
}

// Returns once the window has been drawn for the first time, or after FirstPaintWaitMs when the window
// system does not show it (a window on another desktop). The user's input waits meanwhile: the commands
// that need a worker window find it made.
void WaitForFirstPaint(frmMain& main) {
    if (!main.isVisible() || main.isMinimized())
        return;
    QEventLoop loop;
    const PaintWatch watch(main, [&loop] { loop.quit(); });
    QTimer::singleShot(FirstPaintWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The owner sees the window before the worker windows are made and the line service and the mail
// program are started.
std::unique_ptr<Forms> LoadMainWindow(std::unique_ptr<Forms> forms, bool hidden) {
    frmMain& main = forms->PrepareMain();
    main.LoadWindow();
    if (hidden) {
        main.HideToTray();
    } else {
        main.show();
        WaitForFirstPaint(main);
    }
    main.LoadWorkerWindows();
    return forms;
}

std::unique_ptr<Forms> FirstRun(StartParts& parts, RegistryRoutines& settings) {
    settings.Subkey = u"MailForward\\Details"_s;
    settings.SetRegistryValue(u"txtMessage"_s, frmMailDetails::DefaultMessage());
    // Without a subject the calls' mails would go out without one until Restore Defaults is pressed; a
    // subject set before the first run stays.
    if (!settings.GetRegistryValue(u"txtSubject"_s).isValid())
        settings.SetRegistryValue(u"txtSubject"_s, frmMailDetails::DefaultSubject());
    // The display defaults of the oldest systems the product ran on have no counterpart here.

    std::unique_ptr<frmSysTray> tray = parts.forms.makeSysTray();
    balloon(*tray, parts, sTrans(390), 50);
    balloon(*tray, parts, sTrans(391), 20);
    {
        // The wave component that names the first sound device.
        EzWave::Wave liveUpdate;
        balloon(*tray, parts, sTrans(392), 20);
        if (!SpeechEngineCheck(parts))
            return nullptr;
        settings.Subkey = u"Properties\\TabDevices"_s;
        settings.SetRegistryValue(u"cmbSoundDev"_s, mdlFunctions::SoundDeviceName(liveUpdate, 0));
    }
    settings.Subkey.clear();
    settings.SetRegistryValue(u"First"_s, u"0"_s);
    settings.Subkey = u"Properties\\TabLineStat"_s;
    settings.SetRegistryValue(u"txtTimeOn"_s, common::longTime(QTime(16, 0)));
    settings.SetRegistryValue(u"txtTimeOff"_s, common::longTime(QTime(8, 0)));
    WriteAnsweringDefaults(settings);
    balloon(*tray, parts, sTrans(395), 35, frmSysTray::IconWarning);
    balloon(*tray, parts, mdlFunctions::FillPlaceholder(sTrans(396), mdlFunctions::sAppName), 25);
    tray.reset();
    // A first run always shows the window, also when started from the autostart entry.
    return LoadMainWindow(std::make_unique<Forms>(parts.forms), false);
}

std::unique_ptr<Forms> LaterRun(const QString& sCommand, StartParts& parts, RegistryRoutines& settings) {
    // The main window's controls are made while the speech engine may still be loading its data.
    auto forms = std::make_unique<Forms>(parts.forms);
    forms->PrepareMain();
    if (!SpeechEngineCheck(parts))
        return nullptr;
    settings.Subkey = u"Properties\\TabGeneral"_s;
    const QString runAsService = settings.GetRegistryValue(u"ChkRunAsProc"_s).toString();
    if (NTServiceControl::QueryServiceInstalled() != 0 && runAsService == u"1") {
        std::unique_ptr<frmSysTray> tray = parts.forms.makeSysTray();
        balloon(*tray, parts, sTrans(393), 20);
        settings.SetRegistryValue(u"ChkRunAsProc"_s, u"1"_s);
        frmProc proc;
        proc.Load();
        // A service that could not be installed is journalled there; it gets no "installed" balloon.
        if (proc.InstallRunServ() == 0) {
            balloon(*tray, parts, mdlFunctions::FillPlaceholder(sTrans(394), mdlFunctions::sAppName), 50);
        }
    }
    return LoadMainWindow(std::move(forms), sCommand == u"-st");
}

} // namespace

StartParts programParts() {
    return {Forms::Parts{}, mdlFunctions::IsSapiInstalled, mdlFunctions::Pause};
}

void SetUpApplication() {
    // Closing the main window hides it in the tray; the program ends only when it exits.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon::setFallbackThemeName(u"Adwaita"_s);
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

std::unique_ptr<Forms> Main(const QString& sCommand, StartParts parts) {
    mdlFunctions::sAppName = u"Vellumor 1.1"_s;
    sVersion = u"1.1.0.2"_s;
    if (!WaitForSettings())
        return nullptr;
    mdlLog::Start();
    if (sCommand == u"-uis") {
        frmProc proc;
        proc.Load();
        proc.UnInstallRunServ();
        parts.pause(10);
        return nullptr;
    }
    if (sCommand == u"-uia") {
        frmProc proc;
        proc.Load();
        proc.UnLoadApp();
        return nullptr;
    }
    if (common::otherInstanceRunning(u"Vellumor"_s))
        return nullptr;
    // A copy, move or deletion of calls that a previous run did not end is finished before any view
    // reads the store.
    const transfers::Finished cut = transfers::finishCut();
    if (cut.transfers > 0)
        mdlLog::WriteSysJournal(u"FinishTransfers->"_s + QString::number(cut.transfers) +
                                u" copy or move of calls cut off by the end of the program was finished"_s);
    if (cut.deletions > 0)
        mdlLog::WriteSysJournal(u"FinishTransfers->"_s + QString::number(cut.deletions) +
                                u" deletion of calls cut off by the end of the program was finished"_s);

    RegistryRoutines settings;
    LoadLanguage(settings);
    settings.Subkey.clear();
    const QString first = settings.GetRegistryValue(u"First"_s).toString();
    if (first.isEmpty() || first == u"1")
        return FirstRun(parts, settings);
    return LaterRun(sCommand, parts, settings);
}

} // namespace gui::mdlMain
