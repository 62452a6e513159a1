/*
 * Shows, edits and stores the settings for an incoming call, an ended call and the call card. The
 * two call pages share one set of methods: a CallPage holds a page's controls and a list of names
 * holds its value names, in matching order. Values travel from m_settings to the controls in
 * LoadEvents and back in cmdOk_Click, with m_settings.Subkey choosing the key, so it must be set
 * before each group is read or stored. Closing the window by any button ends in done, which loads
 * the stored values again and so drops edits that were not stored.
 */
#include "frmEvents.h"

#include <QCloseEvent>
#include <QRegularExpressionValidator>

#include "Browser.h"
#include "GreetingPicker.h"
#include "NumberBox.h"
#include "RightToLeft.h"
#include "Mnemonics.h"
#include "SpeechSender.h"
#include "StoredControls.h"
#include "TypedKeyFilter.h"
#include "WavePlayer.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmEvents.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;
namespace mf = mdlFunctions;

namespace {

// The spelling of these keys and of the value names below is part of the stored data: a corrected
// spelling would look elsewhere and miss the values already stored.
const QString IncomingKey = u"Events\\TabInCommingCall"_s;
const QString EndedKey = u"Events\\TabDisconnectCall"_s;
const QString AdvancedKey = u"Events\\Advanced"_s;

// The values of a call page in the order of its controls: display, style, sound, its file, speech,
// its text.
const QStringList IncomingNames = {u"chkICViewCD"_s,         u"cmbCallDisplayStyleIncomming"_s,
                                   u"chkPlayInCall"_s,       u"CmbPlayWhenCall"_s,
                                   u"chkSayInCommingCall"_s, u"IC_txtTTS"_s};
// Must keep the same order as IncomingNames, because ReadCallPage and StoreCallPage address both
// lists by position; index 3 is also used on its own for the sound file when a sound is deleted.
const QStringList EndedNames = {u"chkDCViewCD"_s,     u"cmbCallDisplayStyleDiconnect"_s,
                                u"chkPlayInDis"_s,    u"CmbPlayWhenDis"_s,
                                u"chkSayInDisCall"_s, u"DC_txtTTS"_s};

// Keeps a link label's colour with its state: the link colour while it can be followed, the grey of
// any disabled text otherwise (a link in rich text keeps the colour it was written in).
class LinkLook final : public QObject {
public:
    // The label is the parent and so owns this object, which therefore lives exactly as long as
    // the label it watches.
    LinkLook(QLabel* label, QString text) : QObject(label), m_text(std::move(text)) {
        show(*label);
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            show(*static_cast<QLabel*>(watched));
        // The event is only observed; returning true would keep the label from handling its own
        // change of state.
        return false;
    }

private:
    // Writes the whole rich text anew, since the colour is part of the markup. The text is
    // escaped, so a "<" or "&" in a translation shows as itself. The link target "try" only makes
    // the text a link; the slot connected in ConnectPage ignores it.
    void show(QLabel& label) const {
        const QColor colour = label.isEnabled()
                                  ? label.palette().color(QPalette::Active, QPalette::Link)
                                  : label.palette().color(QPalette::Disabled, QPalette::WindowText);
        label.setText(
            u"<a href=\"try\" style=\"color: %1\">%2</a>"_s.arg(colour.name(), m_text.toHtmlEscaped()));
    }

    const QString m_text;
};

// A link label that looks and acts as one: the text underlined in the link colour, reached by the
// keyboard too.
void setLinkText(QLabel* label, const QString& text) {
    // Call it once for a label. Each call adds another LinkLook, and the older one, run last as an
    // event filter, would bring its old text back at the next change of the enabled state.
    label->setTextFormat(Qt::RichText);
    new LinkLook(label, text);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    label->setAccessibleName(text);
}

} // namespace

