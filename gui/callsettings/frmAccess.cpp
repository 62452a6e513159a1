/*
 * Edits the settings for reaching the calls from outside, with one page for the phone and one for
 * the web server. Values are loaded into the controls at construction and written back page by
 * page, the web page first, because the line service is told to open or close its web server in
 * between. Test stores only the web page, asks who holds the port and then opens the browser or
 * reports the clash. Each group of controls is enabled by its check box, the inner groups
 * depending on the outer box as well. All reads and writes go through one settings object whose
 * Subkey must be set to the right page beforehand.
 */
#include "frmAccess.h"

#include <QUrl>

#include "Browser.h"
#include "ChannelControl.h"
#include "ChannelProtocol.h"
#include "ImageLists.h"
#include "Mnemonics.h"
#include "RightToLeft.h"
#include "StoredControls.h"
#include "TypedKeyFilter.h"
#include "WebPortCheck.h"
#include "frmAccessPhoneProp.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmAccess.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// One subkey for each page. m_settings holds one at a time, so each load or save block starts by
// choosing its own.
const QString PhoneKey = u"RemoteAccess\\TabPhoneAccess"_s;
const QString InternetKey = u"RemoteAccess\\TabInternetAccess"_s;
// The web server listens here when no port is given; below 1024 needs privileges on this system.
const QString DefaultPort = u"8080"_s;
// Language texts: a secret that cannot be stored protected; a port that is no TCP port.
constexpr int SecretNotStoredText = 940;
constexpr int BadPortText = 956;

} // namespace

// udiProc may be null: it is tested before each use, and the dialog then still loads and stores
// settings. speech and now are only passed on to the voice menu dialog.
frmAccess::frmAccess(channels::ChannelControl* udiProc, SpeechSender& speech, std::function<QDateTime()> now,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmAccess>()), m_udiProc(udiProc), m_speech(speech), m_now(std::move(now)) {
    setObjectName(u"frmAccess"_s);
    m_ui->setupUi(this);
    // Connected before Form_Load, so ticks changed by the loaded settings already run these
    // handlers.
    connect(m_ui->chkAllowRemoteAccess, &QCheckBox::toggled, this, &frmAccess::chkAllowRemoteAccess_Click);
    connect(m_ui->chkAllowCallerNameNumAccess, &QCheckBox::toggled, this,
            &frmAccess::chkAllowCallerNameNumAccess_Click);
    connect(m_ui->chkAllowWWWRemoteAccess, &QCheckBox::toggled, this,
            &frmAccess::chkAllowWWWRemoteAccess_Click);
    connect(m_ui->chkWWWProtect, &QCheckBox::toggled, this, &frmAccess::chkWWWProtect_Click);
    connect(m_ui->cmdOk, &QPushButton::clicked, this, &frmAccess::cmdOk_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, &frmAccess::cmdHelp_Click);
    connect(m_ui->cmdTest, &QPushButton::clicked, this, &frmAccess::cmdTest_Click);
    connect(m_ui->cmdEditVoiceMenu, &QPushButton::clicked, this, &frmAccess::cmdEditVoiceMenu_Click);
    Form_Load();
}

// Defined here, where Ui::frmAccess is a complete type, as the owning pointer needs to delete it.
frmAccess::~frmAccess() = default;

QTabWidget* frmAccess::TabControl1() const {
    return m_ui->TabControl1;
}

