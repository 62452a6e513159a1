#pragma once

#include <memory>

#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "ChannelControl.h"
#include "Process.h"
#include "RegistryRoutines.h"
#include "frmMessenger.h"

namespace Ui {
class frmProc;
}

namespace gui {

class CallControls;
class MainWindowLink;

// The service manager: the desktop program's link to the line service. Its load brings the line service
// up (as a process it starts, or as the system service) and joins the desktop program's seven channel
// ends, through which every window talks to the line service; it turns the line service's reports into
// status texts, the line state, the call notifications and refreshes. It stays loaded, hidden, from the
// main window's load to the exit; its window (the service's account and buttons) is shown only on
// request.
class frmProc final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmProc)

public:
    // main: the loaded main window. Without one (the start-up's service operations) the load stops
    // before anything is joined or started. launcher starts the line service's program.
    explicit frmProc(MainWindowLink* main = nullptr, std::shared_ptr<process::Launcher> launcher = {});
    ~frmProc() override;

    // The window's load: the program folder, the account, the call state, the buttons' refresh; with a
    // main window, the mode, the line service and the first "HELLO".
    void Load();
    // Leaves the channels and stops the timers and the card: the program exits. Nothing runs after it.
    void Unload();

    // Creates the system service (under the window's account, the system account unless changed) and
    // starts it; service mode from now on. 0 when the service is installed and its start was accepted,
    // else the error number, which is also journalled.
    int InstallRunServ();
    // Stops the service, waits for it to stop, removes it; process mode from now on.
    void UnInstallRunServ();
    // Starts the line service's program as a process ("-gc") and watches it.
    void StartLineServiceProcess();
    // At the exit, for an "UNLOAD" nobody received: the line service process this window started is
    // still coming up and has not joined its channel, so it is asked to end by the stop signal, which
    // it takes as "UNLOAD".
    void EndStartedLineService();
    // Asks a desktop program that runs already to exit ("UnLoad_Me" on the report channel).
    void UnLoadApp();

    // The incoming-call notifications; safe to call more than once per call.
    void DoInCallActions();
    // The end-of-call notifications and refreshes.
    void DoEndCallActions();
    // A call progress text: the call controller's status bar, then panel 5 of the main window.
    void AddToLineDisplayStatusBar(const QString& text);

    // The call controller and the dialer, once their windows exist.
    void SetCallControls(CallControls* controls) { m_calls = controls; }
    CallControls* GetCallControls() const { return m_calls; }

    // The call card while it is loaded.
    frmMessenger* Messenger() const { return m_card; }
    // The call card, loaded when it is not: a card on screen is reused.
    frmMessenger& Card();
    // Unloads the card at once, wherever it is; the next Card() loads one that reads its look again.
    void UnloadCard();

    // The main window it drives; null without one.
    MainWindowLink* MainWindow() const { return m_main; }

    // The call state: "NOTHING", "INCOME" or "ANSWERED".
    QString sCallStatus;
    // The current call is to be recorded as a conversation.
    bool bRecCall = false;
    // The service's last state read (0 not installed, 1 stopped, 4 running) and installed test.
    int lServiceState = 0;
    bool bServiceInstalled = false;
    // Ticks of the hello timer since it was enabled.
    int lHelloCount = 0;

    // The channel ends, joined by the load in this order.
    channels::ChannelControl udiOut;      // 108, desktop to the line controller; 107 for "UnLoad_Me"
    channels::ChannelControl udiIn;       // 107, the line service's reports
    channels::ChannelControl uDiTTS;      // 106, desktop to the line service's speech
    channels::ChannelControl udiProc;     // 105, desktop to the line service's main form
    channels::ChannelControl uDiCallerID; // 109, caller identification
    channels::ChannelControl udiIdle;     // 110, end of call
    channels::ChannelControl udiMail;     // 111, mail requests

    // "HELLO" one and two seconds after it is enabled; the service buttons' refresh every second.
    QTimer tmrHello;
    QTimer tmrCheck;
    // Each second: is the line service still there to answer?
    QTimer tmrWatch;

