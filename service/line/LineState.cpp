// Opening and closing the line, the line state report and the time window.
#include "frmLine.h"

#include <utility>

#include <QDeadlineTimer>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "mdlAutoMode.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString OpenLineSource = u"LineOpen:ErrOpenLine"_s;
const QString OpenTheLineSource = u"LineOpen:errOpenTheLine"_s;

// The line and the serial port close within the call that closes them, so a bound only guards
// against a device that never lets go.
constexpr int CloseWaitMs = 10000;

// The line voice and the desktop's line settings pass 6, 6: monitor + owner; unknown + interactive voice.
constexpr int OpenPrivileges = 6;
constexpr int OpenMediaModes = 6;

} // namespace

QString frmLine::DeviceDetails(int lineIndex, const EzTapi::LineDevCaps& caps) {
    const QString indent(26, u' ');
    const QStringList lines{
        u"Device Details -"_s,
        indent + u"Line Index: "_s + QString::number(lineIndex),
        indent + u"Device Name: "_s + caps.deviceName,
        indent + u"Tapi Capability: "_s + mdlGlobal::YesNo(caps.tapiCapability),
        indent + u"Voice Capability: "_s + mdlGlobal::YesNo(caps.voiceCapability),
        indent + u"Monitor Digits: "_s + mdlGlobal::YesNo(caps.monitorDigits),
    };
    return lines.join(u"\r\n"_s);
}

bool frmLine::LineIsUp() const {
    // A device still being opened is on its way up: the time window does not open it again.
    if (Tapi1.LineIsOpening())
        return true;
    return mdlGlobal::bCallerIdByTapi ? Tapi1.LineIsOpen() : CommPortOpen();
}

void frmLine::OpenLine() {
    const QString wanted = readSetting(u"Properties\\TabDevices"_s, u"cmbModemDev"_s);

    // The last device of that exact name wins.
    int index = 0;
    bool named = false;
    if (!wanted.isEmpty()) {
        for (int device = 0; device < Tapi1.LineDeviceCount(); ++device) {
            Tapi1.setLineIndex(device);
            EzTapi::LineDevCaps caps;
            if (const int result = Tapi1.LineGetDevCaps(caps); result != 0) {
                journal(Tapi1.ErrorText(result), result, OpenLineSource);
                continue;
            }
            if (caps.deviceName == wanted) {
                index = device;
                named = true;
                journal(DeviceDetails(device, caps), 0, QString());
            }
        }
    }

    // Voice modems are still being looked for and the device may be among them, or the owner's device
    // is not there (busy, unplugged, not found yet): the line opens when it is, and the setting keeps
    // its name meanwhile.
    m_openOnDevices = false;
    const bool searching = Tapi1.LineDevicesPending();
    if (!Tapi1.LineIsOpen() && !Tapi1.LineIsOpening() &&
        (wanted.isEmpty() ? searching && Tapi1.LineDeviceCount() == 0 : !named)) {
        if (searching)
            journal(u"Waiting for the line device "_s + (wanted.isEmpty() ? u"(any)"_s : wanted) +
                        u": the voice modems are still being looked for"_s,
                    0, QString());
        else
            journal(u"The line device "_s + wanted + u" is not there: the line opens when it is"_s, 0,
                    OpenLineSource);
        m_openOnDevices = true;
        m_autoOpenFailed = true;
        mdlAutoMode::nLineMode = 1;
        bLineOpen = false;
        if (mdlAutoMode::bAutoMode)
            tmrAutoMode.start();
        SendLineStatus();
        return;
    }

    Tapi1.setLineIndex(index);
    EzTapi::LineDevCaps caps;
    if (const int result = Tapi1.LineGetDevCaps(caps); result != 0) {
        journal(Tapi1.ErrorText(result), result, OpenLineSource);
    } else {
        Reg.Subkey = u"Properties\\TabDevices"_s;
        if (!Reg.SetRegistryValue(u"cmbModemDev"_s, caps.deviceName))
            journal(u"Can't write cmbModemDev"_s, 0, OpenLineSource);
    }

    // Only "1" is the telephony line; a missing value, like any other, is the serial port (the settings
    // store is seeded with "1").
    Reg.Subkey = u"Properties\\TabDevices\\CallerID"_s;
    mdlGlobal::bCallerIdByTapi = Reg.GetRegistryValue(u"Tapi"_s).toString() == u"1";
    mdlGlobal::sATCommands = Reg.GetRegistryValue(u"cmbATCommands"_s).toString();

    if (!Tapi1.LineIsOpen() && !Tapi1.LineIsOpening())
        OpenTheLine(index);
    // A device being opened tells later (Tapi1_LineOpened), and the line state is reported again then.
    if (!Tapi1.LineIsOpening())
        NoteOpenOutcome();

    if (mdlAutoMode::bAutoMode)
        tmrAutoMode.start();

    SendLineStatus();
}

