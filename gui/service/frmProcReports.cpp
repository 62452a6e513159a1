#include "frmProc.h"

#include <optional>
#include <utility>

#include <QTimer>

#include "CallControls.h"
#include "ChannelProtocol.h"
#include "MainWindowLink.h"
#include "ReportFields.h"
#include "mdlFunctions.h"
#include "mdlModemState.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

// The service manager's receivers of the line service's reports (channels 107, 109, 110 and 111) and the
// reactions they run: status texts, the call state, the line state and the end of a call.
namespace gui {

using mdlTrans::sTrans;
namespace mf = mdlFunctions;

namespace {

// The fields of a caller-identification report: keyword, line index and these seven.
constexpr qsizetype CallerIdElements = 9;
// "SendMail": keyword, recipient, subject, body, attachment.
constexpr qsizetype MailElements = 5;

} // namespace

std::optional<bool> ReportFields::flag(const QString& text) {
    if (text.compare(ChannelProtocol::TrueText, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(ChannelProtocol::FalseText, Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<bool>(value != 0) : std::nullopt;
}

std::optional<int> ReportFields::number(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool frmProc::Dispatch(const QString& text, std::initializer_list<std::pair<QStringView, Handler>> handlers) {
    if (!m_main || m_unloaded || text.isEmpty())
        return false;
    const QStringList fields = ChannelProtocol::split(text);
    for (const auto& [keyword, handler] : handlers) {
        if (fields.first() == keyword) {
            (this->*handler)(fields);
            return true;
        }
    }
    return false;
}

void frmProc::udiIn_Received(const QString& text) {
    using namespace ChannelProtocol;
    Dispatch(text, {
                       {Tapi_Incomming, &frmProc::ReportIncoming},
                       {Tapi_Connected, &frmProc::ReportConnected},
                       {Tapi_Disconnected, &frmProc::ReportDisconnected},
                       {Tapi_Idle, &frmProc::ReportIdle},
                       {Tapi_MonitorDigit, &frmProc::ReportMonitorDigit},
                       {Tapi_Ring, &frmProc::ReportRing},
                       {PlayGreet, &frmProc::ReportPlayGreet},
                       {RecMessage, &frmProc::ReportRecMessage},
                       {PlayLegalGreet, &frmProc::ReportPlayLegalGreet},
                       {RecCall, &frmProc::ReportRecCall},
                       {LineStatus, &frmProc::ReportLineStatus},
                       {MAIL, &frmProc::ReportMail},
                       {Tapi_Dialing, &frmProc::ReportDialing},
                       {Comm_Incomming, &frmProc::ReportCommIncoming},
                       {Comm_Idle, &frmProc::ReportIdle},
                       {UnLoad_Me, &frmProc::ReportUnLoadMe},
                   });
}

void frmProc::uDiCallerID_Received(const QString& text) {
    Dispatch(text, {{ChannelProtocol::Tapi_CID, &frmProc::ReportCallerId},
                    {ChannelProtocol::Comm_CID, &frmProc::ReportCallerId}});
}

void frmProc::udiIdle_Received(const QString& text) {
    // The end of a call by the serial port is acted on from the report channel only.
    Dispatch(text, {{ChannelProtocol::Tapi_Idle, &frmProc::ReportIdle}});
}

void frmProc::udiMail_Received(const QString& text) {
    if (!m_main || m_unloaded || text.isEmpty())
        return;
    const QStringList fields = ChannelProtocol::mailFields(text);
    // A request that lacks any of its four fields is not a mail to send.
    if (fields.first() != ChannelProtocol::SendMail || fields.size() < MailElements)
        return;
    emit MailRequested(fields[1], fields[2], fields[3], fields[4]);
}

void frmProc::TakeRecordFlag(const QStringList& fields, int element) {
    if (const std::optional<bool> flag = ReportFields::flag(fields.value(element)))
        bRecCall = *flag;
}

void frmProc::ReportIncoming(const QStringList& fields) {
    OnIncomingCall();
    TakeRecordFlag(fields, 2);
}

void frmProc::ReportCommIncoming(const QStringList&) {
    OnIncomingCall();
}

void frmProc::ReportConnected(const QStringList&) {
    OnTapiConnected();
}

void frmProc::ReportDisconnected(const QStringList&) {
    AddToLineDisplayStatusBar(sTrans(807));
}

void frmProc::ReportIdle(const QStringList& fields) {
    if (fields.size() > 2)
        sCallTypeCode = fields[2];
    OnCallIdle();
}

void frmProc::ReportMonitorDigit(const QStringList& fields) {
    if (fields.size() > 2)
        OnMonitorDigit(fields[2]);
}

void frmProc::ReportRing(const QStringList& fields) {
    if (const std::optional<int> count = ReportFields::number(fields.value(2)))
        OnRing(*count);
    TakeRecordFlag(fields, 3);
}

void frmProc::ReportPlayGreet(const QStringList&) {
    AddToLineDisplayStatusBar(sTrans(804) + u" - " + sTrans(805));
}

void frmProc::ReportRecMessage(const QStringList&) {
    AddToLineDisplayStatusBar(sTrans(804) + u" - " + sTrans(806));
}

void frmProc::ReportPlayLegalGreet(const QStringList&) {
    AddToLineDisplayStatusBar(sTrans(804) + u" - " + sTrans(808));
}

void frmProc::ReportRecCall(const QStringList&) {
    AddToLineDisplayStatusBar(sTrans(804) + u" - " + sTrans(809));
}

void frmProc::ReportLineStatus(const QStringList& fields) {
    HelloAnswered();
    const std::optional<int> mode = ReportFields::number(fields.value(2));
    const std::optional<bool> automatic = ReportFields::flag(fields.value(3));
    // An older line service sends no fourth field.
    const bool waiting = ReportFields::flag(fields.value(4)).value_or(false);
    if (mode && automatic)
        OnLineStatus(*mode, *automatic, waiting);
}

void frmProc::ReportMail(const QStringList& fields) {
    if (fields.size() > 2)
        m_main->SetLinePanelText(fields[2]);
}

void frmProc::ReportDialing(const QStringList&) {
    OnTapiDialing();
}

void frmProc::ReportUnLoadMe(const QStringList&) {
    // From the event loop, once this report's handling has returned: the exit unloads this window.
    QTimer::singleShot(0, this, [this] {
        if (!m_unloaded)
            m_main->ExitApp();
    });
}

void frmProc::ReportCallerId(const QStringList& fields) {
    if (fields.size() >= CallerIdElements)
        OnCallerId(fields.mid(2, CallerIdElements - 2));
}

void frmProc::OnIncomingCall() {
    if (!mf::bWhenCallerID) {
        mf::bEndActionsDone = false;
        DoInCallActions();
    }
    mf::bIdleHandled = false;
    AddToLineDisplayStatusBar(sTrans(802));
}

void frmProc::OnRing(int count) {
    if (!mf::bWhenCallerID && count < 2)
        DoInCallActions();
    mf::bIdleHandled = false;
    AddToLineDisplayStatusBar(sTrans(803) + u' ' + QString::number(count));
    SetCallStatus(u"INCOME"_s);
}

void frmProc::OnTapiConnected() {
    mf::bEndActionsDone = false;
    mf::bInCallActionsDone = false;
    mf::bIdleHandled = false;
    const bool dialer = m_calls && m_calls->DialerLoaded();
    if (mf::bCallOutStandard && dialer) {
        m_calls->CallReady();
        m_calls->SetDialerStatus(sTrans(367));
    }
    if (mf::bCallOutRecord && dialer) {
        m_calls->CallReady();
        m_calls->SetDialerTimer(true);
    }
    AddToLineDisplayStatusBar(sTrans(804));
    SetCallStatus(u"ANSWERED"_s);
}

void frmProc::OnTapiDialing() {
    // The end of this call is acted on even when it is never connected.
    mf::bEndActionsDone = false;
    mf::bIdleHandled = false;
    if (m_calls && m_calls->DialerLoaded()) {
        m_calls->SetDialerCallButtons(false);
        m_calls->SetDialerStatus(sTrans(366) + u' ' + m_calls->DialerNumber());
    }
}

void frmProc::OnMonitorDigit(const QString& text) {
    if (text == ChannelProtocol::DoRefresh)
        m_main->ReloadShownFolder();
    else
        AddToLineDisplayStatusBar(sTrans(298) + u" : " + text);
}

void frmProc::OnCallIdle() {
    // The line service sends each end of a call twice; the flag is set before anything else, so a copy
    // that arrives meanwhile finds it.
    if (mf::bIdleHandled)
        return;
    mf::bIdleHandled = true;
    DoEndCallActions();
    // The caller's own options end with the call.
    mf::ReadEventsSettings(mf::EventsSettings::IncomingCall);
    AddToLineDisplayStatusBar(sTrans(801));
    // After a while the line service is asked for its line state again.
    tmrAfterCall.start();
}

void frmProc::StoreLineState(int state, bool waiting) {
    constexpr int Closed = 1;
    m_settings.Subkey = u"Properties\\TabLineStat"_s;
    const QString value = QString::number(state);
    const bool confirmed = std::exchange(m_confirmingClosedLine, false);
    // Closed only until its device is there: the owner's choice stays what it was.
    if (state == Closed && waiting)
        return;
    if (state == Closed && !confirmed && m_settings.GetRegistryValue(u"cmbLineStat"_s).toString() != value) {
        // A line service that is going never answers: nothing is stored then.
        if (udiOut.Connect(ChannelProtocol::CommandChannel) &&
            udiOut.Send(ChannelProtocol::HELLO.toString())) {
            HelloSent();
            m_confirmingClosedLine = true;
        }
        return;
    }
    m_settings.SetRegistryValue(u"cmbLineStat"_s, value);
}

void frmProc::OnLineStatus(int mode, bool automatic, bool waiting) {
    const int state = automatic ? 2 : mode != 0 ? 1 : 0;
    StoreLineState(state, waiting);
    emit LineStateReported(state);
    mdlModemState::bAutoMode = automatic;
    constexpr int Unchanged = -1;
    if (automatic) {
        if (mode == 0) {
            m_main->SetLineButton(sTrans(102), 0);
            m_main->SetLinePanelText(sTrans(816) + u' ' + mdlModemState::sTimeOff);
            mdlModemState::nLineMode = 0;
            m_main->SetLineChecks(true);
        } else if (mode == 1) {
            m_main->SetLineButton(sTrans(102), 1);
            m_main->SetLinePanelText(sTrans(817) + u' ' + mdlModemState::sTimeOn);
            mdlModemState::nLineMode = 1;
            m_main->SetLineChecks(false);
        } else {
            m_main->SetLineButton(sTrans(102), Unchanged);
        }
    } else if (mode == 0) {
        m_main->SetLineButton(sTrans(100), 0);
        mdlModemState::nLineMode = 0;
        m_main->SetLinePanelText(sTrans(814));
        m_main->SetLineChecks(true);
    } else if (mode == 1) {
        m_main->SetLineButton(sTrans(101), 1);
        mdlModemState::nLineMode = 1;
        m_main->SetLinePanelText(sTrans(815));
        m_main->SetLineChecks(false);
    }
}

void frmProc::SetCallStatus(const QString& status) {
    sCallStatus = status;
    if (m_calls)
        m_calls->RangButtons();
}

} // namespace gui
