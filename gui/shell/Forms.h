#pragma once

#include <functional>
#include <memory>

#include <QDateTime>

#include "CommandWindows.h"
#include "Mail.h"
#include "Process.h"
#include "SpeechSender.h"
#include "SysTray.h"
#include "Wave.h"

namespace gui {

class CallWindows;
class CallsGrid;
class MainWindowLink;
class frmAnsweringMode;
class frmContact;
class frmEvents;
class frmMAPI;
class frmMain;
class frmProc;
class frmProperties;

// The owner of the desktop program's windows: it makes the main window and, during its load, the worker
// windows, keeps them while the program runs and unloads them at the exit. The main window's commands
// reach the other windows through it: the kept ones by their accessors, the others by Windows().
class Forms final {
public:
    // What the windows are given from outside: the tray component, the clock, what starts the line
    // service's program and the mail program, the wave component the main window's player plays
    // through, and the mail control of the test mail.
    struct Parts {
        SysTrayFactory makeSysTray = makeQtSysTray;
        std::function<std::unique_ptr<EzWave::WavePlayer>()> makeWave = [] {
            return std::make_unique<EzWave::Wave>();
        };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::shared_ptr<process::Launcher> launcher = std::make_shared<process::Launcher>();
        // The mail control of the Forward Call dialog's test mail.
        std::function<std::unique_ptr<EzMailSender::MailControl>()> makeMail = [] {
            return std::make_unique<EzMailSender::Mail>();
        };
    };

    explicit Forms(Parts parts);
    // An exit the program did not ask for (the event loop ended otherwise) still shuts down a loaded
    // main window in order.
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // The main window, loaded (not shown) on first use.
    frmMain& Main();
    bool IsMainLoaded() const;
    // Makes the main window's controls without loading it: nothing is read, written or shown yet.
    frmMain& PrepareMain();

    // The worker windows, in the order the main window's load makes them; unloaded all together. The
    // service manager is unloaded but kept until the owner goes, since the exit may come in the middle
    // of its own work.
    void LoadWorkerWindows(MainWindowLink& main);
    void UnloadWorkerWindows();

    // The worker windows; null before the main window's load made them and after the exit.
    frmProperties* Properties() const { return m_properties.get(); }
    frmAnsweringMode* AnsweringMode() const { return m_answeringMode.get(); }
    frmContact* Contact() const { return m_contact.get(); }
    frmEvents* Events() const { return m_events.get(); }
    frmMAPI* MAPI() const { return m_mapi.get(); }
    // The service manager; null before the main window's load made it.
    frmProc* Proc() const { return m_proc.get(); }
    // The call controller and the dialer, while the service manager has them.
    CallWindows* Calls() const { return m_callWindows.get(); }
    // The speech commands to the line service, through the service manager's channel ends while it is
    // loaded; the windows that speak or make wave files are given this.
    SpeechSender& Speech() { return m_speech; }

    // How the commands open the other windows; set before the main window loads, which enables the
    // commands whose window is there.
    CommandWindows& Windows() { return m_windows; }
    const CommandWindows& Windows() const { return m_windows; }

    const Parts& parts() const { return m_parts; }

    // The Call Details window on the grid's selected row, modal over owner: the main window's calls
    // grid, or the search window's results.
    void ShowCallDetails(CallsGrid& grid, QWidget* owner);
    // The search window, modal over the main window: a folder added to its scope list, the scope
    // entry of that text selected and the caller criteria filled where they are given.
    void ShowSearch(const QString& scopeEntry, const QString& scopeText, const QString& sCallerName,
                    const QString& sCallerNumber);

private:
    // The windows the commands open, each made for one opening. A window's change adds its line here.
    void ConnectWindows();

    Parts m_parts;
    CommandWindows m_windows;
    SpeechSender m_speech;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<frmProperties> m_properties;
    std::unique_ptr<frmAnsweringMode> m_answeringMode;
    std::unique_ptr<frmContact> m_contact;
    std::unique_ptr<frmEvents> m_events;
    std::unique_ptr<frmMAPI> m_mapi;
    std::unique_ptr<frmProc> m_proc;
    std::unique_ptr<CallWindows> m_callWindows;
};

} // namespace gui
