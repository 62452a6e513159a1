/*
 * Translates between test calls and the emulator's line protocol: REPLY and SEND go out through
 * command(), and outputLine() sorts what comes back into the terminal path and the list of AT
 * commands. start() waits for the PTY line that sets the path, so environment() has a path to give
 * only after that.
 */
#include "ModemEmulator.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace e2e {

QString ModemEmulator::executable() {
    return QStringLiteral(VELLUMOR_MODEM_EMULATOR);
}

bool ModemEmulator::start(int deadlineMs) {
    return launch(
        executable(), {}, [this] { return !m_portPath.isEmpty(); }, deadlineMs);
}

QString ModemEmulator::environment(int port) const {
    return u"VELLUMOR_COM%1="_s.arg(port) + m_portPath;
}

void ModemEmulator::reply(const QStringList& answers) {
    command("REPLY " + answers.join(u' ').toLatin1());
}

void ModemEmulator::line(const QByteArray& bytes) {
    send("\r\n" + bytes + "\r\n");
}

void ModemEmulator::send(const QByteArray& bytes) {
    // Sent as hex because a command is one line: the CR and LF that line() adds would otherwise
    // end it early.
    command("SEND " + bytes.toHex());
}

void ModemEmulator::outputLine(const QString& text) {
    if (text.startsWith(u"PTY "_s))
        m_portPath = text.mid(4);
    else if (text.startsWith(u"AT "_s))
        m_commands.append(text.mid(3));
}

QString ModemEmulator::waitForCommand(int deadlineMs) {
    if (!QTest::qWaitFor([this] { return m_next < m_commands.size(); }, deadlineMs))
        return {};
    return m_commands.at(m_next++);
}

} // namespace e2e
