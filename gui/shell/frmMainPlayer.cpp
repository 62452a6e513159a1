#include "frmMain.h"

#include <QLabel>

#include "AppPaths.h"
#include "PlayBuffer.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The message player under the calls grid: play and stop, the position slider and times, and going
// on to the next message when one ends.
namespace gui {

using EzWave::WavePlayer;

QString frmMain::WaveFileOfRow(int row) const {
    return common::appPath() + m_grid.row(row).folderKey +
           m_grid.cellText(row, CallsGridModel::MsgFileColumn);
}

void frmMain::PlayerCommand(int button) {
    mdlLog::WriteSysJournal(u"Play/Stop Job Start"_s);
    StopBlink();
    if (currentRow() < 0 || Busy())
        return;
    mdlLog::WriteSysJournal(u"Play/Stop Into"_s);
    if (button == 1) {
        mdlLog::WriteSysJournal(u"Stop Job"_s);
        StopPlaying();
        return;
    }
    if (button != 0)
        return;
    int row = currentRow();
    setCurrentRow(row);
    m_ui->cSlider1->setValue(0);
    if (!mdlFunctions::bMoveNextMessageInPlay) {
        mdlLog::WriteSysJournal(u"Play Once"_s);
        PlayRow(row);
        return;
    }
    // From the current row down, the first row with a message plays; the rows before it are passed
    // over (and marked read when playing marks read).
    for (; row < m_grid.rowCount(); ++row) {
        setCurrentRow(row);
        if (mdlFunctions::bMarkAsReadInPlay)
            tlbrCallsList_ButtonClick(8);
        if (!m_grid.SelectedRowHasVoice(row))
            continue;
        mdlLog::WriteSysJournal(u"Play Loop"_s + QString::number(row + 1));
        PlayRow(row);
        return;
    }
}

void frmMain::PlayRow(int row) {
    const QString path = WaveFileOfRow(row);
    if (const qint32 result = PlayMessageFile(path))
        mdlLog::WriteSysJournal(u"PlayIt->"_s + path + u"\r\n"_s + Wave1->GetErrorText(result));
}

qint32 frmMain::PlayMessageFile(const QString& sPath) {
    const int row = currentRow();
    const std::optional<CallRow> call = row >= 0 ? std::optional(m_grid.row(row)) : std::nullopt;
    if (Wave1->IsPlaying() || m_pendingPlay) {
        StopPlaying();
        // No wait in a nested event loop: a message still stopping hands over at its end.
        if (Wave1->IsPlaying()) {
            m_pendingPlay = PendingPlay{sPath, call};
            m_playWait.start();
            tmSlider.start();
            return 0;
        }
    }
    return StartPlaying(sPath, call);
}

qint32 frmMain::StartPlaying(const QString& sPath, const std::optional<CallRow>& call) {
    tmSlider.start();
    EzWave::WaveFileInfo info;
    Wave1->GetFileInfo(sPath, info);
    m_ui->lblLength->setText(WavePlayer::TimeText(info.Length));
    const qint32 result = Wave1->Play(sPath, mdlFunctions::lSoundDev, PlayBufferSize(info.Format.wFormatTag));
    if (result != 0)
        return result;
    mdlFunctions::bPlayStopped = false;
    if (mdlFunctions::bMarkAsReadInPlay && call)
        MarkPlayedRead(*call);
    return 0;
}

void frmMain::MarkPlayedRead(const CallRow& call) {
    const int row = m_grid.rowOfCall(call, std::max(0, currentRow()));
    if (row < 0 || !m_grid.row(row).bold)
        return;
    if (mdlCallsList::SetReadMark(call.index, call.folderKey, u"1"_s, call.identity()))
        m_grid.SetRowBold(row, false);
}

void frmMain::StopPlaying() {
    mdlFunctions::bPlayStopped = true;
    m_pendingPlay.reset();
    m_playWait.stop();
    Wave1->Stop();
}

void frmMain::StartPendingPlay() {
    m_playWait.stop();
    if (!m_pendingPlay)
        return;
    const PendingPlay pending = *m_pendingPlay;
    m_pendingPlay.reset();
    if (const qint32 result = StartPlaying(pending.path, pending.call))
        mdlLog::WriteSysJournal(u"PlayIt->"_s + pending.path + u"\r\n"_s + Wave1->GetErrorText(result));
}

void frmMain::Wave1_PlayDone() {
    m_ui->cSlider1->setValue(0);
    tmSlider.stop();
    m_ui->lblTimeRun->setText(WavePlayer::TimeText(0));
    if (m_pendingPlay) {
        StartPendingPlay();
        return;
    }
    if (!mdlFunctions::bMoveNextMessageInPlay || mdlFunctions::bPlayStopped)
        return;
    for (int row = currentRow() + 1; row < m_grid.rowCount(); ++row) {
        setCurrentRow(row);
        if (m_grid.SelectedRowHasVoice(row)) {
            PlayRow(row);
            return;
        }
        if (mdlFunctions::bMarkAsReadInPlay)
            MarkPlayedRead(m_grid.row(row));
    }
}

void frmMain::tmSlider_Timer() {
    // The thumb stays under the mouse while the user drags it.
    if (!m_ui->cSlider1->isSliderDown())
        m_ui->cSlider1->setValue(Wave1->GetPositionPercent());
    const QString played = WavePlayer::TimeText(Wave1->GetPosition());
    if (played <= m_ui->lblLength->text())
        m_ui->lblTimeRun->setText(played);
}

void frmMain::cSlider1_MouseDown() {
    Wave1->Pause();
}

void frmMain::cSlider1_Changed() {
    if (Wave1->IsPlaying() && Wave1->IsPaused())
        Wave1->SeekPercent(m_ui->cSlider1->Value());
}

void frmMain::cSlider1_MouseUp() {
    if (Wave1->IsPlaying()) {
        Wave1->SeekPercent(m_ui->cSlider1->Value());
        Wave1->Resume();
    } else {
        m_ui->cSlider1->setValue(0);
    }
}

void frmMain::cSlider1_LineMouseUp() {
    // A click on the groove (or a key) moves nothing while no message plays; while one plays, the next
    // tick puts the thumb back.
    if (!Wave1->IsPlaying())
        m_ui->cSlider1->setValue(0);
}

} // namespace gui
