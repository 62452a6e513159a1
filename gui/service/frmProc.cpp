/*
 * Connects the desktop program to the line service, which runs either as a process started from
 * here or as a system service, and offers the window that installs, removes, starts and stops that
 * service. Load() settles the mode, RunApp() joins the channel ends and brings the line service
 * up, and short rounds of "HELLO" then ask it to report. NTServiceControl::bRunAsProc holds the
 * mode, so it must be right before RunApp() branches on it. Some waits here let events through, so
 * m_unloaded is tested after them before the start-up goes on.
 */
#include "frmProc.h"

#include <array>

#include <QDeadlineTimer>
#include <QThread>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "MainWindowLink.h"
#include "NTServiceControl.h"
#include "RightToLeft.h"
#include "ServiceFiles.h"
#include "SysTray.h"
#include "Twips.h"
#include "frmMessenger.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"
#include "ui_frmProc.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// A service reports its new state within a few seconds; the bound only keeps a stuck one from
// holding the program.
constexpr int ServiceStateBoundMs = 20000;
// At one look every 100 ms, the 20000 ms bound allows about 200 looks at the service's state and
// the 2000 ms bound below about 20 tries to join.
constexpr int ServiceStatePollMs = 100;
// Joining the command channel after a stop succeeds only once something listens there again, which
// the restarted service does; the retries are kept short.
constexpr int CommandJoinBoundMs = 2000;

constexpr int Stopped = platform::service::SERVICE_STOPPED;
constexpr int Running = platform::service::SERVICE_RUNNING;

const QString Program = ChannelProtocol::ProgramVellumor.toString();
using Role = channels::ChannelControl::Role;

} // namespace

