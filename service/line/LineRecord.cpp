// Recording a message or a conversation, and the rules that end it: silence, maximum length, a digit.
#include "frmLine.h"

#include <iterator>

#include "ChannelProtocol.h"
#include "WaveFileName.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

// Ticks of tmrRecFreqCounter after which the recorder's frequency counter is switched off.
constexpr qint32 FreqCounterTicks = 30;

struct RecordChoice {
    int tableEntry;
    qint32 bufferSize;
};

// The recording-format choices 0..3 of the settings; 2 and 3 are not in table order.
constexpr RecordChoice RecordChoices[] = {
    {mdlWaveFormats::PCM16, 8000},
    {mdlWaveFormats::MuLaw, 8000},
    {mdlWaveFormats::Gsm610, 16000},
    {mdlWaveFormats::TrueSpeech, 4800},
};

} // namespace

void frmLine::StartRecord() {
    if (bRemoteAccess)
        return;

    // The record keeps these replaced texts, so every reader rebuilds the same file name from it.
    CurCall.CallerName = common::fileSafeCallerName(CurCall.CallerName);
    CurCall.CallerNumber = common::fileSafeName(CurCall.CallerNumber);
    sCallWaveFile =
        common::WaveFileName(CurCall.CallerName, CurCall.CallerNumber, CurCall.CallDate, CurCall.CallTime);
    CurCall.MessagePath = sCallWaveFile;

    // A choice outside the table keeps the last format and hands no buffer.
    qint32 bufferSize = 0;
    if (iRecFormat >= 0 && iRecFormat < qint16(std::size(RecordChoices))) {
        const RecordChoice& choice = RecordChoices[iRecFormat];
        mdlWaveFormats::CopyWaveFormat(mdlWaveFormats::WaveFormats[choice.tableEntry], m_recFormat);
        bufferSize = choice.bufferSize;
    }

    // The recorder's properties outlive the call: this call's rules set them afresh below.
    Wave1.LevelEvents = false;
    Wave1.CutSilence = false;

    // Written before the file exists, so that a cut at any moment finds what to make of it.
    writeCallNote();
    const int device = Tapi1.LineGetID(EzTapi::Tapi::WaveInClass);
    const qint32 result =
        Wave1.StartRecord(device, sDayFolderPath + sCallWaveFile,
                          mdlWaveFormats::WaveFormats[mdlWaveFormats::PCM16], m_recFormat, bufferSize, true);
    journal(u"Wave.StartRecord("_s + QString::number(device) + u")->"_s + Wave1.RecordErrorText(result), 0,
            QString());
    if (result != 0) {
        // Reporting a message that is not being recorded would mislead the desktop program.
        DropCall();
        return;
    }

    if (bCallRecording) {
        if (CallOptions.chkRecPreScreen)
            Wave1.StartMonitor(mdlWaveFormats::WaveFormats[mdlWaveFormats::PCM16], mdlGlobal::lSoundDev);
        if (CallOptions.chkDropIfDigit)
            monitorDigits(true);
        report(ChannelProtocol::RecCall);
        CurCall.CallType = u"3"_s;
        Wave1.FreqCounter = true;
        tmrRecFreqCounter.start();
        if (CallOptions.chkMaxRecCall) {
            dMaxRecMinutes = CallOptions.cmbMaxRecCall;
            tmrRecLong.start();
        }
        if (CallOptions.chkDropIfSilnceRec) {
            CallOptions.cSliderSilence = CallOptions.cSliderSilenceRec;
            CallOptions.txtSilenceSec = CallOptions.txtSilenceSecRec;
            Wave1.LevelEvents = true;
            tmrSilence.start();
            if (CallOptions.chkRecCutTheSilense) {
                Wave1.CutSilence = true;
                Wave1.SilenceLevel = CallOptions.cSliderSilence;
            }
        }
    }

    if (bAnsweringMachine) {
        report(ChannelProtocol::RecMessage);
        if (CallOptions.chkPreScreen)
            Wave1.StartMonitor(mdlWaveFormats::WaveFormats[mdlWaveFormats::PCM16], mdlGlobal::lSoundDev);
        // The drop digit can only be heard while the line reports digits.
        if (CallOptions.chkDropIfDigit)
            monitorDigits(true);
        CurCall.CallType = u"2"_s;
        if (CallOptions.chkMaxRec) {
            dMaxRecMinutes = CallOptions.txtRecLong;
            tmrRecLong.start();
        }
        if (CallOptions.chkDropIfSilnce) {
            Wave1.LevelEvents = true;
            tmrSilence.start();
            if (CallOptions.chkCutTheSilense) {
                Wave1.CutSilence = true;
                Wave1.SilenceLevel = CallOptions.cSliderSilence;
            }
        }
    }
}

void frmLine::Wave1_Level(int level) {
    lLevel = level;
}

void frmLine::Wave1_RecordFailed(qint32 code, const QString& detail) {
    journal(Wave1.RecordErrorText(code) + (detail.isEmpty() ? QString() : u" ("_s + detail + u')') + u" "_s +
                sDayFolderPath + sCallWaveFile + u" ends with what was written, and the call with it"_s,
            code, u"Wave1_RecordFailed"_s);
    // No level comes any more: the silence rule would never end the call, nor would anything else.
    if (Tapi1.CallIsConnected())
        DropCall();
}

void frmLine::tmrSilence_Timer() {
    if (!Tapi1.CallIsConnected()) {
        tmrSilence.stop();
        DropCall();
        return;
    }
    if (lLevel >= CallOptions.cSliderSilence) {
        lSilenceTicks = 0;
        return;
    }
    ++lSilenceTicks;
    if (lSilenceTicks / 10.0 >= CallOptions.txtSilenceSec) {
        tmrSilence.stop();
        DropCall();
    }
}

void frmLine::tmrRecLong_Timer() {
    ++lRecSeconds;
    if (lRecSeconds > dMaxRecMinutes * 60) {
        tmrRecLong.stop();
        DropCall();
    }
}

void frmLine::tmrRecFreqCounter_Timer() {
    ++lFreqTicks;
    if (lFreqTicks > FreqCounterTicks) {
        tmrRecFreqCounter.stop();
        Wave1.FreqCounter = false;
    }
}

void frmLine::Tapi1_MonitorDigit(const QString& digit) {
    // Until remote access is granted a digit may be one of the access code: the journal keeps only
    // that a digit came.
    journal(u"Tapi_MonitorDigit("_s + QString::number(m_lineIndex) + u"):"_s +
                (bRemoteAccess ? digit : u"*"_s),
            0, QString());
    report(ChannelProtocol::Tapi_MonitorDigit, {digit});

    if (bRemoteAccess) {
        remoteMenuDigit(digit);
        return;
    }
    if (Wave1.IsRecording() && bAnsweringMachine && CallOptions.chkDropIfDigit &&
        digit == CallOptions.txtDropIfDigit)
        DropCall();
    if (!RemoteAccess.chkAllowRemoteAccess)
        return;
    accessCodeDigit(digit);
}

} // namespace svc
