/*
 * Edits, previews and stores the three spoken texts and the six menu keys. The constructor fills
 * the boxes from the settings, and nothing is written until OK, which first puts defaults where
 * something was left empty. A preview takes the text as it stands in its box, has mdlPhoeTTS fill
 * the placeholders and hands the result to the SpeechSender. Meanwhile a file-wide pointer lets
 * other code reach the unsaved keys through Opened and Digits. OK, Cancel and the close box all
 * end in done, which silences the preview.
 */
#include "frmAccessPhoneProp.h"

#include <QLineEdit>

#include "Browser.h"
#include "Mnemonics.h"
#include "SettingsKeys.h"
#include "SpeechSender.h"
#include "TypedKeyFilter.h"
#include "mdlTrans.h"
#include "ui_frmAccessPhoneProp.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// Set at the end of the constructor and cleared by the destructor. It does not own the dialog, so
// a caller must not keep the pointer beyond the dialog's life.
const frmAccessPhoneProp* g_opened = nullptr;

// MessagesKey serves both loading and storing; DigitsKey is used here for storing only, as
// Form_Load gets the keys from mdlPhoeTTS::StoredDigits.
const QString MessagesKey = u"Access\\Phone\\Messages"_s;
const QString DigitsKey = u"Access\\Phone\\Digits"_s;

} // namespace

const frmAccessPhoneProp* frmAccessPhoneProp::Opened() {
    return g_opened;
}

frmAccessPhoneProp::frmAccessPhoneProp(SpeechSender& speech, std::function<QDateTime()> now, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmAccessPhoneProp>()), m_speech(speech), m_now(std::move(now)) {
    setObjectName(u"frmAccessPhoneProp"_s);
    m_ui->setupUi(this);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->cmdSay_Wellcome, &QPushButton::clicked, this, &frmAccessPhoneProp::SayWelcome);
    // The text is read at the click, not when the connection is made, so each press speaks the
    // latest edit.
    connect(m_ui->cmdSay_Before, &QPushButton::clicked, this,
            [this] { SayCallText(m_ui->txtRCTTSBefore->toPlainText()); });
    connect(m_ui->cmdSay_After, &QPushButton::clicked, this,
            [this] { SayCallText(m_ui->txtRCTTSAfter->toPlainText()); });
    for (QPushButton* stop : {m_ui->cmdStopSay_Wellcome, m_ui->cmdStopSay_Before, m_ui->cmdStopSay_After})
        connect(stop, &QPushButton::clicked, this, &frmAccessPhoneProp::StopSay);
    connect(m_ui->lblParameters, &QLabel::linkActivated, this, [] { browser().openHelp(u"Parameters"_s); });
    Form_Load();
    // Comes after Form_Load, so Opened() stays null until the six key boxes hold their stored
    // values; earlier, Digits() would hand out boxes not yet filled.
    g_opened = this;
}

frmAccessPhoneProp::~frmAccessPhoneProp() {
    // Were a second dialog made before this one is destroyed, the pointer would already be the
    // newer one's and has to stay.
    if (g_opened == this)
        g_opened = nullptr;
}

