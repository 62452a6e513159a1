#pragma once

#include <functional>
#include <optional>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "CallControls.h"
#include "FakeSysTray.h"
#include "MainWindowLink.h"
#include "Process.h"
#include "mdlFunctions.h"

// The state a call leaves in the desktop program, as at its start: no call ended unseen, the once-per-
// call flags clear, no dialled call under way.
inline void resetCallState() {
    namespace mf = gui::mdlFunctions;
    mf::lNewCallsCount = 0;
    mf::bInCallActionsDone = false;
    mf::bEndActionsDone = false;
    mf::bIdleHandled = false;
    mf::bCallOutStandard = false;
    mf::bCallOutRecord = false;
    mf::lCallOutSeconds = 0;
}

// The main window as the service manager drives it: every call goes into one log, with the tray's,
// as "panel <text>", "button <caption> <image>", "checks on|off", "balloon ...", "blink", "show",
// "call control", "exit", "reload", "refresh", "diary folders shown|hidden".
class FakeMainWindow final : public gui::MainWindowLink {
public:
    FakeMainWindow() : tray(log) {}

    void SetLinePanelText(const QString& text) override {
        panel = text;
        log << u"panel " + text;
    }
    void SetLineButton(const QString& caption, int image) override {
        log << QStringLiteral("button %1 %2").arg(caption).arg(image);
    }
    void SetLineChecks(bool bLineOn) override {
        log << (bLineOn ? QStringLiteral("checks on") : QStringLiteral("checks off"));
    }
    gui::frmSysTray& SysTray() override { return tray; }
    void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) override {
        tray.ShowBalloonTip(sMsg, sTitle, gui::frmSysTray::IconInformation, 30000);
    }
    void StartBlink() override { log << QStringLiteral("blink"); }
    void ShowMainWindow() override { log << QStringLiteral("show"); }
    void DisplayCallControl(bool bClose) override {
        log << (bClose ? QStringLiteral("call control closed") : QStringLiteral("call control"));
    }
    void ExitApp() override { log << QStringLiteral("exit"); }
    void ReloadShownFolder() override { log << QStringLiteral("reload"); }
    void RefreshAfterCall() override { log << QStringLiteral("refresh"); }
    void ShowDiaryFolders(bool bShow) override {
        log << (bShow ? QStringLiteral("diary folders shown") : QStringLiteral("diary folders hidden"));
    }

    // The entries that begin with prefix, in order.
    QStringList entries(const QString& prefix) const {
        return log.filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

    QStringList log;
    QString panel;
    FakeSysTray tray;
};

// The call controller and the dialer: what the service manager asked of them, as
// "status <text>", "caller <name>|<number>|<contact>", "picture <path>", "made", "shown", "unloaded",
// "buttons", "ready", "dialer <text>", "dialer buttons on|off", "dialer timer on|off", "dial <number>"
// ("dial" alone when the dialer keeps its number).
class FakeCallControls final : public gui::CallControls {
public:
    void SetLineDisplayStatus(const QString& text) override { log << u"status " + text; }
    void SetLineDisplayCaller(const QString& sName, const QString& sNumber,
                              const QString& sContact) override {
        log << u"caller " + sName + u'|' + sNumber + u'|' + sContact;
    }
    void SetLineDisplayPicture(const QString& sPath) override { log << u"picture " + sPath; }
    void MakeLineDisplay() override { log << QStringLiteral("made"); }
    void ShowLineDisplay() override { log << QStringLiteral("shown"); }
    void UnloadLineDisplay() override { log << QStringLiteral("unloaded"); }
    void RangButtons() override { log << QStringLiteral("buttons"); }
    bool DialerLoaded() const override { return dialer; }
    void CallReady() override { log << QStringLiteral("ready"); }
    void SetDialerStatus(const QString& text) override { log << u"dialer " + text; }
    void SetDialerCallButtons(bool bEnabled) override {
        log << (bEnabled ? QStringLiteral("dialer buttons on") : QStringLiteral("dialer buttons off"));
    }
    void SetDialerTimer(bool bEnabled) override {
        log << (bEnabled ? QStringLiteral("dialer timer on") : QStringLiteral("dialer timer off"));
    }
    QString DialerNumber() const override { return QStringLiteral("5550100"); }
    void ShowDialer(const std::optional<QString>& sNumber) override {
        log << (sNumber ? u"dial " + *sNumber : QStringLiteral("dial"));
    }

    QStringList log;
    bool dialer = false;
};

// Records the programs it is asked to start instead of starting them; onStart runs at each start.
class FakeLauncher final : public process::Launcher {
public:
    process::StartResult start(const QString& program, const QStringList& arguments) override {
        started << program + u' ' + arguments.join(u' ');
        if (onStart)
            onStart();
        // Started, as far as the caller can tell, but no process anyone may watch or stop.
        return {true, 0, 0, {}};
    }

    QStringList started;
    std::function<void()> onStart;
};