void frmAccess::Form_Load() {
    // Watches what is typed, not what the number is worth: 0 or 70000 still gets through, and
    // CheckPort has to catch it.
    auto* digits = new TypedKeyFilter(m_textBox, TypedKeyFilter::DigitsOnly, this);
    digits->Watch(m_ui->txtWWWPort);
    if (mdlTrans::bRTL) {
        // The layouts mirror the pages; the texts stand at the right.
        setLayoutDirection(Qt::RightToLeft);
        // AlignAbsolute is needed because Qt otherwise swaps left and right in a right-to-left
        // layout, and AlignRight would put the text at the left.
        for (QLabel* label : {m_ui->lblWeb, m_ui->lblPhone, m_ui->lblDigitToEnter, m_ui->lblConfirmDigit,
                              m_ui->lblAccessCallerName, m_ui->lblAccessCallerNumber, m_ui->lblOpenPort,
                              m_ui->lblUserName, m_ui->lblPass})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        for (QLineEdit* box : {m_ui->txtDigitsToEnter, m_ui->txtAccessCallerName, m_ui->txtAccessCallerNumber,
                               m_ui->txtWWWPort, m_ui->txtWWWUserName, m_ui->txtWWWPass})
            box->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    }
    SetTexts();
    m_ui->cmbConfirmDigit->clear();
    // Gives the indexes 0 to 9 for the digits, then 10 for "*" and 11 for "#". The list must be
    // complete before LoadSettings looks up the stored entry in it.
    for (int digit = 0; digit <= 9; ++digit)
        m_ui->cmbConfirmDigit->addItem(QString::number(digit));
    m_ui->cmbConfirmDigit->addItems({u"*"_s, u"#"_s});
    m_ui->TabControl1->setTabIcon(0, ImageLists::vbalImageList2(19));
    m_ui->TabControl1->setTabIcon(1, ImageLists::vbalImageList2(11));
    LoadSettings();
    // Called by hand because toggled is sent only on a change: a box whose stored state equals its
    // initial one would leave its dependent controls as the design has them.
    chkAllowRemoteAccess_Click();
    chkAllowCallerNameNumAccess_Click();
    chkAllowWWWRemoteAccess_Click();
    chkWWWProtect_Click();
    m_ui->TabControl1->setCurrentIndex(0);
    m_ui->cmdCancel->setFocus();
}

void frmAccess::SetTexts() {
    setWindowTitle(sTrans(106));
    // Mnemonics are given across both pages and the buttons, which are there on either page.
    const QStringList texts =
        withMnemonics({sTrans(11), sTrans(12), u"Help"_s, sTrans(351), sTrans(350), sTrans(340), sTrans(341),
                       sTrans(358), sTrans(349), sTrans(355), sTrans(356), sTrans(357), sTrans(332),
                       sTrans(333), sTrans(334), sTrans(335), sTrans(336), sTrans(321)});
    m_ui->cmdOk->setText(texts[0]);
    m_ui->cmdCancel->setText(texts[1]);
    m_ui->cmdHelp->setText(texts[2]);
    m_ui->TabControl1->setTabText(0, texts[3]);
    m_ui->TabControl1->setTabText(1, texts[4]);
    m_ui->lblPhone->setText(sTrans(339));
    m_ui->chkAllowRemoteAccess->setText(texts[5]);
    m_ui->lblDigitToEnter->setText(texts[6]);
    m_ui->lblConfirmDigit->setText(texts[7]);
    m_ui->cmdEditVoiceMenu->setText(texts[8]);
    m_ui->chkAllowCallerNameNumAccess->setText(texts[9]);
    m_ui->lblAccessCallerName->setText(texts[10]);
    m_ui->lblAccessCallerNumber->setText(texts[11]);
    m_ui->lblWeb->setText(sTrans(331));
    m_ui->chkAllowWWWRemoteAccess->setText(texts[12]);
    m_ui->lblOpenPort->setText(texts[13]);
    m_ui->chkWWWProtect->setText(texts[14]);
    m_ui->lblUserName->setText(texts[15]);
    m_ui->lblPass->setText(texts[16]);
    m_ui->cmdTest->setText(texts[17]);
    m_ui->lblTip->setText(u"Does your internet address change each time you connect? A dynamic DNS service "
                          u"gives your computer a fixed name that always reaches it."_s);
    // The tip stands out on its pale yellow ground, in the dark text it needs there.
    m_ui->Shape1->setStyleSheet(
        u"#Shape1 { background: #ffffc0; border: 1px solid #c0c090; border-radius: 6px; }"
        u" #lblTip { color: black; }"_s);
    isolateButtonCaptions(*this);
}