frmEvents::frmEvents(Links links, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmEvents>()), m_links(std::move(links)) {
    setObjectName(u"frmEvents"_s);
    m_ui->setupUi(this);
    Ui::frmEvents& ui = *m_ui;
    // The values are matched to CallPage's fields by position, so a field added or moved there
    // must be changed in both lists here. The sounds entry stays null until Form_Load has made the
    // pickers.
    m_incoming = {ui.chkViewCD_IC,
                  ui.lblStyle_IC,
                  ui.cmbCallDisplayStyleIncomming,
                  ui.lblTry_IC,
                  ui.chkPlayIn_IC,
                  ui.lblSound_IC,
                  ui.CmbPlayWhen_IC,
                  nullptr,
                  ui.chkSayInCall_IC,
                  ui.txtTTS_IC,
                  ui.cmdSay_IC,
                  ui.cmdStopSay_IC,
                  802};
    m_ended = {ui.chkViewCD_DC,
               ui.lblStyle_DC,
               ui.cmbCallDisplayStyleDiconnect,
               ui.lblTry_DC,
               ui.chkPlayIn_DC,
               ui.lblSound_DC,
               ui.CmbPlayWhen_DC,
               nullptr,
               ui.chkSayInCall_DC,
               ui.txtTTS_DC,
               ui.cmdSay_DC,
               ui.cmdStopSay_DC,
               810};
    // Runs last because it connects, fills and reads the controls through m_incoming and m_ended.
    Form_Load();
}

// Counterpart of the Initialize call in Form_Load; the body runs while m_links still owns the wave
// control.
frmEvents::~frmEvents() {
    if (m_links.wave)
        m_links.wave->Terminate();
}

QTabWidget* frmEvents::TabControl1() const {
    return m_ui->TabControl1;
}

QAbstractButton* frmEvents::cmdOk() const {
    return m_ui->cmdOk;
}

QAbstractButton* frmEvents::cmdCancel() const {
    return m_ui->cmdCancel;
}

