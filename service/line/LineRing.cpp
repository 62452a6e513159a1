// The front half of an incoming call: offered, ringing, identified by its caller, answered.
#include "frmLine.h"

#include <algorithm>

#include "ChannelProtocol.h"
#include "CodePage.h"
#include "ContactsReader.h"
#include "FolderKey.h"
#include "OutsideText.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

// Tenths of a second after the last ring before a call to be recorded is picked up.
constexpr qint32 RecordRingTicks = 70;
// On the serial-port path a caller whose contact says to drop the call is answered after these rings.
constexpr int DropOnConnectAfterRings = 3;

QString flagText(bool flag) {
    return (flag ? ChannelProtocol::TrueText : ChannelProtocol::FalseText).toString();
}

} // namespace

QString frmLine::CleanCallerText(const QString& received) {
    // Cut first, so that a flood of text costs nothing further on.
    // Format characters go with the controls: marks and overrides of writing direction would turn what
    // is shown around them (the number beside the name, the columns of a report) the other way, and
    // zero-width ones would make a name that looks like another's, or like none.
    const QString clean = common::cleanReceived(common::cutToBytes(received, MaxCallerTextBytes));
    // A name nobody can see is no name.
    return common::showsNothing(clean) ? QString() : clean;
}

void frmLine::report(QStringView keyword, const QStringList& fields) {
    if (!joined(udiOut, ChannelProtocol::ReportChannel))
        return;
    QStringList all{QString::number(Tapi1.LineIndex())};
    all += fields;
    udiOut.Send(ChannelProtocol::message(keyword, all));
}

void frmLine::Tapi1_InComeCall() {
    for (EzWave::Wave* wave : {&Wave1, &WavePlayer}) {
        if (wave->IsPlaying())
            wave->StopPlay();
        if (wave->IsRecording())
            wave->StopRecord();
    }
    if (!mdlGlobal::bCallerIdByTapi) {
        tmrIDLE.stop();
        return;
    }
    incomingCall(false);
}

void frmLine::Comm_InComeCall() {
    incomingCall(true);
}

void frmLine::incomingCall(bool comm) {
    bInCall = true;
    ++lIncomingCount;

    // The settings as they stand decide what the report says; the call's details, the event on the
    // PC, the journal line and the day folder, which no peer looks at before the call goes on, come
    // after it.
    LoadCallOptions();

    if (CallOptions.bDetectPickUP) {
        switch (CallOptions.cmbRecWhen) {
        case 0:
            bRecordThisCall = true;
            break;
        case 1:
            // One call in N: the count may have passed N while the setting was lower, and a setting
            // below 1 cannot be reached by equality; either way the call is recorded and counting restarts.
            if (lIncomingCount >= std::max<qint32>(CallOptions.lblNumOfCallToRec, 1)) {
                bRecordThisCall = true;
                lIncomingCount = 0;
            }
            break;
        case 2:
            bRecordThisCall = false;
            break;
        default:
            break;
        }
    } else {
        bCallRecording = false;
        bRecordThisCall = false;
    }

    if (bRecordThisCall) {
        lRingTicks = 0;
        tmrRecRingCounter.start();
    } else {
        tmrRecRingCounter.stop();
    }

    report(comm ? ChannelProtocol::Comm_Incomming : ChannelProtocol::Tapi_Incomming,
           {flagText(bRecordThisCall)});

    const QDate day = SetCallInfo(DayFolder::MadeLater);
    if (!CallOptions.chkWhenCallerID)
        PlayIncomingEvent();
    journal(Tapi1.ErrorText(0), 0,
            (comm ? u"Comm_InComeCall("_s : u"Tapi_InComeCall("_s) + QString::number(Tapi1.LineIndex()) +
                u')');
    mdlGlobal::MakeDayFolder(mdlGlobal::sAppPath + common::LogFolderKey, day);
}

void frmLine::Tapi1_Ring(int ringCount) {
    int n = ringCount;
    if (!mdlGlobal::bCallerIdByTapi && !MSComm1.PortOpen())
        n += lNumOfRing;

    report(ChannelProtocol::Tapi_Ring, {QString::number(n), flagText(bRecordThisCall)});
    journal(u"Tapi_Ring("_s + QString::number(m_lineIndex) + u"):"_s + QString::number(n), 0, QString());

    if (bDoNothing) {
        stopCallTimers();
        return;
    }
    if (MSComm1.PortOpen())
        return;
    if (bRemoteAccess) {
        AnswerCall();
        return;
    }

    lRingTicks = 0;
    if (bRecordThisCall) {
        if (!tmrRecRingCounter.isActive())
            tmrRecRingCounter.start();
    } else {
        tmrRecRingCounter.stop();
    }

    if (bDropOnConnect && n > DropOnConnectAfterRings)
        Tapi1.LineAnswer();
    if (CallOptions.chkRunAnsIfNotAnswered && n >= CallOptions.txtNumOfRing)
        AnswerCall();
}