// Setting the ticks here may run the enabling handlers while other boxes are still unread;
// Form_Load runs them again once everything is loaded.
void frmAccess::LoadSettings() {
    m_settings.Subkey = InternetKey;
    setCheck(m_ui->chkAllowWWWRemoteAccess,
             m_settings.GetRegistryValue(u"chkAllowWWWRemoteAccess"_s).toString());
    m_ui->txtWWWPort->setText(m_settings.GetRegistryValue(u"txtWWWPort"_s).toString());
    setCheck(m_ui->chkWWWProtect, m_settings.GetRegistryValue(u"chkWWWProtect"_s).toString());
    m_ui->txtWWWUserName->setText(m_settings.GetRegistryValue(u"txtWWWUserName"_s).toString());
    // The password, like the digits to enter on the phone page, is kept protected and must be read
    // and written by the protected calls, not the plain ones.
    m_ui->txtWWWPass->setText(m_settings.GetProtectedRegistryValue(u"txtWWWPass"_s));

    m_settings.Subkey = PhoneKey;
    setCheck(m_ui->chkAllowRemoteAccess, m_settings.GetRegistryValue(u"chkAllowRemoteAccess"_s).toString());
    m_ui->txtDigitsToEnter->setText(m_settings.GetProtectedRegistryValue(u"txtDigitsToEnter"_s));
    setCheck(m_ui->chkAllowCallerNameNumAccess,
             m_settings.GetRegistryValue(u"chkAllowCallerNameNumAccess"_s).toString());
    m_ui->txtAccessCallerNumber->setText(m_settings.GetRegistryValue(u"txtAccessCallerNumber"_s).toString());
    m_ui->txtAccessCallerName->setText(m_settings.GetRegistryValue(u"txtAccessCallerName"_s).toString());
    // A stored value that is not in the list gives index -1, which leaves the box without a
    // choice; SavePhoneValues would then store an empty text.
    m_ui->cmbConfirmDigit->setCurrentIndex(m_ui->cmbConfirmDigit->findText(
        m_settings.GetRegistryValue(u"cmbConfirmDigit"_s).toString(), Qt::MatchExactly));
}

// The loop first sets all dependent controls by the outer box alone, including the caller's name
// and number. The call at the end then narrows those by their own box: with access on and the
// caller box clear, they end up disabled.
void frmAccess::chkAllowRemoteAccess_Click() {
    const bool on = m_ui->chkAllowRemoteAccess->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui->lblDigitToEnter, m_ui->txtDigitsToEnter, m_ui->chkAllowCallerNameNumAccess,
             m_ui->cmdEditVoiceMenu, m_ui->lblAccessCallerName, m_ui->lblAccessCallerNumber,
             m_ui->txtAccessCallerName, m_ui->txtAccessCallerNumber, m_ui->lblConfirmDigit,
             m_ui->cmbConfirmDigit})
        control->setEnabled(on);
    chkAllowCallerNameNumAccess_Click();
}

void frmAccess::chkAllowCallerNameNumAccess_Click() {
    // Both ticks count, since this also runs when only the inner box is toggled or when the outer
    // one has just been cleared.
    const bool on = m_ui->chkAllowCallerNameNumAccess->isChecked() && m_ui->chkAllowRemoteAccess->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_ui->lblAccessCallerName, m_ui->lblAccessCallerNumber,
                                         m_ui->txtAccessCallerName, m_ui->txtAccessCallerNumber})
        control->setEnabled(on);
}

// Same pattern as on the phone page: user name and password follow the outer box first, and the
// last call disables them again unless protection is ticked too.
void frmAccess::chkAllowWWWRemoteAccess_Click() {
    const bool on = m_ui->chkAllowWWWRemoteAccess->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui->lblOpenPort, m_ui->txtWWWPort, m_ui->lblUserName, m_ui->lblPass, m_ui->chkWWWProtect,
             m_ui->txtWWWPass, m_ui->txtWWWUserName, m_ui->cmdTest})
        control->setEnabled(on);
    chkWWWProtect_Click();
}