// The order matters: the lists are filled before LoadEvents, which can select only entries that
// exist, and the signals are connected before it, so that loaded values already drive the enabling
// rules.
void frmEvents::Form_Load() {
    Ui::frmEvents& ui = *m_ui;
    m_links.wave->Initialize();
    auto* digits = new TypedKeyFilter(m_textBox, TypedKeyFilter::DigitsOnly, this);
    for (QLineEdit* box : {ui.txtCLosePersonalAfter, ui.txtCLoseBallonAfter})
        digits->Watch(box);
    // The card's seconds are read as a 32-bit number; the balloon's are kept as typed, read by nothing.
    // Pasted text passes no key filter: the boxes refuse any text but digits.
    LimitNumber(ui.txtCLosePersonalAfter, LargestWholeNumber, m_textBox);
    // The star also accepts an empty box, so the number can be cleared: "" and "15" pass, "15s" is
    // refused.
    ui.txtCLoseBallonAfter->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), ui.txtCLoseBallonAfter));
    if (mdlTrans::bRTL)
        MirrorLayout();
    SetTexts();
    m_settings.Subkey = IncomingKey;

    m_soundsDC = new GreetingPicker(GreetingPicker::EventsEndSound, *ui.CmbPlayWhen_DC,
                                    *ui.tlbrHostCmbPlayerDIS, *m_links.wave, *m_links.speech, *this);
    m_soundsIC = new GreetingPicker(GreetingPicker::EventsIncomingSound, *ui.CmbPlayWhen_IC,
                                    *ui.tlbrHostCmbPlayerINC, *m_links.wave, *m_links.speech, *this);
    // Both pickers must exist before either can be given the other as its partner.
    m_soundsDC->SetPartner(*m_soundsIC, 841);
    m_soundsIC->SetPartner(*m_soundsDC, 844);
    // Both lists show \Sound\: a file deleted from either may be the stored choice of each.
    for (GreetingPicker* picker : {m_soundsDC, m_soundsIC})
        connect(picker, &GreetingPicker::Deleted, this, [this](const QString& deleted) {
            followDeletedChoice(IncomingKey, IncomingNames[3], m_ui->CmbPlayWhen_IC, deleted);
            followDeletedChoice(EndedKey, EndedNames[3], m_ui->CmbPlayWhen_DC, deleted);
        });
    // Set before the first EnableAll, so that EnablePlay also reaches the pickers' buttons.
    m_incoming.sounds = m_soundsIC;
    m_ended.sounds = m_soundsDC;
    m_soundsDC->Fill(QString());
    m_soundsIC->Fill(QString());
    ui.TabControl1->setCurrentIndex(0);

    // The position of an entry is what gets stored, 0 for the first and 1 for the second, so
    // changing their order would change the meaning of values already stored.
    for (QComboBox* list : {ui.cmbCallDisplayStyleIncomming, ui.cmbCallDisplayStyleDiconnect}) {
        list->clear();
        list->addItems({sTrans(281), sTrans(282)});
    }
    ConnectPage(m_incoming);
    ConnectPage(m_ended);
    connect(ui.chkAnimate, &QCheckBox::toggled, this, &frmEvents::EnableAnimate);
    connect(ui.chkClosePersonalAfrter, &QCheckBox::toggled, this, &frmEvents::EnableClosePersonal);
    connect(ui.ptnPersonal, &QRadioButton::toggled, this, &frmEvents::EnableStyleColours);
    connect(ui.sldAnimateVal, &cSlider::Changed, this,
            [this] { m_ui->lblAnimateVal->setText(QString::number(m_ui->sldAnimateVal->Value())); });
    connect(ui.cndTest, &QPushButton::clicked, this, &frmEvents::cndTest_Click);
    for (QPushButton* box : {ui.picTitle, ui.picBG, ui.picFont})
        connect(box, &QPushButton::clicked, this, [this, box] { picColour_Click(box); });
    connect(ui.cmdOk, &QPushButton::clicked, this, &frmEvents::cmdOk_Click);
    connect(ui.cmdCancel, &QPushButton::clicked, this, &frmEvents::reject);
    connect(ui.cmdHelp, &QPushButton::clicked, this, [] { browser().openHelp(u"Events"_s); });

    LoadEvents();
    EnableAll();
    ui.cmdCancel->setFocus();
}

// The slots keep a reference to page, not a copy, so it must be a member such as m_incoming that
// lives as long as the window; a local CallPage would leave them dangling. They also see the
// sounds pointer as it is at the time of the signal.
void frmEvents::ConnectPage(const CallPage& page) {
    connect(page.chkViewCD, &QCheckBox::toggled, this, [this, &page] { EnableView(page); });
    connect(page.chkPlayIn, &QCheckBox::toggled, this, [this, &page] { EnablePlay(page); });
    connect(page.chkSayInCall, &QCheckBox::toggled, this, [this, &page] { EnableSay(page); });
    connect(page.lblTry, &QLabel::linkActivated, this, [this, &page] { lblTry_Click(page); });
    connect(page.cmdSay, &QPushButton::clicked, this, [this, &page] { cmdSay_Click(page); });
    // Takes no page: both pages speak through the one SpeechSender, so either Stop button ends the
    // current speech.
    connect(page.cmdStopSay, &QPushButton::clicked, this, [this] { m_links.speech->StopSay(); });
}

