#include "frmSmtp.h"

#include "Mnemonics.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmSmtp.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

frmSmtp::frmSmtp(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmSmtp>()), m_settings(u"MailForward\\SMTP"_s) {
    setObjectName(u"frmSmtp"_s);
    m_ui->setupUi(this);
    connect(m_ui->ptnMapi, &QRadioButton::toggled, this, &frmSmtp::EnableSmtpFields);
    connect(m_ui->ptnAppSMTP, &QRadioButton::toggled, this, &frmSmtp::EnableSmtpFields);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmSmtp::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

frmSmtp::~frmSmtp() = default;

void frmSmtp::Form_Load() {
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        // Texts that read left to right by themselves still stand at the right.
        constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
        for (QLabel* label : {m_ui->lblSMTP_Description, m_ui->lblSMTP, m_ui->lblUserName, m_ui->lblPass})
            label->setAlignment(Right);
        for (QLineEdit* box : {m_ui->txtSMTP, m_ui->txtSMTPUserName, m_ui->txtSMTPPass})
            box->setAlignment(Right);
    }
    setWindowTitle(sTrans(105));
    m_ui->lblSMTP_Description->setText(sTrans(302));
    const QStringList texts =
        withMnemonics({sTrans(325), sTrans(326), sTrans(306), sTrans(307), sTrans(308)});
    m_ui->ptnMapi->setText(texts[0]);
    m_ui->ptnAppSMTP->setText(texts[1]);
    m_ui->lblSMTP->setText(texts[2]);
    // Always ticked and never changed: it only says the server asks for the two below.
    m_ui->chkUserNamePassServer->setText(sTrans(322));
    m_ui->lblUserName->setText(texts[3]);
    m_ui->lblPass->setText(texts[4]);
    m_ui->cmdOK->setText(sTrans(11));
    m_ui->cmdCancel->setText(sTrans(12));

    m_ui->txtSMTP->setText(m_settings.GetRegistryValue(u"txtSMTP"_s).toString());
    m_ui->txtSMTPUserName->setText(m_settings.GetRegistryValue(u"txtSMTPUserName"_s).toString());
    // A plain password an older writer left is shown as it is; OK stores it protected.
    m_ui->txtSMTPPass->setText(m_settings.GetProtectedRegistryValue(u"txtSMTPPass"_s));
    if (m_settings.GetRegistryValue(u"MAPI"_s).toString() == u"1")
        m_ui->ptnMapi->setChecked(true);
    else
        m_ui->ptnAppSMTP->setChecked(true);
    m_ui->cmdCancel->setFocus();
    EnableSmtpFields();
}

void frmSmtp::EnableSmtpFields() {
    const bool smtp = m_ui->ptnAppSMTP->isChecked();
    for (QWidget* field : {static_cast<QWidget*>(m_ui->txtSMTP), static_cast<QWidget*>(m_ui->txtSMTPUserName),
                           static_cast<QWidget*>(m_ui->txtSMTPPass), static_cast<QWidget*>(m_ui->lblSMTP),
                           static_cast<QWidget*>(m_ui->lblUserName), static_cast<QWidget*>(m_ui->lblPass)})
        field->setEnabled(smtp);
}

void frmSmtp::cmdOK_Click() {
    const bool smtp = m_ui->ptnAppSMTP->isChecked();
    if (smtp && m_ui->txtSMTP->text().isEmpty()) {
        mdlFunctions::ShowMessage(sTrans(381), false);
        m_ui->txtSMTP->setFocus();
        return;
    }
    // Every box is stored, enabled or not; a value that cannot be written does not keep the next one
    // from being written.
    m_settings.SetRegistryValue(u"MAPI"_s, smtp ? u"0"_s : u"1"_s);
    m_settings.SetRegistryValue(u"txtSMTP"_s, m_ui->txtSMTP->text());
    m_settings.SetRegistryValue(u"txtSMTPUserName"_s, m_ui->txtSMTPUserName->text());
    // The password is never stored in clear: when it cannot be stored protected, the owner is told
    // and the dialog stays, so the password is not silently lost.
    if (!m_settings.SetProtectedRegistryValue(u"txtSMTPPass"_s, m_ui->txtSMTPPass->text())) {
        mdlFunctions::ShowMessage(sTrans(940), false);
        m_ui->txtSMTPPass->setFocus();
        return;
    }
    accept();
}

} // namespace gui