void frmAccess::chkWWWProtect_Click() {
    const bool on = m_ui->chkWWWProtect->isChecked() && m_ui->chkAllowWWWRemoteAccess->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui->lblUserName, m_ui->lblPass,
                                                            m_ui->txtWWWPass, m_ui->txtWWWUserName})
        control->setEnabled(on);
}

// Makes sure that the port box holds a number from 1 to 65535 before anything is stored; 1 and
// 65535 pass, 0 and 65536 do not. It applies even when web access is not ticked.
bool frmAccess::CheckPort() {
    // The default is written into the box itself, so the save and the test that follow read the
    // same port as the owner sees.
    if (m_ui->txtWWWPort->text().isEmpty())
        m_ui->txtWWWPort->setText(DefaultPort);
    bool number = false;
    // A number too large for an int also clears the flag, so it is refused like text that is no
    // number.
    const int port = m_ui->txtWWWPort->text().toInt(&number);
    if (number && port >= 1 && port <= 65535)
        return true;
    // The page comes to the front before the message, so that the owner sees the port it speaks of
    // and the focus lands on a visible box.
    m_ui->TabControl1->setCurrentWidget(m_ui->TabWeb);
    mdlFunctions::ShowMessage(sTrans(BadPortText), false);
    m_ui->txtWWWPort->setFocus();
    m_ui->txtWWWPort->selectAll();
    return false;
}

// box must sit directly on its tab page, as its parent is taken for the page to show. Inside a
// frame of its own it would no longer bring that page up.
void frmAccess::SecretNotStored(QWidget* box) {
    m_ui->TabControl1->setCurrentWidget(box->parentWidget());
    mdlFunctions::ShowMessage(sTrans(SecretNotStoredText), false);
    box->setFocus();
}

// The plain values go first and the password last. When the password cannot be stored, the others
// remain stored, and false keeps the caller from telling the line service.
bool frmAccess::SaveInternetValues() {
    m_settings.Subkey = InternetKey;
    m_settings.SetRegistryValue(u"chkAllowWWWRemoteAccess"_s, checkText(m_ui->chkAllowWWWRemoteAccess));
    m_settings.SetRegistryValue(u"txtWWWPort"_s, m_ui->txtWWWPort->text());
    m_settings.SetRegistryValue(u"chkWWWProtect"_s, checkText(m_ui->chkWWWProtect));
    m_settings.SetRegistryValue(u"txtWWWUserName"_s, m_ui->txtWWWUserName->text());
    if (!m_settings.SetProtectedRegistryValue(u"txtWWWPass"_s, m_ui->txtWWWPass->text())) {
        SecretNotStored(m_ui->txtWWWPass);
        return false;
    }
    return true;
}

bool frmAccess::SavePhoneValues() {
    m_settings.Subkey = PhoneKey;
    m_settings.SetRegistryValue(u"chkAllowRemoteAccess"_s, checkText(m_ui->chkAllowRemoteAccess));
    m_settings.SetRegistryValue(u"txtAccessCallerName"_s, m_ui->txtAccessCallerName->text());
    m_settings.SetRegistryValue(u"txtAccessCallerNumber"_s, m_ui->txtAccessCallerNumber->text());
    // The outcome is held back so that the remaining phone values are stored as well before the
    // message appears.
    const bool secretStored =
        m_settings.SetProtectedRegistryValue(u"txtDigitsToEnter"_s, m_ui->txtDigitsToEnter->text());
    m_settings.SetRegistryValue(u"chkAllowCallerNameNumAccess"_s,
                                checkText(m_ui->chkAllowCallerNameNumAccess));
    m_settings.SetRegistryValue(u"cmbConfirmDigit"_s, m_ui->cmbConfirmDigit->currentText());
    if (!secretStored)
        SecretNotStored(m_ui->txtDigitsToEnter);
    return secretStored;
}

