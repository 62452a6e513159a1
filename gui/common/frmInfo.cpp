/*
 * Prepares the notice window and exposes three of the form's widgets for the caller to fill. OK
 * runs cmdOK_Click, which stores the check box under the name in sReg and then accepts the dialog.
 */
#include "frmInfo.h"

#include "ProgramIcon.h"
#include "mdlTrans.h"
#include "ui_frmInfo.h"

namespace gui {

using mdlTrans::sTrans;

frmInfo::frmInfo(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::frmInfo>()) {
    m_ui->setupUi(this);
    lblTitle = m_ui->lblTitle;
    txtDetails = m_ui->txtDetails;
    chkDontShowAgain = m_ui->chkDontShowAgain;
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        // Without AlignAbsolute Qt would swap right for left in a right-to-left layout, and the
        // title would end up on the left.
        lblTitle->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignBottom);
    }
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(programIcon());
    // The notice reads black on white whatever the desktop's colours.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    m_ui->Image1->setPixmap(programIcon().pixmap(48, 48));
    m_ui->cmdOK->setText(sTrans(11));
    chkDontShowAgain->setText(sTrans(431));
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmInfo::cmdOK_Click);
}

frmInfo::~frmInfo() = default;

void frmInfo::cmdOK_Click() {
    // Both states are written, so an unticked box replaces an earlier "1". A box the caller left
    // hidden is stored too.
    if (!sReg.isEmpty())
        m_settings.SetRegistryValue(sReg, chkDontShowAgain->isChecked() ? QStringLiteral("1")
                                                                        : QStringLiteral("0"));
    accept();
}

} // namespace gui
