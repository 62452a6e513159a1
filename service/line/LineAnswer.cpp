// The connected call: greeting or legal notice, the beep, then the recording; the line's reports.
#include "frmLine.h"

#include <QFileInfo>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

const QString NextMessage = u"MESSAGE"_s;
const QString NextBeep = u"BEEP"_s;

// The play buffer handed to the line's player.
constexpr qint32 LinePlayBuffer = 800;

} // namespace

void frmLine::monitorDigits(bool on) {
    const int result = Tapi1.LineMonitorDigits(on);
    journal(Tapi1.ErrorText(result), result,
            u"Tapi.LineMonitorDigits("_s + QString::number(Tapi1.LineIndex()) + u')');
}

void frmLine::stopCallTimers() {
    for (QTimer* timer : {&tmrSilence, &tmrRecLong, &tmrRecRingCounter, &tmrRecFreqCounter})
        timer->stop();
}

void frmLine::Tapi1_Connected() {
    journal(Tapi1.ErrorText(0), 0, u"Tapi_Conected("_s + QString::number(Tapi1.LineIndex()) + u')');
    report(ChannelProtocol::Tapi_Connected);
    if (m_speech)
        m_speech->StopSpeak();
    mdlGlobal::Wait(5);

    if (bDropOnConnect) {
        Tapi1.LineDrop();
        return;
    }

    if (bRemoteAccess) {
        startRemoteMenu();
    } else if (bCallRecording) {
        if (CallOptions.chkLegalRecMSG) {
            if (PlayToLine(mdlGlobal::sAppPath + u"\\LegalGreets\\"_s + CallOptions.cmbLegalRecMSG +
                           u".wav"_s) != 0)
                DropCall();
            else
                report(ChannelProtocol::PlayLegalGreet);
            // The recording starts when the notice has played.
        } else {
            RecordConversation();
        }
    } else if (bAnsweringMachine) {
        // An access code keyed during the greeting is collected.
        if (RemoteAccess.chkAllowRemoteAccess)
            monitorDigits(true);
        if (PlayToLine(mdlGlobal::sAppPath + u"\\Greets\\"_s + CallOptions.CmbGreetsMessages) != 0) {
            DropCall();
            return;
        }
        report(ChannelProtocol::PlayGreet);
        sNextStep = NextMessage;
    }

    if (bCallOutRec)
        RecordConversation();
}

void frmLine::RecordConversation() {
    if (!Tapi1.CallIsConnected()) {
        DropCall();
        return;
    }
    iRecFormat = CallOptions.cmbRecordFormatRec;
    StartRecord();
}

qint32 frmLine::PlayToLine(const QString& sFile) {
    const qint32 result = Wave1.StartPlayACM(sFile, mdlWaveFormats::WaveFormats[mdlWaveFormats::PCM16],
                                             Tapi1.LineGetID(EzTapi::Tapi::WaveOutClass), LinePlayBuffer);
    const QString source = u"PlayToLine:Wave1.StartPlayACM"_s;
    // Deliberately journalled twice on failure: do not fold the two writes together.
    if (result != 0)
        journal(Wave1.PlayErrorText(result), result, source);
    journal(Wave1.PlayErrorText(result), result, source);
    return result;
}

void frmLine::Wave1_PlayDone() {
    if (!Tapi1.CallIsConnected()) {
        DropCall();
        return;
    }
    if (bRemoteAccess) {
        remoteMenuPlayDone();
        return;
    }
    if (bCallRecording) {
        RecordConversation();
        return;
    }
    if (!bAnsweringMachine)
        return;

    if (sNextStep == NextMessage) {
        if (!CallOptions.cmdRecordMessage) {
            DropCall();
        } else {
            const QString beep = mdlGlobal::sAppPath + u"\\Beep.wav"_s;
            if (QFileInfo::exists(common::mapPath(beep))) {
                sNextStep = NextBeep;
                // A beep that does not play brings no end of play: the message is recorded at once.
                if (PlayToLine(beep) == 0)
                    return;
            } else {
                iRecFormat = CallOptions.cmbAnsweringFormatRec;
                StartRecord();
            }
        }
    }
    if (sNextStep == NextBeep) {
        iRecFormat = CallOptions.cmbAnsweringFormatRec;
        StartRecord();
    }
}

void frmLine::Tapi1_Dialing() {
    report(ChannelProtocol::Tapi_Dialing);
}

void frmLine::Tapi1_Disconnected() {
    journal(Tapi1.ErrorText(0), 0, u"Tapi_Disconnected("_s + QString::number(Tapi1.LineIndex()) + u')');
    report(ChannelProtocol::Tapi_Disconnected);
    StopRecMessage();
    // The drop brings the line's Idle, which closes the call.
    DropCall();
}

} // namespace svc
