#include "frmCallDetails.h"

#include <QPlainTextEdit>

#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmCallDetails.h"

using namespace Qt::StringLiterals;

// The caller's contact: its name as a link to the contact editor, its picture and the balloon that
// tells how the contact's calls are handled.
namespace gui {

using mdlTrans::sTrans;

namespace {

// A number as the contact book's mode fields were read: the leading digits, 0 when there are none.
int leadingNumber(const QString& text) {
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.first(digits).toInt();
}

QString modeText(const QString& mode, bool asAnswering) {
    const QString value = mode.trimmed();
    if (asAnswering) {
        switch (leadingNumber(value)) {
        case 1:
            return sTrans(1);
        case 2:
            return sTrans(674);
        case 3:
            return sTrans(5);
        case 4:
            return sTrans(6);
        default:
            return {};
        }
    }
    if (value == u"1")
        return sTrans(1);
    if (value == u"2")
        return sTrans(675);
    if (value == u"3")
        return sTrans(6);
    return {};
}

} // namespace

QString frmCallDetails::MakeContactDetails(const common::ContactRecord& rec) {
    QString text = sTrans(407) + u": " + modeText(rec.AnswerMode, true) + u"\r\n" + sTrans(408) + u": " +
                   modeText(rec.EventsMode, false) + u"\r\n" + sTrans(491) + u": " +
                   modeText(rec.ActionsMode, false);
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
