#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "EmulatorProcess.h"

namespace e2e {

// A voice modem on a pseudo-terminal (the modem_emulator program), played by the test: the line
// service opens portPath() as its serial port (VELLUMOR_COM<n>). It answers every AT command the
// port sends as reply() says and sends the modem lines the test gives it.
class ModemEmulator final : public EmulatorProcess {
public:
    ModemEmulator() = default;

    // Starts the emulator and learns its terminal; false when either fails within the deadline.
    bool start(int deadlineMs = 10000);
    // The terminal's device file, the serial port to open.
    QString portPath() const { return m_portPath; }
    // "VELLUMOR_COM<port>=<portPath()>" for the line service's environment.
    QString environment(int port) const;

    // The answers to the next AT commands, in order ("OK", "ERROR" or "NONE" for none); the last one
    // stays. Every command is answered "OK" until told otherwise.
    void reply(const QStringList& answers);
    // One modem line as a modem frames it: CR LF, the bytes, CR LF.
    void line(const QByteArray& bytes);
    // Bytes as they are.
    void send(const QByteArray& bytes);

    // The first AT command not consumed yet (without its CR; bytes outside printable ASCII as \xHH),
    // consumed now; waits until the deadline; empty on timeout.
    QString waitForCommand(int deadlineMs = 10000);
    // Every AT command received so far, in order.
    QStringList commands() const { return m_commands; }

    static QString executable();

private:
    void outputLine(const QString& line) override;

    QString m_portPath;
    QStringList m_commands;
    qsizetype m_next = 0;
};

} // namespace e2e
