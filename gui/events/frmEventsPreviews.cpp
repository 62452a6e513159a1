// The Events window's tries: the call card or the tray balloon with sample texts, the card in the look
// being edited, the page's text spoken with a sample call, and the colour boxes of the personal look.
#include "frmEvents.h"

#include <QPalette>

#include "MainWindowLink.h"
#include "SpeechSender.h"
#include "frmMessenger.h"
#include "frmProc.h"
#include "mdlCommDialog.h"
#include "mdlPhoeTTS.h"
#include "mdlTrans.h"
#include "ui_frmEvents.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

const char* const ColourProperty = "colour";
constexpr int BalloonStyle = 1;

} // namespace

void frmEvents::lblTry_Click(const CallPage& page) {
    if (page.cmbStyle->currentIndex() == BalloonStyle) {
        if (m_links.main)
            m_links.main->DisplayBallonCallSetails(sTrans(page.title), sTrans(286));
        return;
    }
    frmProc* proc = m_links.proc ? m_links.proc() : nullptr;
    if (!proc)
        return;
    frmMessenger& card = proc->Card();
    card.lblTitle->setText(sTrans(page.title));
    ShowCard(card);
}

void frmEvents::cndTest_Click() {
    StoreAdvanced();
    frmProc* proc = m_links.proc ? m_links.proc() : nullptr;
    if (!proc)
        return;
    // A card loaded anew reads the look just stored.
    proc->UnloadCard();
    ShowCard(proc->Card());
}

void frmEvents::ShowCard(frmMessenger& card) {
    // The members come from the Advanced page as it stands, stored or not.
    const Ui::frmEvents& ui = *m_ui;
    card.lAnimateFaster = ui.sldAnimateVal->Value();
    card.bAnimate = ui.chkAnimate->isChecked();
    card.bClose = ui.chkClosePersonalAfrter->isChecked();
    bool number = false;
    const int closeAfter = ui.txtCLosePersonalAfter->text().toInt(&number);
    if (number)
        card.lCloseAfter = closeAfter;
    card.bTest = true;
    card.Display();
}

void frmEvents::cmdSay_Click(const CallPage& page) {
    const mdlPhoeTTS::CallParams sample = mdlPhoeTTS::SampleCall(m_links.now());
    m_links.speech->Say(mdlPhoeTTS::ReplaceCallParams(page.txtTTS->toPlainText(), sample));
}

void frmEvents::picColour_Click(QPushButton* box) {
    const mdlCommDialog::ColorDialogResult chosen = mdlCommDialog::ShowColor(this, false);
    if (!chosen.Cancelled)
        SetBoxColour(box, chosen.Color);
}

void frmEvents::SetBoxColour(QPushButton* box, qint32 colour) {
    box->setProperty(ColourProperty, colour);
    const QColor shown(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    box->setStyleSheet(
        u"QPushButton { background-color: %1; border: 1px solid palette(dark); }"_s.arg(shown.name()));
}

qint32 frmEvents::BoxColour(const QPushButton* box) {
    return box->property(ColourProperty).toInt();
}

} // namespace gui
