// Wiring of the call's events, and the incoming-call and end-of-call events on the PC.
#include "frmLine.h"

#include "CallTemplates.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

// These names double as state: sPlayerEvent keeps the one whose sound was started last, and
// speakAfterEventSound compares against it to pick the text.
const QString PlayerIncoming = u"PLAY_IC"_s;
const QString PlayerDisconnect = u"PLAY_DC"_s;

// The sound card's play buffer for the event sounds.
constexpr qint32 EventPlayBuffer = 8000;

} // namespace

// Must run once per form: Qt does not merge equal connections, so a second run would call each
// handler twice per signal. The Idle signal is wired apart, in connectEndOfCallEvents.
void frmLine::connectCallEvents() {
    using EzTapi::Tapi;
    connect(&Tapi1, &Tapi::InComeCall, this, &frmLine::Tapi1_InComeCall);
    connect(&Tapi1, &Tapi::Ring, this, &frmLine::Tapi1_Ring);
    connect(&Tapi1, &Tapi::CallerID, this, &frmLine::Tapi1_CallerID);
    connect(&Tapi1, &Tapi::Connected, this, &frmLine::Tapi1_Connected);
    connect(&Tapi1, &Tapi::Dialing, this, &frmLine::Tapi1_Dialing);
    connect(&Tapi1, &Tapi::Disconnected, this, &frmLine::Tapi1_Disconnected);
    connect(&Tapi1, &Tapi::MonitorDigit, this, &frmLine::Tapi1_MonitorDigit);
    connect(&Wave1, &EzWave::Wave::PlayDone, this, &frmLine::Wave1_PlayDone);
    connect(&Wave1, &EzWave::Wave::Level, this, &frmLine::Wave1_Level);
    connect(&Wave1, &EzWave::Wave::RecordFailed, this, &frmLine::Wave1_RecordFailed);
    connect(&tmrRecRingCounter, &QTimer::timeout, this, &frmLine::tmrRecRingCounter_Timer);
    connect(&tmrSilence, &QTimer::timeout, this, &frmLine::tmrSilence_Timer);
    connect(&tmrRecLong, &QTimer::timeout, this, &frmLine::tmrRecLong_Timer);
    connect(&tmrRecFreqCounter, &QTimer::timeout, this, &frmLine::tmrRecFreqCounter_Timer);
    connect(&tmrPassRC, &QTimer::timeout, this, &frmLine::tmrPassRC_Timer);
}

void frmLine::PlayIncomingEvent() {
    if (Program.chkDoEventsWhenGUI && !Program.bRun)
        return;
    // The sound goes first. With both options set only the sound starts here, and the text is left
    // to speakAfterEventSound, so the two do not overlap.
    if (CallOptions.bPlaySound_IC)
        playEventSound(PlayerIncoming, CallOptions.CmbPlayWhenCall);
    else if (CallOptions.chkSayInCommingCall)
        sayEventText(CallOptions.IC_txtTTS);
}

// closeCall runs this after the final call type is settled and before LoadCallOptions, so the
// options read here are still those of the ended call.
void frmLine::PlayDisconnectEvent() {
    if (Program.chkDoEventsWhenGUI && !Program.bRun)
        return;
    if (CallOptions.chkPlayInDis)
        playEventSound(PlayerDisconnect, CallOptions.CmbPlayWhenDis);
    else if (CallOptions.chkSayInDisCall)
        sayEventText(CallOptions.DC_txtTTS);
}

// Looks at the speech options alone. sPlayerEvent is not cleared here, so a second call for the
// same sound would say the text again.
void frmLine::speakAfterEventSound() {
    if (sPlayerEvent == PlayerIncoming && CallOptions.chkSayInCommingCall)
        sayEventText(CallOptions.IC_txtTTS);
    else if (sPlayerEvent == PlayerDisconnect && CallOptions.chkSayInDisCall)
        sayEventText(CallOptions.DC_txtTTS);
}

void frmLine::playEventSound(const QString& player, const QString& soundFile) {
    // Set before the play starts, so that whatever follows the sound finds the event it belongs
    // to.
    sPlayerEvent = player;
    WavePlayer.StartPlay(mdlGlobal::sAppPath + u"\\Sound\\"_s + soundFile, mdlGlobal::lSoundDev,
                         EventPlayBuffer);
}

void frmLine::sayEventText(const QString& textTemplate) {
    // Without a speech object the event stays silent. Call values are escaped because a caller's
    // name holding "<" or "&" would otherwise be read as markup.
    if (m_speech)
        m_speech->SpeakIt(mdlGlobal::FillCallTemplate(textTemplate, CurCall, RemoteAccess,
                                                      mdlGlobal::TemplateValues::EscapedForMarkup),
                          mdlGlobal::lSoundDev);
}

} // namespace svc
