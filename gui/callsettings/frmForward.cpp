/*
 * Lets the user set up what is done with a call's notice, by mail on one tab and by starting a
 * program on the other, and try each out. The constructor wires the controls and the mail
 * control's signals, then Form_Load fills the dialog from the registry. OK writes both tabs back
 * at once, and both OK and the test mail first pass the same check of address and mail server. The
 * tests use the address and command line as typed, but the mail server settings as stored. A flag
 * tracks a test mail still being sent, so that closing the dialog need not wait for it.
 */
#include "frmForward.h"

#include "Browser.h"
#include "Mail.h"
#include "Mnemonics.h"
#include "StoredControls.h"
#include "Process.h"
#include "frmMAPI.h"
#include "frmSmtp.h"
#include "frmMailDetails.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmForward.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// One RegistryRoutines serves both tabs, so its Subkey must be switched to the right one of these
// before each group of reads or writes.
const QString MailKey = u"Forward\\Mail"_s;
const QString AppKey = u"Forward\\App"_s;

// A missing value is the first item; an index outside the list, or no number, chooses none.
void readList(const RegistryRoutines& settings, const QString& name, QComboBox* list) {
    // With the three items SetTexts adds, "2" chooses the last, while "3" and "-1" choose none. A
    // text such as "x" also converts to 0, so the number flag is what tells it from a stored "0".
    const QString text = settings.GetRegistryValue(name).toString().trimmed();
    bool number = false;
    const int index = text.isEmpty() ? 0 : text.toInt(&number);
    list->setCurrentIndex((text.isEmpty() || number) && index >= 0 && index < list->count() ? index : -1);
}

} // namespace

frmForward::frmForward(std::unique_ptr<EzMailSender::MailControl> mail, frmMAPI* mapi,
                       process::Launcher& launcher, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmForward>()), Mail1(std::move(mail)), m_mapi(mapi), m_launcher(launcher) {
    setObjectName(u"frmForward"_s);
    m_ui->setupUi(this);
    connect(m_ui->chkSendToMail, &QCheckBox::toggled, this, &frmForward::chkSendToMail_Click);
    connect(m_ui->chkApp, &QCheckBox::toggled, this, &frmForward::chkApp_Click);
    connect(m_ui->cmdOk, &QPushButton::clicked, this, &frmForward::cmdOk_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, [] { browser().openHelp(u"SendCallToEmail"_s); });
    connect(m_ui->lblAppParm, &QLabel::linkActivated, this, [] { browser().openHelp(u"Parameters"_s); });
    connect(m_ui->cmdSmtp, &QPushButton::clicked, this, [this] {
        frmSmtp dialog(this);
        dialog.exec();
    });
    connect(m_ui->cmdMailDetails, &QPushButton::clicked, this, [this] {
        frmMailDetails dialog(this);
        dialog.exec();
    });
    connect(m_ui->cmdTestMail, &QPushButton::clicked, this, &frmForward::cmdTestMail_Click);
    connect(m_ui->cmdTestApp, &QPushButton::clicked, this, &frmForward::cmdTestApp_Click);

    // The test mail's progress and end show under its button.
    const auto show = [this](const QString& text) { m_ui->lblMailTester->setText(text); };
    const auto done = [this] { m_ui->lblMailTester->setText(u"Done"_s); };
    connect(Mail1.get(), &EzMailSender::MailControl::Status, this, show);
    // Error ends the transfer as Finished does, so both clear the flag that the destructor tests.
    connect(Mail1.get(), &EzMailSender::MailControl::Error, this, [this, show](const QString& text) {
        m_mailUnderWay = false;
        show(text);
    });
    // Sent and Closed change only the label: the flag stays set until Finished or Error, since the
    // control may still be at work.
    connect(Mail1.get(), &EzMailSender::MailControl::Sent, this, done);
    connect(Mail1.get(), &EzMailSender::MailControl::Closed, this, done);
    connect(Mail1.get(), &EzMailSender::MailControl::Finished, this, [this, done] {
        m_mailUnderWay = false;
        done();
    });
    Form_Load();
}

// With no mail under way, Mail1 destroys the control in the usual way. Otherwise ownership is
// released here and the control deletes itself.
frmForward::~frmForward() {
    if (!m_mailUnderWay)
        return;
    // Destroying the control would wait for its transfer to stop: it goes on alone and goes when done.
    EzMailSender::MailControl* mail = Mail1.release();
    // Cuts the connections to this dialog first, since their handlers write to a label that is
    // about to go. The two made below have the control itself as receiver and so outlive the
    // dialog.
    mail->disconnect(this);
    // A control that still had the dialog as parent would be deleted along with it.
    mail->setParent(nullptr);
    connect(mail, &EzMailSender::MailControl::Finished, mail, &QObject::deleteLater);
    connect(mail, &EzMailSender::MailControl::Error, mail, &QObject::deleteLater);
}

QTabWidget* frmForward::TabControl1() const {
    return m_ui->TabControl1;
}

