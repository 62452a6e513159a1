// The commands of channel 108: keyword (field 0, compared exactly) to handler.
#include "frmLine.h"

#include "ChannelProtocol.h"
#include "mdlAutoMode.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

// "True"/"False" as VB reads a Boolean from text; a number counts as true when not 0.
std::optional<bool> booleanOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(ChannelProtocol::TrueText, Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(ChannelProtocol::FalseText, Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

// The call texts the dialling commands give the outgoing call's response.
constexpr int OutgoingCallText = 13;

} // namespace

const frmLine::Command frmLine::Commands[] = {
    {ChannelProtocol::ON, &frmLine::cmdOn},
    {ChannelProtocol::OFF, &frmLine::cmdOff},
    {ChannelProtocol::AUTO, &frmLine::cmdAuto},
    {ChannelProtocol::HELLO, &frmLine::cmdHello},
    {ChannelProtocol::GetTTSProp, &frmLine::cmdGetTTSProp},
    {ChannelProtocol::RecCall, &frmLine::cmdRecCall},
    {ChannelProtocol::AnswerMachine, &frmLine::cmdAnswerMachine},
    {ChannelProtocol::DropTheCall, &frmLine::cmdDropTheCall},
    {ChannelProtocol::DoNothing, &frmLine::cmdDoNothing},
    {ChannelProtocol::StopProc, &frmLine::cmdDropCall},
    {ChannelProtocol::DropCall, &frmLine::cmdDropCall},
    {ChannelProtocol::CallOut, &frmLine::cmdCallOut},
    {ChannelProtocol::CallOutRec, &frmLine::cmdCallOutRec},
};

void frmLine::udiIn_Received(const QString& text) {
    if (!m_loaded)
        return;
    const QStringList fields = ChannelProtocol::split(text);
    const QString keyword = fields.value(0);
    for (const Command& command : Commands) {
        if (keyword == command.keyword) {
            (this->*command.handler)(fields);
            return;
        }
    }
}

void frmLine::cmdOn(const QStringList&) {
    tmrAutoMode.stop();
    mdlAutoMode::bAutoMode = false;
    OpenLine();
}

void frmLine::cmdOff(const QStringList&) {
    // Unlike the time window, the command closes the line during a call too.
    tmrAutoMode.stop();
    mdlAutoMode::bAutoMode = false;
    CloseLine(false);
}

void frmLine::cmdAuto(const QStringList& fields) {
    // The line itself is switched at the next tick; the window is not stored.
    mdlAutoMode::sTimeOn = fields.value(1);
    mdlAutoMode::sTimeOff = fields.value(2);
    mdlAutoMode::bAutoMode = true;
    m_autoOpenFailed = false;
    tmrAutoMode.start();
    SendLineStatus();
}

void frmLine::cmdHello(const QStringList&) {
    SendLineStatus();
}

void frmLine::cmdGetTTSProp(const QStringList&) {
    ReadSpeechOptions();
}

void frmLine::cmdRecCall(const QStringList& fields) {
    // A text that is no Boolean leaves the flag as it was.
    if (const std::optional<bool> record = booleanOf(fields.value(1)))
        bRecordThisCall = *record;
}

void frmLine::cmdAnswerMachine(const QStringList&) {
    AnswerCall();
}

void frmLine::cmdDropTheCall(const QStringList&) {
    tmrRecRingCounter.stop();
    tmrRecFreqCounter.stop();
    bDropOnConnect = true;
    // The connected call is dropped by the Connected handler.
    Tapi1.LineAnswer();
}

void frmLine::cmdDoNothing(const QStringList&) {
    tmrRecRingCounter.stop();
    tmrRecFreqCounter.stop();
    bDoNothing = true;
}

void frmLine::cmdDropCall(const QStringList&) {
    DropCall();
}

void frmLine::cmdCallOut(const QStringList& fields) {
    callOut(fields.value(1), u"1"_s);
}

void frmLine::cmdCallOutRec(const QStringList& fields) {
    bCallOutRec = true;
    callOut(fields.value(1), u"4"_s);
}

void frmLine::callOut(const QString& number, const QString& callType) {
    SetCallInfo();
    CurCall.CallType = callType;
    CurCall.Response = mdlTrans::sCallTexts[OutgoingCallText];
    CurCall.CallerNumber = number;
    if (Tapi1.LineMakeCall(number) == 0)
        m_outgoingCall = true;
}

} // namespace svc