void frmEvents::SetTexts() {
    Ui::frmEvents& ui = *m_ui;
    setWindowTitle(sTrans(270));
    ui.TabControl1->setTabText(0, sTrans(271));
    ui.TabControl1->setTabText(1, sTrans(277));
    ui.TabControl1->setTabText(2, sTrans(590));
    ui.lblInCom->setText(sTrans(272));
    ui.lblDis->setText(sTrans(278));
    // The buttons below are there on every page; each page's mnemonics differ from theirs and from
    // the tabs'.
    const QStringList shared =
        withMnemonics({sTrans(11), sTrans(12), u"Help"_s, sTrans(271), sTrans(277), sTrans(590)});
    ui.cmdOk->setText(shared[0]);
    ui.cmdCancel->setText(shared[1]);
    ui.cmdHelp->setText(shared[2]);
    // The tab captions follow the three button captions in shared: tab 0 takes shared[3], tab 2
    // takes shared[5].
    for (int tab = 0; tab < 3; ++tab)
        ui.TabControl1->setTabText(tab, shared[3 + tab]);
    // Gives a page's captions their mnemonics together with the shared ones, then cuts the six
    // shared entries off again. The result has the order of the texts passed in, so incoming[0] is
    // the seventh caption of the combined list. Each page is done separately, so two pages may use
    // the same letter.
    const auto page = [&shared](const QStringList& texts) {
        return withMnemonics(shared + texts).mid(shared.size());
    };
    const QStringList incoming = page({sTrans(273), sTrans(274), sTrans(275), sTrans(188), sTrans(189),
                                       sTrans(280), sTrans(276), sTrans(636), sTrans(914)});
    ui.chkViewCD_IC->setText(incoming[0]);
    ui.chkPlayIn_IC->setText(incoming[1]);
    ui.chkSayInCall_IC->setText(incoming[2]);
    ui.cmdSay_IC->setText(incoming[3]);
    ui.cmdStopSay_IC->setText(incoming[4]);
    ui.chkViewLineControl_IC->setText(incoming[5]);
    ui.chkWhenCallerID->setText(incoming[6]);
    ui.lblStyle_IC->setText(incoming[7]);
    ui.lblSound_IC->setText(incoming[8]);
    const QStringList ended = page({sTrans(273), sTrans(274), sTrans(275), sTrans(188), sTrans(189),
                                    sTrans(279), sTrans(285), sTrans(636), sTrans(914)});
    ui.chkViewCD_DC->setText(ended[0]);
    ui.chkPlayIn_DC->setText(ended[1]);
    ui.chkSayInCall_DC->setText(ended[2]);
    ui.cmdSay_DC->setText(ended[3]);
    ui.cmdStopSay_DC->setText(ended[4]);
    ui.chkOnlyIfGotMessage->setText(ended[5]);
    ui.chkOpenApplication_DC->setText(ended[6]);
    ui.lblStyle_DC->setText(ended[7]);
    ui.lblSound_DC->setText(ended[8]);
    // The positions here must match the assignments below; a caption inserted in the middle shifts
    // all that follow.
    const QStringList advanced = page({sTrans(288), sTrans(287), sTrans(290), sTrans(291), sTrans(292),
                                       sTrans(293), sTrans(294), sTrans(321), sTrans(289)});
    ui.chkClosePersonalAfrter->setText(advanced[0]);
    ui.chkAnimate->setText(advanced[1]);
    ui.ptnDefault->setText(advanced[2]);
    ui.ptnPersonal->setText(advanced[3]);
    ui.lblTitle->setText(advanced[4]);
    ui.lblBG->setText(advanced[5]);
    ui.lblFontColor->setText(advanced[6]);
    ui.cndTest->setText(advanced[7]);
    ui.lblCLoseBallonAfter->setText(advanced[8]);
    setLinkText(ui.lblTry_IC, sTrans(283));
    setLinkText(ui.lblTry_DC, sTrans(283));

    // What the controls without a text of their own are called.
    ui.lblTitle->setBuddy(ui.picTitle);
    // A label's mnemonic works only through its buddy: the letter moves the focus to the colour
    // box beside it.
    ui.lblBG->setBuddy(ui.picBG);
    ui.lblFontColor->setBuddy(ui.picFont);
    ui.lblCLoseBallonAfter->setBuddy(ui.txtCLoseBallonAfter);
    ui.picTitle->setAccessibleName(sTrans(292));
    ui.picBG->setAccessibleName(sTrans(293));
    ui.picFont->setAccessibleName(sTrans(294));
    ui.txtCLoseBallonAfter->setAccessibleName(sTrans(289));
    ui.txtCLosePersonalAfter->setAccessibleName(sTrans(288));
    ui.sldAnimateVal->setAccessibleName(sTrans(287));
    ui.txtTTS_IC->setAccessibleName(sTrans(275));
    isolateButtonCaptions(*this);
    ui.txtTTS_DC->setAccessibleName(sTrans(275));
}