signals:
    // The line service reported its line state: 0 on, 1 off, 2 automatic.
    void LineStateReported(int nState);
    // The line service asks for a mail to be sent through the desktop program's mail queue.
    void MailRequested(const QString& sTo, const QString& sSubject, const QString& sContent,
                       const QString& sFilePath);

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Handler = void (frmProc::*)(const QStringList& fields);

    void RunApp();
    void JoinAllChannels();
    void RestartService();
    void RefreshServiceButtons();
    void chkSystem_Click();
    void cmdInstall_Click();
    void cmdStart_Click();
    void tmrHello_Timer();
    void EnableHello();
    // Polls the service's state until it reads `state` or the bound passes, handling no events meanwhile.
    void WaitForServiceState(int state);

    // The receivers of the four report channels and the reactions they dispatch to.
    void udiIn_Received(const QString& text);
    void uDiCallerID_Received(const QString& text);
    void udiIdle_Received(const QString& text);
    void udiMail_Received(const QString& text);
    bool Dispatch(const QString& text, std::initializer_list<std::pair<QStringView, Handler>> handlers);
    void ReportIncoming(const QStringList& fields);
    void ReportCommIncoming(const QStringList& fields);
    void ReportConnected(const QStringList& fields);
    void ReportDisconnected(const QStringList& fields);
    void ReportIdle(const QStringList& fields);
    void ReportMonitorDigit(const QStringList& fields);
    void ReportRing(const QStringList& fields);
    void ReportPlayGreet(const QStringList& fields);
    void ReportRecMessage(const QStringList& fields);
    void ReportPlayLegalGreet(const QStringList& fields);
    void ReportRecCall(const QStringList& fields);
    void ReportLineStatus(const QStringList& fields);
    void ReportMail(const QStringList& fields);
    void ReportDialing(const QStringList& fields);
    void ReportUnLoadMe(const QStringList& fields);
    void ReportCallerId(const QStringList& fields);
    void TakeRecordFlag(const QStringList& fields, int element);

    void OnIncomingCall();
    void OnRing(int count);
    void OnTapiConnected();
    void OnTapiDialing();
    void OnMonitorDigit(const QString& text);
    // `waiting`: the line is closed only until its device is there.
    void OnLineStatus(int mode, bool automatic, bool waiting = false);
    // Keeps a reported line state as the owner's (0 on, 1 off, 2 automatic). The line service reports
    // the line closed while it unloads too, which is no one's choice: a closed line that differs from
    // the stored state is kept only once the line service, asked again, still reports it. Nor is a line
    // closed while its device is looked for, opened or away (`waiting`): that is never kept.
    void StoreLineState(int state, bool waiting = false);
    void OnCallIdle();
    void OnCallerId(const QStringList& caller);
    void SetCallStatus(const QString& status);

    void ApplyCardSettings(frmMessenger& card) const;
    // The caller as the notifications show it: name, two blanks, number, and " - " and the contact
    // when there is one.
    QString CallerText(bool withContact) const;
    // The contact picture's file in the pictures folder; empty when none is named.
    QString ContactPicturePath() const;

    std::unique_ptr<Ui::frmProc> m_ui;
    MainWindowLink* m_main;
    std::shared_ptr<process::Launcher> m_launcher;
    CallControls* m_calls = nullptr;
    RegistryRoutines m_settings;
    QPointer<frmMessenger> m_card;
    // Enables the hello timer once the wait after a call is over.
    QTimer tmrAfterCall;
    bool m_unloaded = false;
    // A "HELLO" went out to confirm a report of the line closed.
    bool m_confirmingClosedLine = false;

    // The watch over the line service (frmProcWatch.cpp). A line service that ends, or leaves a "HELLO"
    // unanswered, shows the line as off and is journalled; in process mode it is started again, at
    // most a few times a minute.
    void StartWatch();
    void StopWatch();
    void WatchProcess(qint64 pid);
    void HelloSent();
    void HelloAnswered();
    void tmrWatch_Timer();
    void LineServiceGone();
    bool RestartAllowed();
    bool m_lineGone = false;
    // A line service is judged only once it answered, once the time it has to come up passed, or once
    // the process started for it ended.
    bool m_lineAnswered = false;
    bool m_processEnded = false;
    QDeadlineTimer m_startGrace;
    QDeadlineTimer m_helloDeadline{QDeadlineTimer::Forever};
    std::unique_ptr<QSocketNotifier> m_processEnd;
    QList<QDeadlineTimer> m_restarts;

    // The per-call record the notifications show.
    QString sCallerName;
    QString sCallerNumber;
    QString sContactName;
    QString sContactPicture;
    QString sCallTypeCode;
};

} // namespace gui
