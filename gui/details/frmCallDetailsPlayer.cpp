/*
 * Plays the recorded message of the shown call and keeps the slider and the time labels in step
 * with it. The play button first marks the call read, then hands its file to PlayCall(), either at
 * once or, while the last play is still ending, by way of m_pendingPlay. Such a waiting play is
 * started by Wave1_PlayDone() or by the m_playWait timer, whichever comes first. ConnectPlayer()
 * sets up the signals and timers that this relies on.
 */
#include "frmCallDetails.h"

#include <QLabel>

#include "AppPaths.h"
#include "PlayBuffer.h"
#include "WaveFileName.h"
#include "cSlider.h"
#include "mdlFunctions.h"
#include "ui_frmCallDetails.h"

// The player of the shown call's message: play and stop, the position slider, the running time.
namespace gui {

using EzWave::WavePlayer;

void frmCallDetails::ConnectPlayer() {
    connect(Wave1.get(), &WavePlayer::PlayDone, this, &frmCallDetails::Wave1_PlayDone);
    tmSlider.setInterval(100);
    connect(&tmSlider, &QTimer::timeout, this, &frmCallDetails::tmSlider_Timer);
    m_playWait.setSingleShot(true);
    m_playWait.setInterval(2000);
    connect(&m_playWait, &QTimer::timeout, this, &frmCallDetails::StartPendingPlay);
    cSlider* slider = m_ui->cSlider1;
    slider->setValue(0);
    connect(slider, &cSlider::MouseDown, this, &frmCallDetails::cSlider1_MouseDown);
    connect(slider, &cSlider::Changed, this, &frmCallDetails::cSlider1_Changed);
    connect(slider, &cSlider::MouseUp, this, &frmCallDetails::cSlider1_MouseUp);
}

// Reads m_call without a test, so a caller must have made sure that there is a shown call.
QString frmCallDetails::WaveFileOfCall() const {
    return common::appPath() + m_call->folderKey + common::WaveFileName(m_call->record);
}

void frmCallDetails::tlbrCmbPlayer_ButtonClick(int button) {
    if (!m_call || (button != 0 && button != 1))
        return;
    if (Wave1->IsPlaying() || m_pendingPlay)
        StopPlay();
    if (button == 1) {
        Wave1->Stop();
        tmSlider.stop();
        return;
    }
    // Marking can find the call gone, so the window and m_call are tested again and the path is
    // taken only afterwards.
    cToolbar1_ButtonClick(MarkReadButton);
    if (m_unloaded || !m_call)
        return;
    const QString path = WaveFileOfCall();
    // No wait in a nested event loop: a message still stopping hands over at its end.
    if (Wave1->IsPlaying()) {
        m_pendingPlay = path;
        m_playWait.start();
        return;
    }
    PlayCall(path);
}

void frmCallDetails::StopPlay() {
    mdlFunctions::bPlayStopped = true;
    m_pendingPlay.reset();
    m_playWait.stop();
    Wave1->Stop();
    // What the stopped play's end does, which a play started at once never sees.
    m_ui->cSlider1->setValue(0);
    m_ui->lblTimeRun->setText(WavePlayer::FormatTime(0));
}

qint32 frmCallDetails::PlayCall(const QString& sPath) {
    tmSlider.start();
    EzWave::WaveFileInfo info;
    Wave1->GetFileInfo(sPath, info);
    m_ui->lblLength->setText(WavePlayer::FormatTime(info.Length));
    const qint32 result = Wave1->Play(sPath, mdlFunctions::lSoundDev, PlayBufferSize(info.Format.wFormatTag));
    if (result != 0)
        tmSlider.stop(); // nothing plays, nothing ends
    if (mdlFunctions::bMarkAsReadInPlay && m_call && m_call->bold)
        SetReadMark(true);
    return result;
}

void frmCallDetails::StartPendingPlay() {
    m_playWait.stop();
    if (!m_pendingPlay)
        return;
    // Taken out before the play starts: the timer and PlayDone both lead here, and the second to
    // come must find nothing left to start.
    const QString path = *m_pendingPlay;
    m_pendingPlay.reset();
    PlayCall(path);
}

void frmCallDetails::Wave1_PlayDone() {
    m_ui->cSlider1->setValue(0);
    // Stopped before a waiting play is started, since PlayCall() starts this timer anew for the
    // next message.
    tmSlider.stop();
    m_ui->lblTimeRun->setText(WavePlayer::FormatTime(0));
    if (m_pendingPlay)
        StartPendingPlay();
}

void frmCallDetails::tmSlider_Timer() {
    // The thumb stays under the mouse while the user drags it.
    if (!m_ui->cSlider1->isSliderDown())
        m_ui->cSlider1->setValue(Wave1->GetPositionPercent());
    const QString played = WavePlayer::FormatTime(Wave1->GetPosition());
    if (played <= m_ui->lblLength->text())
        m_ui->lblTimeRun->setText(played);
}

void frmCallDetails::cSlider1_MouseDown() {
    Wave1->Pause();
}

// Seeks only while paused, the state cSlider1_MouseDown() puts a play in. The thumb's moves by
// tmSlider_Timer() during a running play therefore don't seek.
void frmCallDetails::cSlider1_Changed() {
    if (Wave1->IsPlaying() && Wave1->IsPaused())
        Wave1->SeekPercent(m_ui->cSlider1->Value());
}

void frmCallDetails::cSlider1_MouseUp() {
    Wave1->SeekPercent(m_ui->cSlider1->Value());
    Wave1->Resume();
}

} // namespace gui