void frmEvents::MirrorLayout() {
    // The layouts mirror the pages, so each seconds box stands at the left of its row; the labels keep
    // to the right edge.
    setLayoutDirection(Qt::RightToLeft);
    // Without AlignAbsolute, Qt would swap right for left in a right-to-left layout and the labels
    // would end up at the wrong edge. The vertical part of each label's alignment is kept.
    for (QLabel* label : {m_ui->lblInCom, m_ui->lblDis, m_ui->lblTitle, m_ui->lblBG, m_ui->lblFontColor,
                          m_ui->lblCLoseBallonAfter})
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute |
                            (label->alignment() & Qt::AlignVertical_Mask));
}

void frmEvents::Open() {
    // The contact editor stores chkWhenCallerID while the window is hidden.
    LoadEvents();
    // The window is reused between showings and would otherwise open on the tab that was left
    // last.
    m_ui->TabControl1->setCurrentIndex(0);
    exec();
}

// Reads the three keys one after another, switching Subkey before each group. It can run at any
// time, shown or hidden, and overwrites whatever the controls hold.
void frmEvents::LoadEvents() {
    Ui::frmEvents& ui = *m_ui;
    m_settings.Subkey = IncomingKey;
    const auto value = [this](const QString& name) { return m_settings.GetRegistryValue(name).toString(); };
    setCheck(ui.chkViewLineControl_IC, value(u"chkViewLineControl_IC"_s));
    ReadCallPage(m_settings, m_incoming, IncomingNames);
    setCheck(ui.chkWhenCallerID, value(u"chkWhenCallerID"_s));
    m_settings.Subkey = EndedKey;
    ReadCallPage(m_settings, m_ended, EndedNames);
    setCheck(ui.chkOnlyIfGotMessage, value(u"chkOnlyIfGotMessage"_s));
    setCheck(ui.chkOpenApplication_DC, value(u"chkOpenApplication_DC"_s));
    ReadAdvanced();
    // Set directly as well as by the slider's signal, so the number is right even if loading does
    // not change the slider.
    ui.lblAnimateVal->setText(QString::number(ui.sldAnimateVal->Value()));
    EnableAll();
}

// Reads from whatever key settings.Subkey names, so the caller sets it first and passes the page
// and the names that belong to it. StoreCallPage is its counterpart and must handle the same six
// names.
void frmEvents::ReadCallPage(const RegistryRoutines& settings, const CallPage& page,
                             const QStringList& names) {
    const auto value = [&settings](const QString& name) {
        return settings.GetRegistryValue(name).toString();
    };
    setCheck(page.chkViewCD, value(names[0]));
    setStoredIndex(page.cmbStyle, value(names[1]));
    setCheck(page.chkPlayIn, value(names[2]));
    // A name that is not in the list leaves the list's choice.
    const int sound = page.cmbPlayWhen->findText(value(names[3]), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) would clear
    // the selection.
    if (sound >= 0)
        page.cmbPlayWhen->setCurrentIndex(sound);
    setCheck(page.chkSayInCall, value(names[4]));
    page.txtTTS->setPlainText(mf::ShownLines(value(names[5])));
}