// The order matters: SetTexts fills the lists before LoadSettings chooses in them, because
// readList checks the index against the item count and would choose none in an empty list. The two
// click handlers are called outright because toggled comes only when a box changes; one that stays
// unchecked would leave its controls enabled.
void frmForward::Form_Load() {
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        for (QLabel* label :
             {m_ui->lblMail, m_ui->lblMailTo, m_ui->lblApp, m_ui->lblAppPath, m_ui->lblAppParm})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    SetTexts();
    LoadSettings();
    chkSendToMail_Click();
    chkApp_Click();
    m_ui->TabControl1->setCurrentIndex(0);
    m_ui->cmdCancel->setFocus();
}

void frmForward::SetTexts() {
    setWindowTitle(sTrans(105));
    // The captions go through withMnemonics as one list and are picked by position below, so an
    // entry added or removed in the middle shifts the later indexes. The last two hold the same
    // text, one for each tab's list label.
    const QStringList texts = withMnemonics(
        {sTrans(11), sTrans(12), u"Help"_s, sTrans(301), sTrans(309), sTrans(303), sTrans(320), sTrans(323),
         sTrans(319), sTrans(321), sTrans(311), sTrans(312), sTrans(313), sTrans(909), sTrans(909)});
    m_ui->cmdOk->setText(texts[0]);
    m_ui->cmdCancel->setText(texts[1]);
    m_ui->cmdHelp->setText(texts[2]);
    m_ui->TabControl1->setTabText(0, texts[3]);
    m_ui->TabControl1->setTabText(1, texts[4]);
    m_ui->lblMail->setText(sTrans(302));
    m_ui->chkSendToMail->setText(texts[5]);
    m_ui->lblSetMailServer->setText(u"First set the mail server:"_s);
    m_ui->cmdSmtp->setText(texts[6]);
    m_ui->lblMailTo->setText(texts[7]);
    m_ui->cmdMailDetails->setText(texts[8]);
    m_ui->cmdTestMail->setText(texts[9]);
    m_ui->lblApp->setText(sTrans(310));
    m_ui->chkApp->setText(texts[10]);
    m_ui->lblAppPath->setText(texts[11]);
    m_ui->chkBGAPP->setText(texts[12]);
    m_ui->cmdTestApp->setText(sTrans(321));
    // Both test buttons show the same caption, so the accessible name adds the tab's own text to
    // tell them apart.
    m_ui->cmdTestApp->setAccessibleName(sTrans(321) + u": "_s + sTrans(309));
    m_ui->cmdTestMail->setAccessibleName(sTrans(321) + u": "_s + sTrans(301));
    // The caption is placed inside markup, so it is escaped: a "<" or "&" in a translation would
    // otherwise be read as part of it.
    m_ui->lblAppParm->setText(u"<a href=\"Parameters\">"_s + sTrans(318).toHtmlEscaped() + u"</a>"_s);
    m_ui->lblAppParm->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    for (QComboBox* list : {m_ui->cmbActMail, m_ui->cmbActApp}) {
        // Emptied first, so that a repeated call does not double the items; this also drops the
        // choice, which LoadSettings sets again.
        list->clear();
        list->addItems({sTrans(304), sTrans(305), sTrans(324)});
    }
    // The lists are named by their labels, which screen readers take as theirs.
    m_ui->lblActMail->setText(texts[13]);
    m_ui->lblActApp->setText(texts[14]);
}

void frmForward::LoadSettings() {
    m_settings.Subkey = MailKey;
    setCheck(m_ui->chkSendToMail, m_settings.GetRegistryValue(u"chkSendToMail"_s).toString());
    readList(m_settings, u"cmbActMail"_s, m_ui->cmbActMail);
    m_ui->txtMailTo->setText(m_settings.GetRegistryValue(u"txtMailTo"_s).toString());
    m_settings.Subkey = AppKey;
    setCheck(m_ui->chkApp, m_settings.GetRegistryValue(u"chkApp"_s).toString());
    readList(m_settings, u"cmbActApp"_s, m_ui->cmbActApp);
    m_ui->txtAppTo->setPlainText(m_settings.GetRegistryValue(u"txtAppTo"_s).toString());
    setCheck(m_ui->chkBGAPP, m_settings.GetRegistryValue(u"chkBGAPP"_s).toString());
}

// Only enables or disables: the values stay in the controls, and OK stores them even while the box
// is unchecked.
void frmForward::chkSendToMail_Click() {
    const bool on = m_ui->chkSendToMail->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_ui->cmbActMail, m_ui->lblMailTo, m_ui->txtMailTo, m_ui->cmdSmtp,
                                         m_ui->cmdMailDetails, m_ui->cmdTestMail, m_ui->lblSetMailServer})
        control->setEnabled(on);
}

void frmForward::chkApp_Click() {
    const bool on = m_ui->chkApp->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_ui->cmbActApp, m_ui->lblAppPath, m_ui->txtAppTo, m_ui->lblAppParm,
                                         m_ui->chkBGAPP, m_ui->cmdTestApp})
        control->setEnabled(on);
}

