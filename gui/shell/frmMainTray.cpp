/*
 * Clicks on the tray icon or a balloon first acknowledge new calls, zeroing their count and
 * stopping the blink, and then open the menu, the window or the call display. Blinking is a timer
 * that flips the icon by a phase flag until StopBlink puts the steady icon back. The remaining
 * methods push the line's state into the status panel, toolbar button and menu checks.
 */
#include "frmMain.h"

#include <QAction>

#include "CallControls.h"
#include "FolderKey.h"
#include "Forms.h"
#include "ImageLists.h"
#include "cPopupMenu.h"
#include "frmProc.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The main window's tray icon (its clicks, its balloons and its blinking) and what the service manager
// drives in the window.
namespace gui {

using mdlTrans::sTrans;

namespace {

constexpr int BalloonTimeOutMs = 30000;

} // namespace

void frmMain::DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) {
    if (m_frmSysTray)
        m_frmSysTray->ShowBalloonTip(sMsg, sTitle, frmSysTray::IconInformation, BalloonTimeOutMs);
}

void frmMain::DisplayCallControl(bool bClose) {
    CallControls* calls = Calls();
    if (!calls)
        return;
    if (bClose)
        calls->UnloadLineDisplay();
    else
        calls->ShowLineDisplay();
}

// Null when there is no frmProc, so callers must test the result.
CallControls* frmMain::Calls() const {
    const frmProc* proc = m_forms.Proc();
    return proc ? proc->GetCallControls() : nullptr;
}

void frmMain::m_frmSysTray_SysTrayMouseDown(int eButton) {
    mdlFunctions::lNewCallsCount = 0;
    StopBlink();
    if (eButton == frmSysTray::RightButton) {
        raise();
        activateWindow();
        if (QMenu* menu = m_cMenu ? m_cMenu->MenuHolding(m_cMenu->IndexForKey(u"stShow")) : nullptr)
            m_frmSysTray->ShowMenu(*menu);
    } else if (eButton == frmSysTray::LeftButton) {
        if (mdlFunctions::bLoading)
            DisplayBallonCallSetails(mdlFunctions::sAppName, sTrans(18));
        else
            ShowMainWindow();
    }
}

void frmMain::m_frmSysTray_BalloonClicked() {
    StopBlink();
    mdlFunctions::lNewCallsCount = 0;
    const frmProc* proc = m_forms.Proc();
    const QString state = proc ? proc->sCallStatus : QString();
    // Without a frmProc the state is empty and matches no branch: the click then only clears the
    // count and the blink.
    if (state == u"INCOME" || state == u"ANSWERED")
        DisplayCallControl(false);
    else if (state == u"NOTHING")
        ShowMainWindow();
}

void frmMain::tmrBlink_Timer() {
    if (!m_frmSysTray)
        return;
    m_frmSysTray->IconHandle(m_blinkPhase);
    m_blinkPhase = !m_blinkPhase;
}

void frmMain::StartBlink() {
    // Starting a running QTimer restarts its interval, so repeated calls would put off the next
    // flip.
    if (!tmrBlink.isActive())
        tmrBlink.start();
}

void frmMain::StopBlink() {
    tmrBlink.stop();
    // The last tick may have left either icon showing.
    if (m_frmSysTray)
        m_frmSysTray->IconHandle(true);
}

void frmMain::SetLinePanelText(const QString& text) {
    SetPanelText(LinePanel, text);
}

void frmMain::SetLineButton(const QString& caption, int image) {
    const QList<QAction*> buttons = m_ui->cToolbar1->actions();
    // The line button is the first action whose data converts to 0, which an action without data
    // also does.
    const auto line = std::find_if(buttons.begin(), buttons.end(),
                                   [](const QAction* button) { return button->data().toInt() == 0; });
    if (line == buttons.end())
        return;
    (*line)->setText(caption);
    (*line)->setToolTip(caption);
    // A negative image changes the caption and tooltip but keeps the icon.
    if (image >= 0)
        (*line)->setIcon(ImageLists::vbalImageList1(image));
}

void frmMain::SetLineChecks(bool bLineOn) {
    CheckItem(u"stOpenLine", bLineOn);
    CheckItem(u"stCloseLine", !bLineOn);
}

// The tray icon must exist before this is called.
frmSysTray& frmMain::SysTray() {
    return *m_frmSysTray;
}

void frmMain::ShowMainWindow() {
    showNormal();
    raise();
}

} // namespace gui
