#include "frmCallDetails.h"

#include <QPlainTextEdit>

#include "ContactModes.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmCallDetails.h"

using namespace Qt::StringLiterals;

// The caller's contact: its name as a link to the contact editor, its picture and the balloon that
// tells how the contact's calls are handled.
namespace gui {

using mdlTrans::sTrans;

namespace {

QString modeText(ContactMode mode, const QString& value) {
    const int text = contactModeText(mode, value);
    return text == 0 ? QString() : sTrans(text);
}

} // namespace

QString frmCallDetails::MakeContactDetails(const common::ContactRecord& rec) {
    QString text = sTrans(407) + u": " + modeText(ContactMode::Answer, rec.AnswerMode) + u"\r\n" +
                   sTrans(408) + u": " + modeText(ContactMode::Events, rec.EventsMode) + u"\r\n" +
                   sTrans(491) + u": " + modeText(ContactMode::Actions, rec.ActionsMode);
    const QString notes = rec.Notes.trimmed();
    if (!notes.isEmpty())
        text += u"\r\n\r\n" + sTrans(511) + u":\r\n" + notes;
    sContactDetails = text;
    return text;
}

void frmCallDetails::GetContact() {
    if (!m_call)
        return;
    common::ContactRecord rec;
    lContactRecNo =
        common::ContactBook::FindContactByNumber(m_call->record.CallerName, m_call->record.CallerNumber, rec);
    if (lContactRecNo == -1) {
        m_ui->lblContactInf->hide();
        m_ui->lblContactInf->clear();
        m_ui->lblContact->hide();
        m_ui->imgContact->clear();
        return;
    }
    m_ui->lblContactInf->setText(rec.ContactName.trimmed());
    m_ui->lblContactInf->show();
    m_ui->lblContact->show();
    const QPixmap picture(mdlFunctions::ContactPicturePath(rec.PicFile.trimmed()));
    if (picture.isNull())
        m_ui->imgContact->clear();
    else
        m_ui->imgContact->setPixmap(picture);
    MakeContactDetails(rec);
}

void frmCallDetails::lblContactInf_MouseMove() {
    if (bBalloonShown)
        return;
    bBalloonShown = true;
    oTextBoxXP.setTextBox(m_ui->txtBallon);
    mdlFunctions::ShowBalloonTip(oTextBoxXP, m_ui->lblContactInf->text(), sContactDetails);
}

void frmCallDetails::LeftContactName() {
    m_ui->txtNote->setFocus();
    bBalloonShown = false;
}

void frmCallDetails::lblContactInf_Click() {
    // A click while the editor is being opened only waits for it.
    if (m_opening || !m_call || !m_parts.editContact)
        return;
    m_opening = true;
    // The hourglass over this window only: the editor keeps its own pointer.
    setCursor(Qt::WaitCursor);
    m_ui->txtNote->setFocus();
    m_parts.editContact(m_ui->lblContactInf->text(), lContactRecNo, m_call->record.CallerName,
                        m_call->record.CallerNumber);
    unsetCursor();
    m_opening = false;
    // The editor stored the contact, or not: either way the book says what shows now.
    GetContact();
}

void frmCallDetails::ContactCommand() {
    if (!m_call || !m_parts.editContact || !m_parts.newContact)
        return;
    if (lContactRecNo == -1)
        m_parts.newContact(m_call->record.CallerName, m_call->record.CallerNumber, QString());
    else
        m_parts.editContact(m_ui->lblContactInf->text(), lContactRecNo, m_call->record.CallerName,
                            m_call->record.CallerNumber);
    GetContact();
}

} // namespace gui