// Not a mere test: on failure it shows a message and leads the user to what is missing. The
// address is checked first, then the server, which is not needed when the stored MAPI value is
// "1".
bool frmForward::MailReady() {
    if (!mdlFunctions::IsValidEmail(m_ui->txtMailTo->text())) {
        mdlFunctions::ShowMessage(sTrans(380), false);
        // OK can be pressed from the other tab, so the mail tab is brought forward before its box
        // takes the focus.
        m_ui->TabControl1->setCurrentWidget(m_ui->TabMail);
        m_ui->txtMailTo->setFocus();
        return false;
    }
    // An object of its own, so the Subkey of m_settings is left alone.
    const RegistryRoutines smtp(u"MailForward\\SMTP"_s);
    if (smtp.GetRegistryValue(u"MAPI"_s).toString() != u"1" &&
        smtp.GetRegistryValue(u"txtSMTP"_s).toString().isEmpty()) {
        mdlFunctions::ShowMessage(sTrans(381), false);
        frmSmtp dialog(this);
        dialog.exec();
        // False even if the server has just been entered: the user presses OK or the test button
        // again, and the check then reads the new value.
        return false;
    }
    return true;
}

void frmForward::cmdOk_Click() {
    // A failed check stores nothing, not even the program tab. With the box unchecked the address
    // is stored as it stands, unchecked for form.
    if (m_ui->chkSendToMail->isChecked() && !MailReady())
        return;
    m_settings.Subkey = MailKey;
    m_settings.SetRegistryValue(u"chkSendToMail"_s, checkText(m_ui->chkSendToMail));
    // A list with no choice is stored as "-1", which readList turns back into no choice.
    m_settings.SetRegistryValue(u"cmbActMail"_s, QString::number(m_ui->cmbActMail->currentIndex()));
    m_settings.SetRegistryValue(u"txtMailTo"_s, m_ui->txtMailTo->text());
    m_settings.Subkey = AppKey;
    m_settings.SetRegistryValue(u"chkApp"_s, checkText(m_ui->chkApp));
    m_settings.SetRegistryValue(u"cmbActApp"_s, QString::number(m_ui->cmbActApp->currentIndex()));
    m_settings.SetRegistryValue(u"txtAppTo"_s, m_ui->txtAppTo->toPlainText());
    m_settings.SetRegistryValue(u"chkBGAPP"_s, checkText(m_ui->chkBGAPP));
    // Sent after the last write, so that a receiver reading the settings finds the new ones.
    emit NoticeStored();
    accept();
}

void frmForward::cmdTestMail_Click() {
    if (!MailReady())
        return;
    const QString to = m_ui->txtMailTo->text();
    const QString product = mdlFunctions::sAppName;
    // The test mail says what it is for: an empty body reads as a mail gone wrong.
    const QString purpose = u"This mail tests the mail settings of "_s + product +
                            u" (Forward Call): the mails about your calls reach this address the same way."_s;
    const RegistryRoutines smtp(u"MailForward\\SMTP"_s);
    // This way does not use Mail1, so the flag stays untouched and the destructor has nothing to
    // wait for.
    if (smtp.GetRegistryValue(u"MAPI"_s).toString() == u"1") {
        if (m_mapi)
            m_mapi->SendByQ(to, u"Test Mail"_s, u"Test Mail From "_s + product + u"\r\n"_s + purpose,
                            QString());
        return;
    }
    // The sender is the one the notices go out with.
    const QString from = EzMailSender::senderAddress(
        RegistryRoutines(u"MailForward\\Details"_s).GetRegistryValue(u"txtFromMail"_s).toString(), to);
    // Set before Send, so that an Error or Finished arriving during the call clears it and is not
    // overwritten afterwards.
    m_mailUnderWay = true;
    Mail1->Send(smtp.GetRegistryValue(u"txtSMTP"_s).toString(), from, product, to,
                u"Test Mail From "_s + product, purpose, QString(),
                smtp.GetRegistryValue(u"txtSMTPUserName"_s).toString(),
                smtp.GetProtectedRegistryValue(u"txtSMTPPass"_s), product, to);
}

void frmForward::cmdTestApp_Click() {
    // Started as the line service starts it for a call, but with the placeholders left as typed.
    QStringList words = process::splitCommandLine(m_ui->txtAppTo->toPlainText());
    // The first word is the program and the rest its arguments. takeFirst must not be called on an
    // empty list, so an empty box passes an empty program name to the launcher.
    const QString program = words.isEmpty() ? QString() : words.takeFirst();
    const process::StartResult result = m_launcher.start(program, words);
    // The error number follows the text in brackets, so error 2 ends in " (2)".
    if (!result.ok)
        m_ui->lblAppResults->setText(result.errorText + u" ("_s + QString::number(result.error) + u")"_s);
}

} // namespace gui
