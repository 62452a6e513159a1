#include "frmMailDetails.h"

#include "Browser.h"
#include "Mnemonics.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmMailDetails.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

// The box shows lines; the settings keep them with CR LF, as the line service puts them in the mail.
using mdlFunctions::ShownLines;
using mdlFunctions::StoredLines;

QString frmMailDetails::DefaultSubject() {
    return u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s;
}

QString frmMailDetails::DefaultMessage() {
    return u"Call Details-\r\n"
           u"Call Type : <CALL_TYPE>\r\n"
           u"Date : <DATE>\r\n"
           u"Time : <TIME>\r\n"
           u"Caller Name : <CALLER_NAME>\r\n"
           u"Caller Number : <CALLER_NUMBER>\r\n"
           u"Contact : <CONTACT>\r\n"_s;
}

frmMailDetails::frmMailDetails(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmMailDetails>()), m_settings(u"MailForward\\Details"_s) {
    setObjectName(u"frmMailDetails"_s);
    m_ui->setupUi(this);
    connect(m_ui->cmdDefault, &QPushButton::clicked, this, &frmMailDetails::cmdDefault_Click);
    connect(m_ui->cmdParameters, &QPushButton::clicked, this, &frmMailDetails::cmdParameters_Click);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmMailDetails::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

frmMailDetails::~frmMailDetails() = default;

void frmMailDetails::Form_Load() {
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        // Texts that read left to right by themselves still stand at the right; an address reads left
        // to right in every language. Each line of the message reads in the direction of its own
        // text, so a line written in English keeps its order ("Call Details-").
        constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignAbsolute;
        for (QLabel* label : {m_ui->lblFromMail, m_ui->lblSubject, m_ui->lblMailMessage})
            label->setAlignment((label->alignment() & Qt::AlignVertical_Mask) | Right);
        m_ui->txtSubject->setAlignment(Right | Qt::AlignVCenter);
        QTextOption message = m_ui->txtMessage->document()->defaultTextOption();
        message.setTextDirection(Qt::LayoutDirectionAuto);
        message.setAlignment(Right);
        m_ui->txtMessage->document()->setDefaultTextOption(message);
        m_ui->txtFromMail->setLayoutDirection(Qt::LeftToRight);
    }
    setWindowTitle(sTrans(319));
    const QStringList texts =
        withMnemonics({sTrans(314), sTrans(315), sTrans(316), sTrans(317), sTrans(318)});
    m_ui->lblFromMail->setText(texts[0]);
    m_ui->lblSubject->setText(texts[1]);
    m_ui->lblMailMessage->setText(texts[2]);
    m_ui->cmdDefault->setText(texts[3]);
    m_ui->cmdParameters->setText(texts[4]);
    m_ui->cmdOK->setText(sTrans(11));
    m_ui->cmdCancel->setText(sTrans(12));

    m_ui->txtFromMail->setText(m_settings.GetRegistryValue(u"txtFromMail"_s).toString());
    m_ui->txtSubject->setText(m_settings.GetRegistryValue(u"txtSubject"_s).toString());
    m_ui->txtSubject->home(false);
    m_ui->txtMessage->setPlainText(ShownLines(m_settings.GetRegistryValue(u"txtMessage"_s).toString()));
    m_ui->cmdOK->setFocus();
}

void frmMailDetails::cmdDefault_Click() {
    m_ui->txtSubject->setText(DefaultSubject());
    m_ui->txtSubject->home(false);
    m_ui->txtMessage->setPlainText(ShownLines(DefaultMessage()));
}

void frmMailDetails::cmdParameters_Click() {
    // The placeholders the templates may hold; the dialog stays open, and a missing page shows nothing.
    browser().openHelp(u"Parameters"_s);
}

void frmMailDetails::cmdOK_Click() {
    // Stored as typed; a value that cannot be written does not keep the others from being written.
    m_settings.SetRegistryValue(u"txtFromMail"_s, m_ui->txtFromMail->text());
    m_settings.SetRegistryValue(u"txtSubject"_s, m_ui->txtSubject->text());
    m_settings.SetRegistryValue(u"txtMessage"_s, StoredLines(m_ui->txtMessage->toPlainText()));
    accept();
}

} // namespace gui
