// The serial-port caller-ID path: the modem's port, the AT-command scenario and the modem's lines.
#include "frmLine.h"

#include <QFile>

#include "AppPaths.h"
#include "CodePage.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString ConnectSource = u"CommConnect"_s;
const QString ParseSource = u"ProcessEvent"_s;
const QString Unknown = u"UNKNOWN"_s;

// Retries after the device-not-open failure, a second apart.
constexpr qint32 MaxConnectRetries = 4;
// What the modem says before its line ends; the rest up to the CR is dropped.
constexpr qsizetype MaxModemLine = 256;
constexpr char DLE = 0x10;
// A MESG line of this length (the LF, tag, separator and six characters) says why the number or the
// name is absent; longer than MesgMaxLength it is a multi-field caller-ID message.
constexpr qsizetype MesgReasonLength = 12;
constexpr qsizetype MesgMaxLength = 20;

// The value of a tagged line: what follows the LF, the four tag letters and one separator
// ("NMBR=5551234"). Modems that write "NMBR = 5551234" put blanks round the equals sign: those go too.
QString tagValue(const QString& line) {
    if (line.size() > 6 && line.at(5) == u' ' && line.at(6) == u'=') {
        const QString value = line.mid(7);
        return value.startsWith(u' ') ? value.mid(1) : value;
    }
    return line.mid(6);
}

} // namespace

void frmLine::connectCommEvents() {
    connect(&MSComm1, &MSCommLib::MSComm::OnComm, this, &frmLine::MSComm1_OnComm);
    connect(&tmrIDLE, &QTimer::timeout, this, &frmLine::tmrIDLE_Timer);
}

void frmLine::InitVals() {
    sCallerName = Unknown;
    sCallerNumber = Unknown;
    bCallerIdReported = false;
    bIncomingReported = false;
    lIdleTicks = 0;
    lNumOfRing = 0;
}

void frmLine::CommConnect(int lPort, const QString& sCommand) {
    Q_UNUSED(sCommand); // the scenario file holds the commands
    const QString port = QString::number(lPort);
    using MSCommLib::MSComm;

    // Every connection counts its own retries.
    lConnectRetries = 0;
    int error = MSComm::NoError;
    for (;;) {
        FillATCommands();
        error = MSComm1.setCommPort(lPort);
        if (error == MSComm::NoError && !MSComm1.PortOpen())
            error = MSComm1.setPortOpen(true);
        if (error != MSComm::DeviceNotOpen)
            break;
        journal(u"Try opening the port "_s + port + u' ' + QString::number(lConnectRetries), 0,
                ConnectSource);
        mdlGlobal::Wait(10);
        if (lConnectRetries >= MaxConnectRetries) {
            lConnectRetries = 0;
            journal(u"The device already open "_s + u' ' + MSComm1.ErrorText() + u"(Try for 4 seconds)"_s,
                    error, ConnectSource);
            return;
        }
        ++lConnectRetries;
    }
    if (error == MSComm::PortAlreadyOpen) {
        journal(u"Unable to connect to modem, port already open"_s + port, error, ConnectSource);
        return;
    }
    if (error != MSComm::NoError) {
        journal(MSComm1.ErrorText() + port, error, ConnectSource);
        return;
    }
    if (!MSComm1.PortOpen()) {
        journal(u"Cannot open comm port "_s + port, 0, ConnectSource);
        return;
    }

    MSComm1.setRThreshold(1);
    MSComm1.setInputLen(1);
    if (colATCommands.isEmpty()) {
        journal(u"The AT-command scenario holds no command to send on port "_s + port, 0, ConnectSource);
        return;
    }
    journal(u"AT COMMAND:"_s + colATCommands.first(), 0, ConnectSource);
    if (error = MSComm1.Output(common::toAnsi(colATCommands.first()) + '\r'); error != MSComm::NoError) {
        journal(MSComm1.ErrorText() + port, error, ConnectSource);
        return;
    }
    journal(u"Success open comm port"_s + port, 0, ConnectSource);
}