void frmAccessPhoneProp::Form_Load() {
    // Only the first key is a digit by rule; the other five take any one character.
    auto* digits = new TypedKeyFilter(m_textBox, TypedKeyFilter::DigitsOnly, this);
    digits->Watch(m_ui->cmbFirstMessageDigit);
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        for (QLabel* label : {m_ui->lblNevigationDigits, m_ui->lblWellcomeMessage, m_ui->lblBeforeCallMessage,
                              m_ui->lblAfterCallMessages})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    SetTexts();

    // Subkey stays in force for the calls that follow, so it must be set before the three reads.
    m_settings.Subkey = MessagesKey;
    m_ui->txtRCTTSWllcome->setPlainText(m_settings.GetRegistryValue(u"txtRCTTSWllcome"_s).toString());
    m_ui->txtRCTTSBefore->setPlainText(m_settings.GetRegistryValue(u"txtRCTTSBefore"_s).toString());
    m_ui->txtRCTTSAfter->setPlainText(m_settings.GetRegistryValue(u"txtRCTTSAfter"_s).toString());
    const mdlPhoeTTS::NavigationDigits stored = mdlPhoeTTS::StoredDigits();
    m_ui->cmbFirstMessageDigit->setText(stored.First);
    m_ui->cmbNextMessageDigit->setText(stored.Next);
    m_ui->cmbPrevMessageDigit->setText(stored.Prev);
    m_ui->cmbPlayMessageDigit->setText(stored.Play);
    m_ui->cmbCloseRCDigit->setText(stored.Exit);
    m_ui->cmbDelRCDigit->setText(stored.Delete);
    // With the focus on Cancel, typing changes no text or key until the user moves to a box.
    m_ui->cmdCancel->setFocus();
}

void frmAccessPhoneProp::SetTexts() {
    setWindowTitle(sTrans(349));
    const QString test = sTrans(321);
    const QString stop = sTrans(159);
    m_ui->cmdSay_Wellcome->setText(test);
    m_ui->cmdSay_Before->setText(test);
    m_ui->cmdSay_After->setText(test);
    m_ui->cmdStopSay_Wellcome->setText(stop);
    m_ui->cmdStopSay_Before->setText(stop);
    m_ui->cmdStopSay_After->setText(stop);
    // The labels lead to their boxes by their mnemonics.
    const QStringList texts =
        withMnemonics({sTrans(11), sTrans(12), sTrans(352), sTrans(353), sTrans(354), sTrans(343),
                       sTrans(345), sTrans(344), sTrans(346), sTrans(403), sTrans(347)});
    // The indexes follow the order of the list above, not of the text numbers: texts[6] is
    // sTrans(345) and texts[7] is sTrans(344). A text inserted in the middle shifts all the
    // captions after it.
    m_ui->cmdOK->setText(texts[0]);
    m_ui->cmdCancel->setText(texts[1]);
    m_ui->lblWellcomeMessage->setText(texts[2]);
    m_ui->lblBeforeCallMessage->setText(texts[3]);
    m_ui->lblAfterCallMessages->setText(texts[4]);
    m_ui->lblFirst->setText(texts[5]);
    m_ui->lblNext->setText(texts[6]);
    m_ui->lblPrev->setText(texts[7]);
    m_ui->lblPlay->setText(texts[8]);
    m_ui->lblDel->setText(texts[9]);
    m_ui->lblExit->setText(texts[10]);
    m_ui->lblNevigationDigits->setText(sTrans(342));
    // The link keeps its own words; it opens the help page on the placeholders.
    m_ui->lblParameters->setText(u"<a href=\"Parameters\">Learn about parameters</a>"_s);
    m_ui->lblParameters->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Three buttons share each caption: their names say which text they test or stop.
    const std::pair<QPushButton*, QString> named[] = {
        {m_ui->cmdSay_Wellcome, test + u": "_s + sTrans(352)},
        {m_ui->cmdStopSay_Wellcome, stop + u": "_s + sTrans(352)},
        {m_ui->cmdSay_Before, test + u": "_s + sTrans(353)},
        {m_ui->cmdStopSay_Before, stop + u": "_s + sTrans(353)},
        {m_ui->cmdSay_After, test + u": "_s + sTrans(354)},
        {m_ui->cmdStopSay_After, stop + u": "_s + sTrans(354)},
    };
    for (const auto& [button, name] : named)
        button->setAccessibleName(name);
}