// Without a channel, or when no connection comes about, the message is dropped silently. Saving
// therefore works when the line service cannot be reached.
void frmAccess::SendToLineService(QStringView keyword) {
    if (m_udiProc && m_udiProc->Connect(ChannelProtocol::ProcessChannel))
        m_udiProc->Send(ChannelProtocol::message(keyword));
}

void frmAccess::cmdOk_Click() {
    // The order matters: a bad port stops before anything is stored, and a failed save stops
    // before the line service hears of it.
    if (!CheckPort() || !SaveInternetValues())
        return;
    // The line service reads the web values again when it handles this, so they are stored first.
    SendToLineService(m_ui->chkAllowWWWRemoteAccess->isChecked() ? ChannelProtocol::OPEN_WEB
                                                                 : ChannelProtocol::CLOSE_WEB);
    // A failure here keeps the dialog open although the web values are stored and sent already.
    // Pressing OK again simply repeats those steps.
    if (!SavePhoneValues())
        return;
    accept();
}

void frmAccess::cmdTest_Click() {
    // A check still under way makes a further click do nothing, so there is one check and one
    // browser page at a time.
    if (m_portCheck || !CheckPort() || !SaveInternetValues())
        return;
    // Only the line service can answer the test, so without a connection it ends here. The web
    // values stay stored, also if the dialog is cancelled later.
    if (!m_udiProc || !m_udiProc->Connect(ChannelProtocol::ProcessChannel))
        return;
    // Another program on the port would answer the browser in the line service's place: the owner is
    // told instead. The line service is told to open it all the same, and journals why it cannot.
    const QString port = m_ui->txtWWWPort->text();
    // CheckPort has made sure that the number fits 16 bits. The check belongs to the dialog and
    // goes with it, so a dialog destroyed meanwhile gets no answer.
    m_portCheck = new WebPortCheck(port.toUShort(), this);
    // Connecting after construction is early enough because done comes from the event loop. The
    // port is captured as text, so the answer concerns the port that was checked even if the box
    // has been edited since.
    connect(m_portCheck, &WebPortCheck::done, this, [this, port](WebPortCheck::Holder holder) {
        // The check is still sending its signal at this point, so it may only be deleted later.
        // Clearing the pointer is what allows the next test.
        m_portCheck->deleteLater();
        m_portCheck = nullptr;
        // Sent after the check, so that the check finds the port as it was before this request.
        SendToLineService(ChannelProtocol::OPEN_WEB);
        // Both a free port and one held by the line service go on to the browser; only a foreign
        // program leads to the message below.
        if (holder != WebPortCheck::Holder::OtherProgram) {
            browser().openAddress(QUrl(u"http://127.0.0.1:"_s + port));
            return;
        }
        m_ui->TabControl1->setCurrentWidget(m_ui->TabWeb);
        mdlFunctions::ShowMessage(mdlFunctions::FillPlaceholder(sTrans(913), port), false);
        m_ui->txtWWWPort->setFocus();
        m_ui->txtWWWPort->selectAll();
    });
}

// The page is recognised by its widget and not by its index, so the help stays right if the tabs
// change places.
void frmAccess::cmdHelp_Click() {
    if (m_ui->TabControl1->currentWidget() == m_ui->TabPhone)
        browser().openHelp(u"VoiceMailBox"_s);
    else if (m_ui->TabControl1->currentWidget() == m_ui->TabWeb)
        browser().openHelp(u"AccessFromInternet"_s);
}

// Runs modally above this dialog and returns when closed; nothing of the phone page is stored or
// read again around it.
void frmAccess::cmdEditVoiceMenu_Click() {
    frmAccessPhoneProp dialog(m_speech, m_now, this);
    dialog.exec();
}

} // namespace gui