void frmLine::CommDisconnect() {
    if (!MSComm1.PortOpen())
        return;
    if (const int error = MSComm1.setPortOpen(false); error != MSCommLib::MSComm::NoError)
        journal(MSComm1.ErrorText() + QString::number(MSComm1.CommPort()), error, u"CommDisconnect"_s);
}

void frmLine::FillATCommands() {
    colATCommands.clear();
    QFile file(common::programPath(u"\\AT_Commands_Scenario.txt"_s));
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.close();
    }
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Every line is a command as written, blanks included, but an empty line and a "'" comment.
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && !line.startsWith('\''))
            colATCommands.append(common::fromAnsi(line));
    }
}

void frmLine::MSComm1_OnComm() {
    if (MSComm1.CommEvent() != MSCommLib::MSComm::comEvReceive)
        return;
    // The port closes under the loop when a ring hands the call over to the telephony line.
    while (MSComm1.PortOpen() && MSComm1.InBufferCount() > 0) {
        const QByteArray input = MSComm1.Input();
        if (input.isEmpty())
            break;
        const char c = input.at(0);
        if (bSkipNextByte) {
            bSkipNextByte = false;
        } else if (c == DLE) {
            bSkipNextByte = true;
        } else if (c != '\r') {
            if (sModemLine.size() < MaxModemLine)
                sModemLine += c;
        } else {
            const QString line = common::fromAnsi(sModemLine);
            sModemLine.clear();
            ParseModemLine(line);
            // After every line, so that rings read together are still seen one by one.
            commRingSteps();
        }
    }
}

void frmLine::commRingSteps() {
    if (lNumOfRing == 1 && !bIncomingReported) {
        lIdleTicks = 0;
        tmrIDLE.start();
        Comm_InComeCall();
        bIncomingReported = true;
    }
    if (lNumOfRing == 2 && !bCallerIdReported) {
        lIdleTicks = 0;
        Comm_CallerID(sCallerName, sCallerNumber);
        bCallerIdReported = true;
    }
    if (lNumOfRing > 3)
        GetTapiFromComm();
}

void frmLine::ParseModemLine(const QString& line) {
    if (line.isEmpty())
        return;
    // Every line but the first begins with the LF that followed the last CR.
    const QString tag = line.mid(1, 4);
    if (tag == u"OK" || tag == u"ERRO") {
        // The command answered goes; the next one is sent. A rejected command is not sent again.
        if (colATCommands.isEmpty())
            return;
        colATCommands.removeFirst();
        if (colATCommands.isEmpty())
            return;
        journal(u"AT COMMAND:"_s + colATCommands.first() + (tag == u"OK" ? u":OK"_s : u":ERROR"_s), 0,
                ParseSource);
        MSComm1.Output(common::toAnsi(colATCommands.first()) + '\r');
    } else if (tag == u"RING") {
        bNameReceived = false;
        bNumberReceived = false;
        ++lNumOfRing;
    } else if (tag == u"NAME") {
        if (line.size() > 6) {
            sCallerName = CleanCallerText(tagValue(line));
            bNameReceived = true;
        }
    } else if (tag == u"NMBR") {
        // A number does not count as received: a reason message after it still replaces it.
        sCallerNumber = CleanCallerText(tagValue(line));
    } else if (tag == u"MESG") {
        if (line.size() == MesgReasonLength) {
            if (!bNumberReceived) {
                sCallerNumber = Unknown;
                bNumberReceived = true;
            } else if (!bNameReceived) {
                sCallerName = Unknown;
                bNameReceived = true;
            }
        } else if (line.size() > MesgMaxLength) {
            // A multi-field message comes with the number; its other fields are not read.
            bNumberReceived = true;
            if (!bNameReceived) {
                sCallerName = Unknown;
                bNameReceived = true;
            }
        }
    }
    // DATE and TIME change nothing: the call's date and time are the system clock's.
}

} // namespace svc