void frmLine::tmrRecRingCounter_Timer() {
    ++lRingTicks;
    if (lRingTicks <= RecordRingTicks)
        return;
    tmrRecRingCounter.stop();
    bAnsweringMachine = false;
    bCallRecording = true;
    Tapi1.LineAnswer();
}

void frmLine::Tapi1_CallerID(const QString& callerName, const QString& callerNumber) {
    if (!mdlGlobal::bCallerIdByTapi)
        return;
    callerIdentified(callerName, callerNumber, false);
}

void frmLine::Comm_CallerID(const QString& CallerName, const QString& CallerNumber) {
    callerIdentified(CallerName, CallerNumber, true);
}

void frmLine::callerIdentified(const QString& receivedName, const QString& receivedNumber, bool comm) {
    const QString name = CleanCallerText(receivedName);
    const QString number = CleanCallerText(receivedNumber);

    bInCall = true;
    CurCall.CallerName = name.trimmed();
    CurCall.CallerNumber = number.trimmed();

    common::ContactRecord contact;
    const bool isContact = mdlContacts::FindContactByNumber(name, number, CallOptions, contact) != u"-1"_s;
    QString contactName;
    QString contactPicture;
    if (isContact) {
        CurCall.Contact = contact.ContactName.trimmed();
        CurCall.Response = CurCall.Contact;
        CurCall.Emergency = static_cast<qint16>(contact.Emergency.trimmed().toInt());
        contactName = contact.ContactName.trimmed();
        contactPicture = contact.PicFile.trimmed();

        bCallRecording = CallOptions.bDetectPickUP;
        bRecordThisCall = CallOptions.bDetectPickUP;
        if (!CallOptions.bDetectPickUP) {
            tmrRecRingCounter.stop();
            tmrRecFreqCounter.stop();
        }
        bAnsweringMachine = CallOptions.chkRunAnsIfNotAnswered;
        if (!bAnsweringMachine && !bCallRecording)
            bDoNothing = true;

        if (CallOptions.bContactDrop) {
            tmrRecRingCounter.stop();
            tmrRecFreqCounter.stop();
            bCallRecording = false;
            bRecordThisCall = false;
            bAnsweringMachine = false;
            bDropOnConnect = true;
            // On the telephone line the call is taken now and dropped when it connects; the
            // serial-port path answers it at the fourth ring instead and reports the caller.
            if (!comm) {
                Tapi1.LineAnswer();
                return;
            }
        }
        if (CallOptions.bContactIgnore) {
            tmrRecRingCounter.stop();
            tmrRecFreqCounter.stop();
            bCallRecording = false;
            bRecordThisCall = false;
            bAnsweringMachine = false;
            bDoNothing = true;
        }
        // The look-up applied the actions mode but for "2" cleared only the mail: no forwarding
        // means no forwarding program either.
        if (contact.ActionsMode == u"2") {
            CallOptions.chkApp = false;
            CallOptions.chkSendToMail = false;
        }
    }

    if (RemoteAccess.chkAllowCallerNameNumAccess) {
        // A caller without a number must not open the voice menu when the setting is empty too, and
        // nobody comes in by number while remote access by phone is off.
        if (RemoteAccess.chkAllowRemoteAccess && !number.trimmed().isEmpty() &&
            RemoteAccess.txtAccessCallerNumber == number)
            bRemoteAccess = true;
        return;
    }

    const QStringList fields{name,
                             number,
                             contactName,
                             contactPicture,
                             flagText(CallOptions.chkICViewCD),
                             QString::number(CallOptions.cmbCallDisplayStyleIncomming),
                             flagText(CallOptions.chkViewLineControl_IC)};
    if (joined(udiCallerID, ChannelProtocol::CallerIdChannel)) {
        QStringList all{QString::number(Tapi1.LineIndex())};
        all += fields;
        udiCallerID.Send(
            ChannelProtocol::message(comm ? ChannelProtocol::Comm_CID : ChannelProtocol::Tapi_CID, all));
    }
    if (CallOptions.chkWhenCallerID)
        PlayIncomingEvent();
    journal((comm ? u"Comm_CallerID:"_s : u"Tapi_CallerID:"_s) + u"(Index:"_s +
                QString::number(Tapi1.LineIndex()) + u"):"_s + name + u':' + number + u",Contact("_s +
                contactName + u')',
            0, QString());
    if (comm)
        GetTapiFromComm();
}

} // namespace svc
