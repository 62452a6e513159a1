#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace e2e {

// A session bus of the test's own (dbus-daemon), so that the desktop services a program finds on it
// are the ones the test puts there. The destructor stops it.
class SessionBus {
    Q_DISABLE_COPY_MOVE(SessionBus)

public:
    SessionBus() = default;
    ~SessionBus();

    // Starts the daemon; false (errorString() says why) when it does not take clients.
    bool start();
    // What DBUS_SESSION_BUS_ADDRESS names for a client of this bus.
    QString address() const { return m_address; }
    QString errorString() const { return m_error; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

// An X server of the test's own (Xvfb) on a free display, with no window manager, and when asked a
// notification area on it (trayer, a stand-alone panel). The destructor stops both.
class VirtualDisplay {
    Q_DISABLE_COPY_MOVE(VirtualDisplay)

public:
    VirtualDisplay() = default;
    ~VirtualDisplay();

    bool start();
    // ":n", what DISPLAY names for a client of this server.
    QString name() const { return m_name; }
    QString errorString() const { return m_error; }

    // Starts the notification area's host; true once its process runs. Clients see the area when the
    // host has taken the display's system-tray selection, a moment later.
    bool startTrayHost();
    void stopTrayHost();

private:
    QProcess m_server;
    QProcess m_trayHost;
    QString m_name;
    QString m_error;
};

} // namespace e2e
