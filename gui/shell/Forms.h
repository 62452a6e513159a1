#pragma once

#include <functional>
#include <memory>

#include <QDateTime>

#include "Process.h"
#include "SysTray.h"
#include "Wave.h"

namespace gui {

class CallWindows;
class MainWindowLink;
class frmAnsweringMode;
class frmContact;
class frmEvents;
class frmMAPI;
class frmMain;
class frmProc;
class frmProperties;

// The owner of the desktop program's windows: it makes the main window and, during its load, the worker
// windows, keeps them while the program runs and unloads them at the exit.
class Forms final {
public:
    // What the windows are given from outside: the tray component, the clock, what starts the line
    // service's program and the mail program, and the wave component the main window's player plays
    // through.
    struct Parts {
        SysTrayFactory makeSysTray = makeQtSysTray;
        std::function<std::unique_ptr<EzWave::WavePlayer>()> makeWave = [] {
            return std::make_unique<EzWave::Wave>();
        };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::shared_ptr<process::Launcher> launcher = std::make_shared<process::Launcher>();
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
    void PrepareMain();

    // The worker windows, in the order the main window's load makes them; unloaded all together. The
    // service manager is unloaded but kept until the owner goes, since the exit may come in the middle
    // of its own work.
    void LoadWorkerWindows(MainWindowLink& main);
    void UnloadWorkerWindows();

    // The service manager; null before the main window's load made it.
    frmProc* Proc() const { return m_proc.get(); }
    // The mail queue; null before the main window's load made it and after the exit.
    frmMAPI* MAPI() const { return m_mapi.get(); }

    const Parts& parts() const { return m_parts; }

private:
    Parts m_parts;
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