void frmLine::NoteOpenOutcome() {
    // Opening the serial path holds the thread for seconds, and a device that is not there stays
    // away: the time window tries again when the window opens next (or "AUTO" comes, or the device
    // list changes), not at every tick.
    m_autoOpenFailed = (!mdlGlobal::bCallerIdByTapi && !MSComm1.PortOpen()) || m_deviceMissing;
    // Only a device that is not there comes back with a change of the list; a serial port that did not
    // open waits for the time window (each open starts a new search, which would open it again).
    m_openOnDevices = !bLineOpen && m_deviceMissing;
}

void frmLine::OpenTheLine(int lineIndex) {
    Tapi1.setLineIndex(lineIndex);
    EzTapi::LineDevCaps caps;
    if (const int result = Tapi1.LineGetDevCaps(caps); result != 0)
        journal(Tapi1.ErrorText(result), result, OpenTheLineSource);
    m_lineIndex = lineIndex;
    m_deviceName = caps.deviceName;

    const int result = Tapi1.LineOpen(OpenPrivileges, OpenMediaModes);
    if (result == EzTapi::Tapi::OpenPending) {
        // A voice modem is readied on its own thread; the line is open once it says so.
        journal(Tapi1.ErrorText(result), result, LineOpenSource(lineIndex));
        m_pendingOpen = PendingOpen::Line;
        mdlAutoMode::nLineMode = 1;
        bLineOpen = false;
        return;
    }
    OpenTheLineDone(result);
}

QString frmLine::LineOpenSource(int lineIndex) {
    return u"OpenLine:Tapi1.LineOpen("_s + QString::number(lineIndex) + u')';
}

void frmLine::OpenTheLineDone(int result) {
    journal(Tapi1.ErrorText(result), result, LineOpenSource(m_lineIndex));
    m_deviceMissing = result == EzTapi::Tapi::DeviceNotPresent;

    if (!mdlGlobal::bCallerIdByTapi) {
        if (result == 0) {
            // The port is asked of the line only while it is unknown.
            if (mdlGlobal::lCommPort == 0) {
                const int port = Tapi1.LineGetID(EzTapi::Tapi::CommPortClass);
                if (port > 0)
                    mdlGlobal::lCommPort = port;
                else
                    journal(u"The line does not tell its modem's COM port"_s, port, OpenTheLineSource);
            }
            Tapi1.LineClose();
            result = Tapi1.LineShutdown();
            waitUntilLineClosed(OpenTheLineSource);
            mdlGlobal::Wait(15);
            InitVals();
            CommConnect(mdlGlobal::lCommPort, mdlGlobal::sATCommands);
        } else {
            journal(u"Can't open comm without TAPI"_s, 0, u"LineOpen:CommConnect"_s);
        }
    }

    // On the serial path the port is the line: a port that did not open (CommConnect said why) is a
    // line that did not open.
    if (result != 0 || (!mdlGlobal::bCallerIdByTapi && !MSComm1.PortOpen())) {
        mdlAutoMode::nLineMode = 1;
        bLineOpen = false;
        return;
    }
    mdlAutoMode::nLineMode = 0;
    bLineOpen = true;
    if (readSetting(u"Properties\\TabGeneral"_s, u"chkModemSoundControl"_s) == u"1")
        playOpenBeep();
}

void frmLine::waitUntilClosed(const std::function<bool()>& closed, const QString& what,
                              const QString& source) {
    // Like the other waits of the serial hand-over, this one lets no event run.
    const QDeadlineTimer deadline(CloseWaitMs);
    while (!closed()) {
        if (deadline.hasExpired()) {
            journal(what, 0, source);
            return;
        }
        mdlGlobal::Wait(1);
    }
}