// Only wires the window up: nothing is joined or started and no timer runs before Load(). A null
// launcher is replaced by a default one, so m_launcher can be used without a test.
frmProc::frmProc(MainWindowLink* main, std::shared_ptr<process::Launcher> launcher)
    : udiOut(Role::Sending, Program), udiIn(Role::Receiving, Program), uDiTTS(Role::Sending, Program),
      udiProc(Role::Sending, Program), uDiCallerID(Role::Receiving, Program),
      udiIdle(Role::Receiving, Program), udiMail(Role::Receiving, Program),
      m_ui(std::make_unique<Ui::frmProc>()), m_main(main),
      m_launcher(launcher ? std::move(launcher) : std::make_shared<process::Launcher>()) {
    m_ui->setupUi(this);
    setObjectName(u"frmProc"_s);
    setWindowTitle(u"Service Manager"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(2460 / TwipsPerPixel, 2805 / TwipsPerPixel);
    m_ui->lblAccount->setText(u"&Account:"_s);
    m_ui->lblPassword->setText(u"&Password:"_s);
    m_ui->chkSystem->setText(u"&System Account"_s);
    m_ui->cmdInstall->setText(u"Install Service"_s);
    m_ui->cmdStart->setText(u"Start Service"_s);
    // Right to left, the labels and their boxes end at the right edge together.
    if (mdlTrans::bRTL)
        mirrorChildren(*this);

    tmrCheck.setInterval(1000);
    tmrHello.setInterval(1000);
    // Once started, this waits 3 s and then enables the hello timer, whose first two ticks send.
    // With the count at 0, a "HELLO" goes out about 4 s and 5 s after the start, and the tick at 6
    // s ends the round.
    tmrAfterCall.setInterval(3000);
    tmrAfterCall.setSingleShot(true);
    connect(&tmrCheck, &QTimer::timeout, this, &frmProc::RefreshServiceButtons);
    connect(&tmrHello, &QTimer::timeout, this, &frmProc::tmrHello_Timer);
    connect(&tmrAfterCall, &QTimer::timeout, this, &frmProc::EnableHello);
    // clicked comes from the user's action and not from setChecked(), so code that needs the
    // account boxes to match the check box calls chkSystem_Click() itself.
    connect(m_ui->chkSystem, &QCheckBox::clicked, this, &frmProc::chkSystem_Click);
    connect(m_ui->cmdInstall, &QPushButton::clicked, this, &frmProc::cmdInstall_Click);
    connect(m_ui->cmdStart, &QPushButton::clicked, this, &frmProc::cmdStart_Click);
    connect(&udiIn, &channels::ChannelControl::Received, this, &frmProc::udiIn_Received);
    connect(&uDiCallerID, &channels::ChannelControl::Received, this, &frmProc::uDiCallerID_Received);
    connect(&udiIdle, &channels::ChannelControl::Received, this, &frmProc::udiIdle_Received);
    connect(&udiMail, &channels::ChannelControl::Received, this, &frmProc::udiMail_Received);
}

frmProc::~frmProc() {
    Unload();
}

void frmProc::Load() {
    NTServiceControl::sAppPath = common::appPath() + u'/';
    // Brings the account box in line with the check box's initial state, as no click has done so
    // yet.
    chkSystem_Click();
    sCallStatus = u"NOTHING"_s;
    tmrCheck.start();
    // The start-up makes this window before the main window only for the service operations.
    if (!m_main)
        return;

    // A service found installed and running decides the mode, whatever was set before, and the
    // choice is stored. An installed service that is stopped leaves the mode as it was. This has
    // to come before RunApp(), which reads the flag.
    if (NTServiceControl::QueryServiceInstalled() == 0 && NTServiceControl::GetNTServiceState() == Running) {
        m_settings.Subkey = u"Properties\\TabGeneral"_s;
        m_settings.SetRegistryValue(u"ChkRunAsProc"_s, u"1"_s);
        NTServiceControl::bRunAsProc = true;
    }
    // The mail queue is loaded by the main window's load just before this window.
    RunApp();
    // RunApp() can pause while events are handled, so the exit may have come meanwhile; going on
    // would join a channel and start timers again after Unload().
    if (m_unloaded)
        return;
    // The first "HELLO" goes at once; the timer enabled below adds two more, one and two seconds
    // later.
    if (udiOut.Connect(ChannelProtocol::CommandChannel) && udiOut.Send(ChannelProtocol::HELLO.toString()))
        HelloSent();
    EnableHello();
    StartWatch();
}

void frmProc::Unload() {
    if (m_unloaded)
        return;
    // Set before anything is torn down, so a second call does nothing and a start-up still in its
    // pause stops when it resumes. The timers stop before the ends disconnect, because a later
    // hello tick would join the command channel again.
    m_unloaded = true;
    tmrCheck.stop();
    tmrHello.stop();
    tmrAfterCall.stop();
    StopWatch();
    // m_card is a QPointer: it reads null after the delete, and deleting a card that was never
    // loaded does nothing.
    delete m_card;
    for (channels::ChannelControl* control :
         {&udiOut, &udiIn, &uDiTTS, &udiProc, &uDiCallerID, &udiIdle, &udiMail})
        control->Disconnect();
}

// Needs a main window, which Load() has checked. In process mode the desktop's ends are joined
// first and the line service is started after them. In service mode the joins are tried first, and
// their outcome decides whether the service must be restarted.
void frmProc::RunApp() {
    mdlFunctions::bLoading = true;
    m_main->SysTray().setToolTip(sTrans(18));
    hide();
    if (!NTServiceControl::bRunAsProc) {
        JoinAllChannels();
        StartLineServiceProcess();
    } else {
        NTServiceControl::sAppPath = common::appPath() + u'/';
        chkSystem_Click();
        RefreshServiceButtons();
        // All four are tried, whatever the earlier ones gave.
        const bool command = udiOut.Connect(ChannelProtocol::CommandChannel);
        const bool reports = udiIn.Connect(ChannelProtocol::ReportChannel);
        const bool speech = uDiTTS.Connect(ChannelProtocol::SpeechChannel);
        const bool process = udiProc.Connect(ChannelProtocol::ProcessChannel);
        if (command && reports && speech && process) {
            // Goes through all seven ends, so the first four are connected a second time; the new
            // ones are caller identification, end of call and mail requests.
            JoinAllChannels();
        } else {
            m_main->SetLinePanelText(sTrans(18));
            // Not all four ends could be joined. If the service is running it holds them and has
            // to be restarted; in any other state there is nothing to stop, and whatever can be
            // joined is joined.
            lServiceState = NTServiceControl::GetNTServiceState();
            if (lServiceState == Running)
                RestartService();
            else
                JoinAllChannels();
        }
        // The restart pauses with events handled, so after an exit the main window's tray is left
        // alone.
        if (m_unloaded)
            return;
    }
    mdlFunctions::bLoading = false;
    m_main->SysTray().CloseBalloone();
    m_main->SysTray().setToolTip(mdlFunctions::sAppName);
}

void frmProc::JoinAllChannels() {
    const std::array<std::pair<channels::ChannelControl*, int>, 7> order = {{
        {&udiOut, ChannelProtocol::CommandChannel},
        {&udiIn, ChannelProtocol::ReportChannel},
        {&uDiTTS, ChannelProtocol::SpeechChannel},
        {&udiProc, ChannelProtocol::ProcessChannel},
        {&uDiCallerID, ChannelProtocol::CallerIdChannel},
        {&udiIdle, ChannelProtocol::CallEndChannel},
        {&udiMail, ChannelProtocol::MailRequestChannel},
    }};
    // A failed join is not reported and does not keep the later ends from being tried.
    for (const auto& [control, channel] : order)
        control->Connect(channel);
}

// The stop can take up to 20 s and the first join up to 2 s, both without handling events. The
// wait for the stop is skipped when the stop was refused, as it would then only run into its
// bound.
void frmProc::RestartService() {
    // The running service holds what the desktop program must join: it is stopped, the channels are
    // joined, and it is started again.
    if (NTServiceControl::StopNTService() == 0)
        WaitForServiceState(Stopped);
    const QDeadlineTimer bound(CommandJoinBoundMs);
    // The join is tried before the bound is looked at, so it happens at least once, and the other
    // ends are tried even if this one never succeeds.
    while (!udiOut.Connect(ChannelProtocol::CommandChannel) && !bound.hasExpired())
        QThread::msleep(ServiceStatePollMs);
    udiIn.Connect(ChannelProtocol::ReportChannel);
    uDiTTS.Connect(ChannelProtocol::SpeechChannel);
    udiProc.Connect(ChannelProtocol::ProcessChannel);
    uDiCallerID.Connect(ChannelProtocol::CallerIdChannel);
    udiIdle.Connect(ChannelProtocol::CallEndChannel);
    udiMail.Connect(ChannelProtocol::MailRequestChannel);
    // Pause() counts tenths of a second, so this is 4 s. Events are handled meanwhile; an exit in
    // that time leaves the service stopped.
    mdlFunctions::Pause(40);
    if (m_unloaded)
        return;
    NTServiceControl::StartNTService();
}

int frmProc::InstallRunServ() {
    lServiceState = NTServiceControl::GetNTServiceState();
    QString account = m_ui->txtAccount->text();
    const int created = NTServiceControl::InstallNTService(account, m_ui->txtPassword->text());
    // The box shows the account as the install call left it, which may differ from what was typed.
    m_ui->txtAccount->setText(account);
    if (created != 0) {
        m_ui->txtPassword->clear();
        // Only a service that exists can stop; one that could not be made is never waited for.
        if (NTServiceControl::QueryServiceInstalled() == 0)
            WaitForServiceState(Stopped);
    }
    mdlFunctions::Pause(30);
    const int started = NTServiceControl::StartNTService();
    lServiceState = NTServiceControl::GetNTServiceState();
    NTServiceControl::bRunAsProc = true;

    // Success is judged by whether the service exists now, not by the creation's result. If
    // creation fails because the service is already there and the start answers that it is
    // running, the result is still 0. When it does not exist, the creation's own error is
    // preferred, since it tells the cause.
    const int installed = NTServiceControl::QueryServiceInstalled();
    if (installed != 0) {
        const int error = created != 0 ? created : installed;
        mdlLog::WriteSysJournal(
            u"InstallRunServ->The line service could not be installed as a system service - "_s +
            QString::number(error));
        return error;
    }
    if (started != 0 && started != platform::service::ErrorServiceAlreadyRunning) {
        mdlLog::WriteSysJournal(
            u"InstallRunServ->The line service's system service could not be started - "_s +
            QString::number(started));
        return started;
    }
    return 0;
}

// Each wait follows only an accepted request. Both are bounded, so the removal is tried even when
// the service has not reported its stop in time. State 0 means that it is no longer installed.
void frmProc::UnInstallRunServ() {
    if (NTServiceControl::StopNTService() == 0)
        WaitForServiceState(Stopped);
    if (NTServiceControl::RemoveNTService() == 0)
        WaitForServiceState(0);
    NTServiceControl::bRunAsProc = false;
}

void frmProc::UnLoadApp() {
    // udiOut normally sends on the command channel; here it joins the report channel, where the
    // running program's udiIn listens.
    if (udiOut.Connect(ChannelProtocol::ReportChannel))
        udiOut.Send(ChannelProtocol::UnLoad_Me.toString());
}

// Returns without a result when the bound passes, so callers go on whether or not the state was
// reached.
void frmProc::WaitForServiceState(int state) {
    const QDeadlineTimer bound(ServiceStateBoundMs);
    while (NTServiceControl::GetNTServiceState() != state && !bound.hasExpired())
        QThread::msleep(ServiceStatePollMs);
}

void frmProc::showEvent(QShowEvent* event) {
    // Shown, the buttons tell the service's state at once rather than at the next tick.
    RefreshServiceButtons();
    QDialog::showEvent(event);
}

// The count is not reset here, so a call during a running round does not lengthen it.
void frmProc::EnableHello() {
    // Enabling the running timer keeps its count.
    if (!tmrHello.isActive())
        tmrHello.start();
}

// Ticks one and two send and raise the count to 2; the third stops the timer and zeroes the count
// for the next round. A failed send counts too, so an unreachable line service cannot keep the
// timer going, but HelloSent() is called only for a "HELLO" that really went out.
void frmProc::tmrHello_Timer() {
    if (lHelloCount >= 2) {
        tmrHello.stop();
        lHelloCount = 0;
        return;
    }
    if (udiOut.Connect(ChannelProtocol::CommandChannel) && udiOut.Send(ChannelProtocol::HELLO.toString()))
        HelloSent();
    ++lHelloCount;
}

void frmProc::RefreshServiceButtons() {
    bServiceInstalled = NTServiceControl::QueryServiceInstalled() == 0;
    Ui::frmProc& ui = *m_ui;
    if (!bServiceInstalled) {
        ui.cmdInstall->setText(u"Install Service"_s);
        ui.cmdInstall->setEnabled(true);
        ui.cmdStart->setEnabled(false);
        const bool ownAccount = !ui.chkSystem->isChecked();
        for (QWidget* control : {static_cast<QWidget*>(ui.txtAccount), static_cast<QWidget*>(ui.txtPassword),
                                 static_cast<QWidget*>(ui.lblAccount), static_cast<QWidget*>(ui.lblPassword)})
            control->setEnabled(ownAccount);
        ui.chkSystem->setEnabled(true);
        // lServiceState is not read on this path and keeps its last value; the disabled start
        // button keeps cmdStart_Click() from acting on it.
        return;
    }
    lServiceState = NTServiceControl::GetNTServiceState();
    ui.cmdInstall->setText(u"Uninstall Service"_s);
    // Uninstalling is offered only for a stopped service. In a state between stopped and running
    // both buttons are off, and the start button keeps its last text until a later tick reads a
    // settled state.
    ui.cmdInstall->setEnabled(lServiceState == Stopped);
    if (lServiceState == Stopped)
        ui.cmdStart->setText(u"Start Service"_s);
    else if (lServiceState == Running)
        ui.cmdStart->setText(u"Stop Service"_s);
    ui.cmdStart->setEnabled(lServiceState == Stopped || lServiceState == Running);
    for (QWidget* control : {static_cast<QWidget*>(ui.txtAccount), static_cast<QWidget*>(ui.txtPassword),
                             static_cast<QWidget*>(ui.lblAccount), static_cast<QWidget*>(ui.lblPassword),
                             static_cast<QWidget*>(ui.chkSystem)})
        control->setEnabled(false);
}

// Either way what was typed as the account is lost: checking the box writes the system account
// over it, unchecking empties it.
void frmProc::chkSystem_Click() {
    Ui::frmProc& ui = *m_ui;
    const bool system = ui.chkSystem->isChecked();
    // The password box keeps what was typed in it.
    if (system)
        ui.txtAccount->setText(QString::fromUtf16(NTServiceControl::LocalSystem));
    else
        ui.txtAccount->clear();
    for (QWidget* control : {static_cast<QWidget*>(ui.txtAccount), static_cast<QWidget*>(ui.txtPassword),
                             static_cast<QWidget*>(ui.lblAccount), static_cast<QWidget*>(ui.lblPassword)})
        control->setEnabled(!system);
}

void frmProc::cmdInstall_Click() {
    // The button may show a state up to a second old, so it is read afresh and the click is
    // dropped if the action no longer fits.
    RefreshServiceButtons();
    if (!m_ui->cmdInstall->isEnabled())
        return;
    m_ui->cmdInstall->setEnabled(false);
    if (bServiceInstalled) {
        // No stop is needed first: with a service installed, the refresh above leaves this button
        // enabled only when it is stopped.
        NTServiceControl::RemoveNTService();
    } else {
        QString account = m_ui->txtAccount->text();
        NTServiceControl::InstallNTService(account, m_ui->txtPassword->text());
        m_ui->txtAccount->setText(account);
        // The password is cleared whether or not the installation succeeded.
        m_ui->txtPassword->clear();
    }
    RefreshServiceButtons();
}

void frmProc::cmdStart_Click() {
    RefreshServiceButtons();
    if (!m_ui->cmdStart->isEnabled())
        return;
    m_ui->cmdStart->setEnabled(false);
    if (lServiceState == Running)
        NTServiceControl::StopNTService();
    else if (lServiceState == Stopped)
        NTServiceControl::StartNTService();
    // The service may still be changing state here; the button then stays disabled until the check
    // timer finds it stopped or running.
    RefreshServiceButtons();
}

} // namespace gui
