#include "frmProc.h"

#include <optional>

#include <QLabel>

#include "AppPaths.h"
#include "CallControls.h"
#include "MainWindowLink.h"
#include "ReportFields.h"
#include "frmMessenger.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

// The service manager's notifications of a call: the incoming call, its caller, its end; the card and
// the tray balloon that show them, and the call controller's caller details.
namespace gui {

using mdlTrans::sTrans;
namespace mf = mdlFunctions;

namespace {

const QString Unknown = u"UNKNOWN"_s;

} // namespace

void frmProc::AddToLineDisplayStatusBar(const QString& text) {
    if (m_calls)
        m_calls->SetLineDisplayStatus(text);
    m_main->SetLinePanelText(text);
}

void frmProc::DoInCallActions() {
    if (!mf::bInCallActionsDone) {
        mf::bInCallActionsDone = true;
        sCallerName = Unknown;
        sCallerNumber = Unknown;
        sContactName.clear();
        sContactPicture.clear();
        sCallTypeCode = u"0"_s;
        if (m_calls)
            m_calls->MakeLineDisplay();
        if (mf::bICViewCD) {
            if (mf::lCallDisplayStyleIncomming != 0) {
                m_main->DisplayBallonCallSetails(sTrans(802), CallerText(false));
            } else {
                frmMessenger& card = Card();
                card.lblTitle->setText(sTrans(802));
                ApplyCardSettings(card);
                card.lblCallerName->setText(sCallerName);
                card.lblCallerNumber->setText(sCallerNumber);
                card.lblContact->setText(sContactName);
                card.Display();
            }
        }
    }
    if (mf::bViewLineControl_IC)
        m_main->DisplayCallControl(false);
    SetCallStatus(u"INCOME"_s);
}

void frmProc::OnCallerId(const QStringList& caller) {
    const QString& name = caller[0];
    const QString& number = caller[1];
    const QString& contact = caller[2];
    const QString& picture = caller[3];
    // The options the line service applies to this caller stand until the call ends.
    if (const std::optional<bool> show = ReportFields::flag(caller[4]))
        mf::bICViewCD = *show;
    if (const std::optional<int> style = ReportFields::number(caller[5]))
        mf::lCallDisplayStyleIncomming = *style;
    if (const std::optional<bool> controller = ReportFields::flag(caller[6]))
        mf::bViewLineControl_IC = *controller;

    if (mf::bWhenCallerID) {
        mf::bEndActionsDone = false;
        DoInCallActions();
    }
    sCallerName = name;
    sCallerNumber = number;
    sContactName = contact;
    sContactPicture = picture;

    if (mf::bICViewCD) {
        if (mf::lCallDisplayStyleIncomming != 0) {
            m_main->DisplayBallonCallSetails(sTrans(802), CallerText(true));
        } else if (m_card) {
            // A card the user closed already is not shown again.
            m_card->lblTitle->setText(sTrans(802));
            m_card->lblCallerName->setText(sCallerName);
            m_card->lblCallerNumber->setText(sCallerNumber);
            m_card->lblContact->setText(sContactName);
            if (!ContactPicturePath().isEmpty())
                m_card->SetContactPicture(ContactPicturePath());
        }
    }
    if (m_calls) {
        m_calls->SetLineDisplayCaller(sCallerName, sCallerNumber, sContactName);
        if (!ContactPicturePath().isEmpty())
            m_calls->SetLineDisplayPicture(ContactPicturePath());
    }
    AddToLineDisplayStatusBar(sCallerName + u' ' + sCallerNumber);
    SetCallStatus(u"INCOME"_s);
}

void frmProc::DoEndCallActions() {
    if (!mf::bEndActionsDone) {
        mf::bEndActionsDone = true;
        ++mf::lNewCallsCount;
        // Every ended call blinks the tray, incoming or outgoing.
        m_main->StartBlink();
        const bool dialled = mf::bCallOutStandard || mf::bCallOutRecord;
        const bool kept = sCallTypeCode == u"2" || sCallTypeCode == u"3";
        if (mf::bDCViewCD && !dialled && (!mf::bOnlyIfGotMessage || kept)) {
            // The calls not heard yet, as the Recent Calls folder counts them; the calls ended since the
            // owner last looked at the tray would count those already heard too.
            const QString title =
                mdlTrans::sCount(mdlCallsList::CountUnreadInLast(), sTrans(790), sTrans(911));
            if (mf::lCallDisplayStyleDiconnect != 0) {
                m_main->DisplayBallonCallSetails(title, CallerText(true));
            } else {
                frmMessenger& card = Card();
                card.lblCallerName->setText(sCallerName);
                card.lblCallerNumber->setText(sCallerNumber);
                card.lblContact->setText(sContactName);
                card.lblTitle->setText(title);
                ApplyCardSettings(card);
                card.Display();
                if (!ContactPicturePath().isEmpty())
                    card.SetContactPicture(ContactPicturePath());
            }
        }
        if (mf::bOpenApplication_DC)
            m_main->ShowMainWindow();
        // A dialled call ends whether or not its dialer is still open: otherwise every later call
        // would pass for a dialled one and go unannounced.
        if (mf::bCallOutRecord)
            mf::lCallOutSeconds = 0;
        mf::bCallOutStandard = false;
        mf::bCallOutRecord = false;
        if (dialled && m_calls && m_calls->DialerLoaded()) {
            m_calls->SetDialerTimer(false);
            m_calls->SetDialerStatus(sTrans(801));
            m_calls->SetDialerCallButtons(true);
        }
    }
    mf::bInCallActionsDone = false;
    SetCallStatus(u"NOTHING"_s);
    m_main->RefreshAfterCall();
}

frmMessenger& frmProc::Card() {
    if (!m_card) {
        m_card = new frmMessenger;
        connect(m_card, &frmMessenger::CallControlRequested, this, [this] {
            if (!m_unloaded)
                m_main->DisplayCallControl(false);
        });
    }
    return *m_card;
}

void frmProc::UnloadCard() {
    delete m_card.data();
}

void frmProc::ApplyCardSettings(frmMessenger& card) const {
    // A card a preview showed shows this call's caller from now on.
    card.bTest = false;
    card.lAnimateFaster = mf::lAnimateVal;
    card.bAnimate = mf::bAnimate;
    card.bClose = mf::bClosePersonalAfter;
    card.lCloseAfter = mf::lClosePersonalAfter;
}

QString frmProc::CallerText(bool withContact) const {
    QString text = sCallerName + u"  " + sCallerNumber;
    if (withContact && !sContactName.isEmpty())
        text += u" - " + sContactName;
    return text;
}

QString frmProc::ContactPicturePath() const {
    return mf::ContactPicturePath(sContactPicture);
}

} // namespace gui