void frmLine::waitUntilLineClosed(const QString& source) {
    waitUntilClosed([this] { return !Tapi1.LineIsOpen(); }, u"The line did not close"_s, source);
}

void frmLine::playOpenBeep() {
    bPlayingBeep = true;
    const qint32 result = WavePlayer.StartPlay(mdlGlobal::sAppPath + u"\\Beep.wav"_s, mdlGlobal::lSoundDev);
    if (result != 0) {
        // No PlayDone follows a play that did not start: the flag would swallow the next event sound.
        bPlayingBeep = false;
        journal(WavePlayer.PlayErrorText(result), result, OpenTheLineSource);
    }
}

int frmLine::CloseTheLine() {
    // Closed by choice: no longer waiting for a device, nor for an open under way, which the close ends.
    m_openOnDevices = false;
    m_pendingOpen = PendingOpen::None;
    EndCallBeforeClose();
    if (!mdlGlobal::bCallerIdByTapi) {
        // A call seen on the port only would otherwise end later and open the port again.
        tmrIDLE.stop();
        CommDisconnect();
        mdlAutoMode::nLineMode = 1;
        bLineOpen = false;
        journal(u"CommDisconnect"_s, 0, u"CloseLine"_s);
    }

    int result = Tapi1.LineClose();
    if (result != 0)
        journal(Tapi1.ErrorText(result), result, u"CloseLine:Tapi1.LineClose"_s);
    result = Tapi1.LineShutdown();
    if (result != 0)
        journal(Tapi1.ErrorText(result), result, u"CloseLine:Tapi1.LineShutdown"_s);

    mdlAutoMode::nLineMode = 1;
    bLineOpen = false;
    journal(Tapi1.ErrorText(result), result, u"CloseLine"_s);
    return 0;
}

void frmLine::CloseLine(bool bUnLoad) {
    CloseTheLine();
    if (!bUnLoad)
        SendLineStatus();
}

void frmLine::SendLineStatus() {
    if (!joined(udiOut, ChannelProtocol::ReportChannel))
        return;
    QStringList fields{
        QString::number(Tapi1.LineIndex()), QString::number(mdlAutoMode::nLineMode),
        (mdlAutoMode::bAutoMode ? ChannelProtocol::TrueText : ChannelProtocol::FalseText).toString()};
    // Closed only until the device is there: the desktop program keeps the owner's "on".
    const bool waiting = m_openOnDevices || m_pendingOpen == PendingOpen::Line;
    if (mdlAutoMode::nLineMode != 0 && waiting)
        fields << ChannelProtocol::TrueText.toString();
    udiOut.Send(ChannelProtocol::message(ChannelProtocol::LineStatus, fields));
}

void frmLine::Tapi1_LineOpened(int result) {
    const PendingOpen opened = std::exchange(m_pendingOpen, PendingOpen::None);
    if (opened == PendingOpen::HandOver) {
        HandOverOpened(result);
        return;
    }
    if (opened != PendingOpen::Line)
        return;
    OpenTheLineDone(result);
    NoteOpenOutcome();
    SendLineStatus();
}

void frmLine::Tapi1_DevicesChanged() {
    if (!m_openOnDevices || bInCall || LineIsUp())
        return;
    if (mdlAutoMode::bAutoMode && !mdlAutoMode::IsInTimeWindow(mdlAutoMode::sTimeOn, mdlAutoMode::sTimeOff))
        return;
    OpenLine();
}

void frmLine::Tapi1_LineLost() {
    journal(u"The line device went away: "_s + m_deviceName + u"; the line opens again when it is back"_s, 0,
            u"LineLost"_s);
    CloseTheLine();
    m_openOnDevices = true;
    SendLineStatus();
}

void frmLine::tmrAutoMode_Timer() {
    if (bInCall)
        return;
    const bool inWindow = mdlAutoMode::IsInTimeWindow(mdlAutoMode::sTimeOn, mdlAutoMode::sTimeOff);
    const bool open = LineIsUp();
    if (!inWindow)
        m_autoOpenFailed = false;
    if (inWindow && !open && !m_autoOpenFailed)
        OpenLine();
    else if (!inWindow && open)
        CloseLine(false);
}

} // namespace svc
