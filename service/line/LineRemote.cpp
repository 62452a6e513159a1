// Remote access by telephone: the access code keyed during the greeting, then the voice menu that
// speaks the recent calls, plays their messages and moves on the caller's digits.
#include "frmLine.h"

#include "CallTemplates.h"
#include "Calls.h"
#include "ChannelProtocol.h"
#include "SpVoice.h"
#include "mdlGlobal.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString StepWelcome = u"Wellcome"_s;
const QString StepBeforeCall = u"BeforeCall"_s;
const QString StepAfterCall = u"AfterCall"_s;

// The call text a remote-access call's record shows as its response.
constexpr int RemoteAccessCallText = 9;
// Wrong codes a call may key; the next one hangs up.
constexpr qint32 WrongCodesAllowed = 3;
// Seconds counted after a wrong code; the tick after them hangs up.
constexpr qint32 CodeWaitTicks = 15;
// After-call texts that may end without a digit; the last of them hangs up.
constexpr qint32 AfterCallTexts = 3;

// The line player's buffer for a message of this format tag.
qint32 playBufferFor(quint16 formatTag) {
    switch (formatTag) {
    case 1: // PCM
    case 7: // mu-law
        return 8000;
    case 49: // GSM 6.10
        return 1625;
    case 34: // TrueSpeech
        return 800;
    default:
        return 0;
    }
}

} // namespace

void frmLine::accessCodeDigit(const QString& digit) {
    if (digit != RemoteAccess.cmbConfirmDigit) {
        // Longer than the code it can no longer match: a flood of digits costs nothing more.
        if (sKeyedDigits.size() <= RemoteAccess.txtDigitsToEnter.size())
            sKeyedDigits += digit;
        return;
    }
    // An empty code would let in anybody who keys the confirm digit alone.
    if (!RemoteAccess.txtDigitsToEnter.isEmpty() && sKeyedDigits == RemoteAccess.txtDigitsToEnter) {
        bRemoteAccess = true;
        startRemoteMenu();
        return;
    }

    tmrPassRC.start();
    lCodeTicks = 0;
    ++lCodeTries;
    if (lCodeTries > WrongCodesAllowed) {
        bRCMenuActive = false;
        StopLineAudio();
        DropCall();
        return;
    }
    sKeyedDigits.clear();
    stopCallAudio();
    mdlGlobal::Wait(10);
    SetLineVoiceOutput(Tapi1.LineGetID(EzTapi::Tapi::WaveOutClass));
    SpeakOnLine(u"Error password, please try again."_s);
    bRemoteAccess = false;
}

void frmLine::tmrPassRC_Timer() {
    if (lCodeTicks <= CodeWaitTicks) {
        ++lCodeTicks;
        return;
    }
    tmrPassRC.stop();
    bRCMenuActive = false;
    StopLineAudio();
    DropCall();
}

void frmLine::stopCallAudio() {
    sNextStep.clear();
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    if (Wave1.IsRecording())
        Wave1.StopRecord();
    stopCallTimers();
}

void frmLine::startRemoteMenu() {
    stopCallAudio();
    tmrPassRC.stop();
    mdlGlobal::Wait(10);
    CurCall.Response = mdlTrans::sCallTexts[RemoteAccessCallText];
    SetLineVoiceOutput(Tapi1.LineGetID(EzTapi::Tapi::WaveOutClass));
    // The menu of an earlier call is not this one's: its place could be past the counts it left.
    lCurCallRC = 0;
    NumOfCalls = 0;
    m_menuStream = 0;
    m_menuPlaying = false;
    bRCMenuActive = false;
    sRCStep = StepWelcome;
    RemoteMenuStep();
}

void frmLine::RemoteMenuStep() {
    bRCMenuActive = false;
    if (lCurCallRC > NumOfCalls) {
        StopLineAudio();
        DropCall();
        return;
    }

    QString text;
    if (sRCStep == StepWelcome) {
        mdlCalls::CountLastCalls(NumOfCalls, NumOfMessages, NumOfNewCalls, NumOfNewMessages);
        Tapi1.LineMonitorDigits(false);
        lCurCallRC = 1;
        text = mdlGlobal::FillCountTemplate(RemoteAccess.RCMSGWellcome,
                                            {NumOfCalls, NumOfMessages, NumOfNewMessages, NumOfNewCalls});
    } else if (sRCStep == StepBeforeCall || sRCStep == StepAfterCall) {
        const bool before = sRCStep == StepBeforeCall;
        Tapi1.LineMonitorDigits(true);
        if (before)
            lAfterCallCount = 0;
        mdlCalls::GetLastCall(lCurCallRC, RCCall, true);
        text =
            mdlGlobal::FillCallTemplate(before ? RemoteAccess.RCMSGBeforeCall : RemoteAccess.RCMSGAfterCall,
                                        RCCall, RemoteAccess, mdlGlobal::TemplateValues::EscapedForMarkup);
    } else {
        return;
    }

    m_menuStream = SpeakOnLine(text);
    bRCMenuActive = true;
    // An empty text (or no speech engine) brings no end event: the step goes on as if it had ended,
    // rather than hold the caller in silence.
    if (m_menuStream == 0) {
        journal(u"Nothing is spoken on the line for the step "_s + sRCStep, 0, u"RemoteMenuStep"_s);
        Voice_EndStream(0);
    }
}

