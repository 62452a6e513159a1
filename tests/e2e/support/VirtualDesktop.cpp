/*
 * Runs a private D-Bus daemon, X server and tray host as child processes. The bus and the display
 * each print on standard output where clients reach them, and firstLine() picks that up as the
 * sign that start() succeeded. A failed step leaves its reason in m_error. The tray host is a
 * client of the X server, so start() must have succeeded before startTrayHost().
 */
#include "VirtualDesktop.h"

#include <QProcessEnvironment>

#include "ProgramProcess.h"

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

constexpr int Deadline = 20000;

// The first line the process writes on its standard output, without its line end; empty when it
// wrote none within the deadline.
QString firstLine(QProcess& process) {
    // Output may come in pieces, so they are gathered until a line end shows. Without one, indexOf
    // gives -1 and left(-1) an empty array: a line cut short counts as none.
    QByteArray output;
    while (!output.contains('\n') && process.waitForReadyRead(Deadline))
        output += process.readAllStandardOutput();
    return QString::fromLocal8Bit(output.left(output.indexOf('\n'))).trimmed();
}

} // namespace

SessionBus::~SessionBus() {
    stopHelper(m_daemon);
}

bool SessionBus::start() {
    if (!m_folder.isValid()) {
        m_error = u"no temporary folder for the bus"_s;
        return false;
    }
    // Standard output must carry the address alone, so error messages are kept off it.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // With --nofork the daemon stays the child that m_daemon holds, so the destructor can stop it.
    // Its socket is made in m_folder.
    m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s,
                                      u"--address=unix:dir="_s + m_folder.path()});
    if (!m_daemon.waitForStarted(Deadline)) {
        m_error = u"dbus-daemon did not start: "_s + m_daemon.errorString();
        return false;
    }
    // waitForStarted only tells that the process runs; the address is what a client needs.
    m_address = firstLine(m_daemon);
    if (m_address.isEmpty())
        m_error = u"dbus-daemon named no address"_s;
    return !m_address.isEmpty();
}

VirtualDisplay::~VirtualDisplay() {
    // The tray host goes first, while the server it is connected to still runs.
    stopHelper(m_trayHost);
    stopHelper(m_server);
}

bool VirtualDisplay::start() {
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // The server picks a free display and writes its number on the descriptor named.
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                               u"-nolisten"_s, u"tcp"_s});
    if (!m_server.waitForStarted(Deadline)) {
        m_error = u"Xvfb did not start: "_s + m_server.errorString();
        return false;
    }
    const QString number = firstLine(m_server);
    if (number.isEmpty()) {
        m_error = u"Xvfb named no display"_s;
        return false;
    }
    // A printed "99" becomes ":99".
    m_name = u':' + number;
    return true;
}

bool VirtualDisplay::startTrayHost() {
    // Only the child's copy of the environment gets the new DISPLAY; the test's own stays as it
    // was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, m_name);
    m_trayHost.setProcessEnvironment(environment);
    m_trayHost.setStandardOutputFile(QProcess::nullDevice());
    m_trayHost.setStandardErrorFile(QProcess::nullDevice());
    m_trayHost.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                                   u"request"_s, u"--height"_s, u"24"_s});
    if (!m_trayHost.waitForStarted(Deadline)) {
        m_error = u"trayer did not start: "_s + m_trayHost.errorString();
        return false;
    }
    return true;
}

void VirtualDisplay::stopTrayHost() {
    stopHelper(m_trayHost);
}

} // namespace e2e