mdlPhoeTTS::NavigationDigits frmAccessPhoneProp::Digits() const {
    // The values are matched to the fields of NavigationDigits by position alone, with delete
    // before exit. As all six are strings, two swapped entries would still compile.
    return {m_ui->cmbFirstMessageDigit->text(), m_ui->cmbNextMessageDigit->text(),
            m_ui->cmbPrevMessageDigit->text(),  m_ui->cmbPlayMessageDigit->text(),
            m_ui->cmbDelRCDigit->text(),        m_ui->cmbCloseRCDigit->text()};
}

void frmAccessPhoneProp::cmdOK_Click() {
    // Each box is named as the value it stores; the first settings hold the same defaults.
    for (QPlainTextEdit* box : {m_ui->txtRCTTSWllcome, m_ui->txtRCTTSBefore, m_ui->txtRCTTSAfter}) {
        // Only a box with no characters at all gets its default; one holding just spaces is stored
        // as it is.
        if (box->toPlainText().isEmpty())
            box->setPlainText(common::voiceMenuDefault(box->objectName()));
    }
    // One key missing resets all six, so the menu never lacks a key.
    QLineEdit* const keys[] = {m_ui->cmbFirstMessageDigit, m_ui->cmbNextMessageDigit,
                               m_ui->cmbPrevMessageDigit,  m_ui->cmbPlayMessageDigit,
                               m_ui->cmbDelRCDigit,        m_ui->cmbCloseRCDigit};
    // With the keys 1, 2, 3, 4, 5 and an empty sixth box, the five typed keys are replaced as
    // well. Filling only the gap could bring in a default that one of the other boxes already
    // uses.
    if (std::any_of(std::begin(keys), std::end(keys),
                    [](const QLineEdit* key) { return key->text().isEmpty(); })) {
        for (QLineEdit* box : keys)
            box->setText(common::voiceMenuDefault(box->objectName()));
    }

    // The defaults were put into the boxes themselves, so these writes store just what the boxes
    // now show. Subkey is switched between the two groups, and each write must stay below its own
    // switch.
    m_settings.Subkey = MessagesKey;
    m_settings.SetRegistryValue(u"txtRCTTSWllcome"_s, m_ui->txtRCTTSWllcome->toPlainText());
    m_settings.SetRegistryValue(u"txtRCTTSBefore"_s, m_ui->txtRCTTSBefore->toPlainText());
    m_settings.SetRegistryValue(u"txtRCTTSAfter"_s, m_ui->txtRCTTSAfter->toPlainText());
    m_settings.Subkey = DigitsKey;
    // The object name is the name of the stored value, so renaming a box in the form would move
    // its setting and also change the name its default is looked up by.
    for (QLineEdit* box : {m_ui->cmbFirstMessageDigit, m_ui->cmbNextMessageDigit, m_ui->cmbPrevMessageDigit,
                           m_ui->cmbPlayMessageDigit, m_ui->cmbCloseRCDigit, m_ui->cmbDelRCDigit})
        m_settings.SetRegistryValue(box->objectName(), box->text());
    accept();
}

void frmAccessPhoneProp::SayWelcome() {
    // The welcome text goes through the summary placeholders, while the two call texts go through
    // ReplaceCallParams, which also takes a sample call and the keys.
    m_speech.Say(mdlPhoeTTS::ReplaceSummaryParams(m_ui->txtRCTTSWllcome->toPlainText()));
}

void frmAccessPhoneProp::SayCallText(const QString& text) {
    // The clock is asked at each press, so the sample call carries the time of this preview, and
    // Digits() passes the keys as typed, even before OK.
    m_speech.Say(mdlPhoeTTS::ReplaceCallParams(text, mdlPhoeTTS::SampleCall(m_now()), Digits()));
}

void frmAccessPhoneProp::StopSay() {
    m_speech.StopSay();
}

// Both accept() and reject() arrive here, and the close box comes by way of reject(), so the
// preview needs stopping in this one place only.
void frmAccessPhoneProp::done(int result) {
    // No preview goes on speaking once the dialog has closed.
    StopSay();
    QDialog::done(result);
}

} // namespace gui
