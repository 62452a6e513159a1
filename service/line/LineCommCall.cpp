// The serial-port path around a call: the hand-over to the telephony line, the call that ends before
// it, and the way back to the serial port after the call.
#include "frmLine.h"

#include "mdlAutoMode.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString HandOverSource = u"GetTapiFromComm:Tapi1.LineOpen"_s;

// The hand-over opens the line as its owner, for automated voice.
constexpr int HandOverPrivileges = 4;
constexpr int HandOverMediaModes = 8;
constexpr qint32 MaxTapiOpenRetries = 10;
// Seconds after the last ring read on the port before a call that was not handed over ends.
constexpr qint32 IdleSeconds = 13;

} // namespace

void frmLine::tmrIDLE_Timer() {
    if (++lIdleTicks < IdleSeconds)
        return;
    tmrIDLE.stop();
    if (Tapi1.LineIsOpen() || Tapi1.LineIsOpening())
        CommCloseTapi();
    Comm_Idle();
    InitVals();
}

void frmLine::GetTapiFromComm() {
    // Every hand-over counts its own retries.
    lTapiOpenRetries = 0;
    HandOverOpen();
}

void frmLine::HandOverOpen() {
    CommDisconnect();
    waitUntilClosed([this] { return !MSComm1.PortOpen(); }, u"The serial port did not close"_s,
                    u"ErretTapiFromComm"_s);
    mdlGlobal::Wait(5);
    const int result = Tapi1.LineOpen(HandOverPrivileges, HandOverMediaModes);
    if (result == EzTapi::Tapi::OpenPending) {
        // A voice modem is readied on its own thread: Tapi1_LineOpened brings the result.
        m_pendingOpen = PendingOpen::HandOver;
        return;
    }
    HandOverOpened(result);
}

void frmLine::HandOverOpened(int result) {
    if (result != 0) {
        journal(Tapi1.ErrorText(result), result, HandOverSource);
        if (lTapiOpenRetries < MaxTapiOpenRetries) {
            ++lTapiOpenRetries;
            HandOverOpen();
            return;
        }
    }
    journal(Tapi1.ErrorText(result), result, HandOverSource);
}

void frmLine::CommCloseTapi() {
    // An open under way ends with the close: its result never comes.
    m_pendingOpen = PendingOpen::None;
    Tapi1.LineClose();
    Tapi1.LineShutdown();
    waitUntilLineClosed(u"CommCloseTapi"_s);
    mdlGlobal::Wait(15);
    InitVals();
    // The scenario is loaded and sent again before every call.
    CommConnect(mdlGlobal::lCommPort, mdlGlobal::sATCommands);
    // A port that does not open again is a line that is closed; the desktop program's next "HELLO",
    // which follows every call, learns it.
    if (!MSComm1.PortOpen()) {
        mdlAutoMode::nLineMode = 1;
        bLineOpen = false;
    }
}

} // namespace svc