void frmEvents::ReadAdvanced() {
    Ui::frmEvents& ui = *m_ui;
    m_settings.Subkey = AdvancedKey;
    const auto value = [this](const QString& name) { return m_settings.GetRegistryValue(name).toString(); };
    setCheck(ui.chkAnimate, value(u"chkAnimate"_s));
    // An empty value counts as 0, and text that is not a number leaves the slider where it is: ""
    // gives 0, "40" gives 40, "fast" changes nothing.
    const QString speed = value(u"sldAnimateVal"_s);
    bool ok = speed.isEmpty();
    const int animate = ok ? 0 : speed.toInt(&ok);
    if (ok)
        ui.sldAnimateVal->setValue(animate);
    setCheck(ui.chkClosePersonalAfrter, value(u"chkClosePersonalAfrter"_s));
    ui.txtCLosePersonalAfter->setText(value(u"txtCLosePersonalAfter"_s));
    ui.txtCLoseBallonAfter->setText(value(u"txtCLoseBallonAfter"_s));
    // Only the exact word "Default" selects the default look; a missing or different value selects
    // the personal one.
    if (value(u"Style"_s) == u"Default")
        ui.ptnDefault->setChecked(true);
    else
        ui.ptnPersonal->setChecked(true);
    // The value name is the box's object name, so renaming a box in the form would lose its stored
    // colour. An empty value is black. Only 0 to 0xFFFFFF is taken: "255" is full red, as red is
    // the low byte, while "16777216" and "-1" leave the box's colour as it is.
    for (QPushButton* box : {ui.picTitle, ui.picBG, ui.picFont}) {
        const QString stored = value(box->objectName());
        bool number = stored.isEmpty();
        const qint64 colour = number ? 0 : stored.toLongLong(&number);
        if (number && colour >= 0 && colour <= 0xFFFFFF)
            SetBoxColour(box, qint32(colour));
    }
}

// Stores everything or nothing as far as the number limit goes: the check comes before the first
// Store, so a refused number leaves the settings untouched and the window open.
void frmEvents::cmdOk_Click() {
    Ui::frmEvents& ui = *m_ui;
    if (QLineEdit* box = NumberPastLimit({ui.txtCLosePersonalAfter})) {
        RefuseNumber(box);
        return;
    }
    m_settings.Subkey = IncomingKey;
    Store(u"chkViewLineControl_IC"_s, checkText(ui.chkViewLineControl_IC));
    StoreCallPage(m_incoming, IncomingNames);
    Store(u"chkWhenCallerID"_s, checkText(ui.chkWhenCallerID));
    m_settings.Subkey = EndedKey;
    StoreCallPage(m_ended, EndedNames);
    Store(u"chkOnlyIfGotMessage"_s, checkText(ui.chkOnlyIfGotMessage));
    Store(u"chkOpenApplication_DC"_s, checkText(ui.chkOpenApplication_DC));
    StoreAdvanced();
    // Follows the last Store and precedes the signal, so that the cached copies are refreshed from
    // the new values before any listener reacts.
    mf::ReadEventsSettings(mf::EventsSettings::All);
    emit DefaultEventsStored();
    // Must stay last: accept leads to done, which reads the settings back into the controls and
    // would overwrite anything not stored yet.
    accept();
}

// Writes under the current Subkey, in the order ReadCallPage reads. The style goes in as a
// position but the sound as its name, because the sound list depends on the files present and
// positions in it can shift. StoredLines is undone by ShownLines on reading.
void frmEvents::StoreCallPage(const CallPage& page, const QStringList& names) {
    Store(names[0], checkText(page.chkViewCD));
    Store(names[1], QString::number(page.cmbStyle->currentIndex()));
    Store(names[2], checkText(page.chkPlayIn));
    Store(names[3], page.cmbPlayWhen->currentText());
    Store(names[4], checkText(page.chkSayInCall));
    Store(names[5], mf::StoredLines(page.txtTTS->toPlainText()));
}

