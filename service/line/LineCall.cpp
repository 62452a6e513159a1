// The call in progress: its record, answering and dropping.
#include "frmLine.h"

#include "FolderKey.h"
#include "LocalClock.h"
#include "RegionalFormat.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc {

QDate frmLine::SetCallInfo(DayFolder folder) {
    // One reading of the clock names both the folder made and the folder recorded into, even at midnight.
    const common::LocalNow now = common::localNow();
    if (folder == DayFolder::MakeNow)
        mdlGlobal::MakeDayFolder(mdlGlobal::sAppPath + common::LogFolderKey, now.date);

    CurCall.CallerName = u"UNKNOWN"_s;
    CurCall.CallerNumber = u"UNKNOWN"_s;
    CurCall.CallDate = common::shortDate(now.date);
    CurCall.CallTime = common::longTime(now.time);
    CurCall.Contact.clear();
    CurCall.MessagePath.clear();
    CurCall.Emergency = 0;
    CurCall.Length = u"0:00:00"_s;
    CurCall.CallType = u"0"_s;

    sDayFolderPath = mdlGlobal::sAppPath + common::dayFolderKey(now.date);
    return now.date;
}

void frmLine::AnswerCall() {
    bAnsweringMachine = true;
    bCallRecording = false;
    const int result = Tapi1.LineAnswer();
    journal(u"Tapi.LineAnswer("_s + QString::number(m_lineIndex) + u")->"_s + Tapi1.ErrorText(result), 0,
            QString());
    tmrRecRingCounter.stop();
}

void frmLine::DropCall() {
    stopCallTimers();
    sNextStep.clear();
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    StopRecMessage();
    const int result = Tapi1.LineDrop();
    journal(Tapi1.ErrorText(result), result, u"Tapi.LineDrop("_s + QString::number(Tapi1.LineIndex()) + u')');
    // A timer enabled by a handler that ran during the drop goes off again.
    for (QTimer* timer : {&tmrSilence, &tmrRecFreqCounter, &tmrRecLong})
        timer->stop();
}

void frmLine::StopRecMessage() {
    if (Wave1.IsMonitoring())
        Wave1.StopMonitor();
    if (!Wave1.IsRecording())
        return;
    const qint32 result = Wave1.StopRecord();
    journal(Wave1.RecordErrorText(result), result, u"StopRecMessage:Wave1.StopRecord"_s);
}

void frmLine::WavePlayer_PlayDone() {
    // The end of the line-open beep asks for nothing more.
    if (bPlayingBeep) {
        bPlayingBeep = false;
        return;
    }
    speakAfterEventSound();
}

} // namespace svc