void frmLine::remoteMenuDigit(const QString& digit) {
    const RemoteAccessOptions& digits = RemoteAccess;
    // The first menu digit that equals it decides, even when it then changes nothing.
    if (digit == digits.RCCloseRC) {
        bRCMenuActive = false;
        StopLineAudio();
        DropCall();
    } else if (digit == digits.RCDelete) {
        bRCMenuActive = false;
        StopLineAudio();
        // Only the index line goes: the call stays in its folder.
        mdlCalls::DeleteFromLast(lCurCallRC);
        --NumOfCalls;
        if (NumOfCalls == 0) {
            lCurCallRC = 0;
            sRCStep = StepWelcome;
        } else {
            if (NumOfCalls < lCurCallRC)
                --lCurCallRC;
            sRCStep = StepBeforeCall;
        }
        RemoteMenuStep();
    } else if (digit == digits.RCFirstDigit) {
        moveMenuTo(1);
    } else if (digit == digits.RCNextDigit) {
        if (lCurCallRC < NumOfCalls)
            moveMenuTo(lCurCallRC + 1);
    } else if (digit == digits.RCPrevDigit) {
        if (lCurCallRC > 1)
            moveMenuTo(lCurCallRC - 1);
    } else if (digit == digits.RCPlay) {
        moveMenuTo(lCurCallRC);
    }
    report(ChannelProtocol::Tapi_MonitorDigit, {ChannelProtocol::DoRefresh.toString()});
}

void frmLine::moveMenuTo(qint32 callNumber) {
    bRCMenuActive = false;
    StopLineAudio();
    lCurCallRC = callNumber;
    sRCStep = StepBeforeCall;
    RemoteMenuStep();
}

void frmLine::Voice_EndStream(int streamNumber) {
    Tapi1.LineMonitorDigits(true);
    // Only the end of the text the menu spoke last moves it on: a text that a digit cut short can
    // still report its end after the digit's own text has started.
    if (!bRCMenuActive || streamNumber != m_menuStream)
        return;

    if (sRCStep == StepWelcome) {
        if (NumOfCalls < 1) {
            StopLineAudio();
            DropCall();
            return;
        }
        lCurCallRC = 1;
        sRCStep = StepBeforeCall;
        RemoteMenuStep();
    } else if (sRCStep == StepBeforeCall) {
        lAfterCallCount = 0;
        // A message that does not play brings no end of play: the menu goes on to its after-call text
        // rather than wait for one.
        if (RCCall.MessagePath.isEmpty() || PlayToAdminWave(RCCall.MessagePath) != 0) {
            sRCStep = StepAfterCall;
            RemoteMenuStep();
        }
    } else if (sRCStep == StepAfterCall) {
        ++lAfterCallCount;
        if (lAfterCallCount < AfterCallTexts) {
            RemoteMenuStep();
        } else {
            bRCMenuActive = false;
            StopLineAudio();
            DropCall();
        }
    }
}

qint32 frmLine::PlayToAdminWave(const QString& sFileName) {
    // A file that cannot be read gets no buffer; its play then fails and says why.
    EzWave::WaveInfo info;
    Wave1.GetWaveInfo(sFileName, info);
    const qint32 bufferSize = playBufferFor(info.Format.wFormatTag);

    Tapi1.LineMonitorDigits(false);
    mdlGlobal::Wait(20);
    Tapi1.LineMonitorDigits(true);

    const qint32 result = Wave1.StartPlayACM(sFileName, mdlWaveFormats::WaveFormats[mdlWaveFormats::PCM16],
                                             Tapi1.LineGetID(EzTapi::Tapi::WaveOutClass), bufferSize);
    if (result != 0)
        journal(Wave1.PlayErrorText(result), result, u"PlayToLine:Wave1.StartPlayACM"_s);
    m_menuPlaying = result == 0;
    return result;
}

void frmLine::remoteMenuPlayDone() {
    // The end of a message that a digit cut short is not the end the menu waits for.
    if (sRCStep == StepWelcome || !bRCMenuActive || !m_menuPlaying)
        return;
    m_menuPlaying = false;
    sRCStep = StepAfterCall;
    RemoteMenuStep();
}

void frmLine::StopLineAudio() {
    m_menuStream = 0;
    m_menuPlaying = false;
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    if (Wave1.IsRecording())
        Wave1.StopRecord();
    if (Voice)
        Voice->Speak(QString(), SVSFPurgeBeforeSpeak);
}

} // namespace svc