// Values are stored whether or not their controls are enabled, so an option that is switched off
// keeps its number or colours for the next time it is switched on.
void frmEvents::StoreAdvanced() {
    Ui::frmEvents& ui = *m_ui;
    m_settings.Subkey = AdvancedKey;
    Store(u"chkAnimate"_s, checkText(ui.chkAnimate));
    Store(u"sldAnimateVal"_s, QString::number(ui.sldAnimateVal->Value()));
    Store(u"chkClosePersonalAfrter"_s, checkText(ui.chkClosePersonalAfrter));
    Store(u"txtCLosePersonalAfter"_s, ui.txtCLosePersonalAfter->text());
    Store(u"txtCLoseBallonAfter"_s, ui.txtCLoseBallonAfter->text());
    Store(u"Style"_s, ui.ptnDefault->isChecked() ? u"Default"_s : u"Personal"_s);
    for (QPushButton* box : {ui.picTitle, ui.picBG, ui.picFont})
        Store(box->objectName(), QString::number(BoxColour(box)));
}

// Writes under the key last put in m_settings.Subkey; setting it is the caller's job.
void frmEvents::Store(const QString& sName, const QString& sValue) {
    m_settings.SetRegistryValue(sName, sValue);
}

// Disabling the link label also recolours it, through the LinkLook installed on it.
void frmEvents::EnableView(const CallPage& page) {
    const bool on = page.chkViewCD->isChecked();
    page.lblStyle->setEnabled(on);
    page.cmbStyle->setEnabled(on);
    page.lblTry->setEnabled(on);
}

void frmEvents::EnablePlay(const CallPage& page) {
    const bool on = page.chkPlayIn->isChecked();
    page.lblSound->setEnabled(on);
    page.cmbPlayWhen->setEnabled(on);
    // Null until Form_Load has assigned the pickers to the pages.
    if (page.sounds)
        page.sounds->EnableButtons(on);
}

void frmEvents::EnableSay(const CallPage& page) {
    // A disabled box takes the button face's colour by the style's own palette.
    const bool on = page.chkSayInCall->isChecked();
    page.txtTTS->setEnabled(on);
    page.cmdSay->setEnabled(on);
    page.cmdStopSay->setEnabled(on);
}

// Hides the slider and its number, where the other rules only disable their controls.
void frmEvents::EnableAnimate() {
    const bool on = m_ui->chkAnimate->isChecked();
    m_ui->sldAnimateVal->setVisible(on);
    m_ui->lblAnimateVal->setVisible(on);
}

void frmEvents::EnableClosePersonal() {
    m_ui->txtCLosePersonalAfter->setEnabled(m_ui->chkClosePersonalAfrter->isChecked());
}

void frmEvents::EnableStyleColours() {
    const bool personal = m_ui->ptnPersonal->isChecked();
    // The element type is spelled out because labels and buttons are different pointer types, from
    // which a plain braced list could not deduce one.
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui->lblTitle, m_ui->lblBG, m_ui->lblFontColor,
                                                            m_ui->picTitle, m_ui->picBG, m_ui->picFont})
        control->setEnabled(personal);
}

// Needed after loading because toggled is sent only when a state changes: a box that was unticked
// and is loaded as unticked sends nothing, and its dependent controls would keep their old state.
// Each rule touches its own controls, so the order is free.
void frmEvents::EnableAll() {
    EnableSay(m_incoming);
    EnablePlay(m_incoming);
    EnableView(m_incoming);
    EnableSay(m_ended);
    EnablePlay(m_ended);
    EnableView(m_ended);
    EnableAnimate();
    EnableClosePersonal();
    EnableStyleColours();
}

// Reached from both OK and Cancel. The base call hides the window first, so the user does not see
// the values change back after a cancel. During the exit the settings are not read again.
void frmEvents::done(int result) {
    QDialog::done(result);
    // Hidden, the window holds the values stored now.
    if (!mf::bAppExiting)
        LoadEvents();
}

// Outside the exit, the close button acts as Cancel: the event is ignored and reject hides the
// window, which stays loaded for the next Open. The focus is put back on Cancel, where Form_Load
// had set it. During the exit the close goes through as usual.
void frmEvents::closeEvent(QCloseEvent* event) {
    if (mf::bAppExiting) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    m_ui->cmdCancel->setFocus();
    reject();
}

} // namespace gui
