// The end of a call: its final type, its record and index entry, the end-of-call event, the reports
// on 110 and 107, and then its forwarding.
#include "frmLine.h"

#include "CallRecord.h"
#include "Calls.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "RegionalFormat.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

// Forwarding choices of cmbActMail and cmbActApp.
constexpr qint16 ForwardEveryCall = 0;
constexpr qint16 ForwardVoiceMessages = 1;
constexpr qint16 ForwardRecordedCalls = 2;

bool forwardUnder(qint16 choice, const QString& finalType) {
    return choice == ForwardEveryCall || (choice == ForwardVoiceMessages && finalType == u"2") ||
           (choice == ForwardRecordedCalls && finalType == u"3");
}

} // namespace

void frmLine::connectEndOfCallEvents() {
    connect(&Tapi1, &EzTapi::Tapi::Idle, this, &frmLine::Tapi1_Idle);
    setMailControl(std::make_unique<EzMailSender::Mail>());
}

void frmLine::setMailControl(std::unique_ptr<EzMailSender::MailControl> mail) {
    Mail1 = std::move(mail);
    if (!Mail1)
        return;
    connect(Mail1.get(), &EzMailSender::MailControl::Progress, this, &frmLine::Mail1_Progress);
    connect(Mail1.get(), &EzMailSender::MailControl::Sent, this, &frmLine::Mail1_Sent);
    connect(Mail1.get(), &EzMailSender::MailControl::Error, this, &frmLine::Mail1_Error);
    connect(Mail1.get(), &EzMailSender::MailControl::AttachmentLeftOut, this,
            &frmLine::Mail1_AttachmentLeftOut);
}

void frmLine::Tapi1_Idle() {
    closeCall(false);
}

void frmLine::Comm_Idle() {
    closeCall(true);
}

void frmLine::EndCallBeforeClose() {
    // Closing the line ends its call without an Idle event, so the call would be lost otherwise.
    if (!bInCall && !m_outgoingCall && !Tapi1.CallIsConnected())
        return;
    journal(u"The line closes during a call: the call is closed first"_s, 0, QString());
    closeCall(!mdlGlobal::bCallerIdByTapi, false);
}

void frmLine::settleRecording(const QString& recordingPath, QString& callType, QString& length) const {
    // The final type: a message of a second or less, or a recording not longer than the limit, keeps
    // nothing. The wave file of such a call stays where it is.
    if (!common::CallType::hasWaveFile(callType))
        return;
    EzWave::WaveInfo info;
    // A recording that cannot be read counts as length 0.
    const qint32 seconds = Wave1.GetWaveInfo(recordingPath, info) == EzWave::WaveOk ? info.Length : 0;
    const bool keep = callType == u"2" ? seconds > 1 : seconds > CallOptions.txtListRecMoreThen;
    if (keep)
        length = EzWave::Wave::TimeText(seconds);
    else
        callType = u"0"_s;
}

bool frmLine::storeCallRecord(const common::CallRecord& record, bool notInLast, const QString& errorSource) {
    if (CallOptions.chkListMessagesOnly && !common::CallType::hasWaveFile(record.CallType))
        return true;
    const QDate callDate = common::parseDate(record.CallDate);
    if (!callDate.isValid()) {
        journal(u"The call's date \""_s + record.CallDate + u"\" is no date: the call is not stored"_s, 0,
                errorSource);
        return true; // no later try would store it either
    }
    if (mdlCalls::AddCallRecord(record, common::dayFolderKey(callDate), notInLast,
                                Program.txtlNumOfItemsInLast) == 0) {
        journal(u"Can't add the call record to "_s + common::dayFolderKey(callDate), 0, errorSource);
        return false;
    }
    return true;
}

void frmLine::closeCall(bool serialPath, bool backToPort) {
    const QString lineIndex = QString::number(Tapi1.LineIndex());
    const QString errorSource = serialPath ? u"ErrComm_Idle"_s : u"ErrTapi1_Idle"_s;

    bInCall = false;
    m_outgoingCall = false;

    if (serialPath) {
        journal(u"Comm_Idle("_s + QString::number(m_lineIndex) + u')', 0, QString());
        journal(u"Comm_Idle"_s, 0, u"Comm_Idle("_s + lineIndex + u')');
    } else {
        journal(Tapi1.ErrorText(0), 0, u"Tapi_Idle("_s + lineIndex + u')');
        if (Wave1.IsRecording()) {
            if (const qint32 result = Wave1.StopRecord(); result != 0)
                journal(Wave1.RecordErrorText(result), result, errorSource);
        }
        if (Wave1.IsPlaying())
            Wave1.StopPlay();
    }

    settleRecording(sDayFolderPath + CurCall.MessagePath, CurCall.CallType, CurCall.Length);
    const QString& recordType = CurCall.CallType;
    const common::CallRecord record = toCallRecord(CurCall, recordType, Tapi1.LineIndex());

    // The note of the recording goes with its record; one that could not be written keeps it for the
    // next start.
    if (storeCallRecord(record, bRemoteAccess, errorSource))
        removeCallNote();

    if (!CallOptions.chkOnlyIfGotMessage || recordType == u"2" || recordType == u"3")
        PlayDisconnectEvent();

    // The telephony line had the call only: the modem goes back to the serial port.
    if (backToPort && !mdlGlobal::bCallerIdByTapi)
        CommCloseTapi();

    const QString idleText = ChannelProtocol::message(
        serialPath ? ChannelProtocol::Comm_Idle : ChannelProtocol::Tapi_Idle, {lineIndex, CurCall.CallType});
    if (joined(udiIdle, ChannelProtocol::CallEndChannel))
        udiIdle.Send(idleText);
    if (joined(udiOut, ChannelProtocol::ReportChannel))
        udiOut.Send(idleText);

    if (CallOptions.chkSendToMail && forwardUnder(CallOptions.cmbActMail, CurCall.CallType))
        SendMail();
    if (CallOptions.chkApp && forwardUnder(CallOptions.cmbActApp, CurCall.CallType))
        SendToApp();

    LoadCallOptions();
}

} // namespace svc
