/*
 * Runs the dialog that shows and edits one contact on five tabs. The constructor connects the
 * controls and ends in Form_Load, which sets texts, lists and sizes once. After that the window is
 * reused: closing goes through done, which hides it and has ResetForm restore empty fields and the
 * defaults from the settings. Toggling a mode or check box runs one of three Enable functions,
 * which work out the enabled states from the present checks. Keys typed in limited boxes pass
 * through eventFilter to RefuseKey, which can reject them.
 */
#include "frmContact.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolBar>

#include "AppPaths.h"
#include "CodePage.h"
#include "GreetingPicker.h"
#include "ImageLists.h"
#include "Mnemonics.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmContact.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;
namespace mf = mdlFunctions;

namespace {

constexpr int RingCountMax = 20;
constexpr int RingCountDesign = 3;

// The tabs in order: key, caption, picture of the main window's small images (-1 none).
struct TabEntry {
    QStringView key;
    int caption;
    int image;
};
// Form_Load and SelectTab take an entry's position as its page number, so an entry moved without
// its page would label and open the wrong tab.
constexpr TabEntry Tabs[] = {
    {u"General", 451, -1}, {u"AnsweringMode", 466, 14}, {u"Events", 481, 10},
    {u"Actions", 491, 18}, {u"Notes", 511, 3},
};

// A value of the settings as the settings convention reads it.
void applyCheck(QAbstractButton* box, const QVariant& value) {
    // setChecked emits toggled when the state changes, so loading a value into a connected box
    // also updates what it enables.
    box->setChecked(value.toString() == u"1");
}

// A list by index: a missing value selects the first item; a value that is no number or no item
// leaves the list as it was.
void applyIndex(QComboBox* list, const QVariant& value) {
    if (!value.isValid()) {
        // An empty list has no item 0, so it gets -1, no selection.
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
        return;
    }
    bool number = false;
    const int index = value.toString().toInt(&number);
    // An index outside the list would make setCurrentIndex clear the selection, so "7" for a list
    // of two items is stopped here.
    if (number && index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

// A list by text: the item of exactly that text, else the list stays as it was.
void applyText(QComboBox* list, const QString& text) {
    // findText gives -1 when nothing matches; passed on, that would clear the present choice.
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

// The window takes over the player, and both pickers work on that one instance.
frmContact::frmContact(std::unique_ptr<EzWave::WavePlayer> wave, SpeechSender& speech, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::frmContact>()), m_wave(std::move(wave)) {
    m_ui->setupUi(this);
    setObjectName(u"frmContact"_s);
    // The pickers are handed controls of the form, so they can be made only after setupUi has
    // created those.
    m_greetingPicker = new GreetingPicker(GreetingPicker::ContactGreeting, *m_ui->CmbGreetsMessages,
                                          *m_ui->tlbrHostCmbPlayerGRTN, *m_wave, speech, *this);
    m_soundPicker = new GreetingPicker(GreetingPicker::ContactSound, *m_ui->CmbPlayWhen,
                                       *m_ui->tlbrHostCmbPlayerINC, *m_wave, speech, *this);
    tlbrCmbPlayerGRTN = m_greetingPicker->toolbar();
    tlbrCmbPlayerINC = m_soundPicker->toolbar();
    setWindowTitle(u"Contact"_s);
    QFont windowFont = font();
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);
    setWindowModality(Qt::ApplicationModal);

    // The lambdas drop the bool that toggled carries, since it tells of one button only and the
    // functions read all the checks they need.
    const auto enableAnswer = [this] { EnableSpecificAnswer(); };
    const auto enableEvents = [this] { EnableSpecificEvents(); };
    const auto enableActions = [this] { EnableSpecificActions(); };
    // Changing from one radio button to another toggles both, so a function can run twice for one
    // click. Each run works everything out again, and the last one leaves the final state.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{m_ui->ptnAsDefault, m_ui->ptnDrop, m_ui->ptnNothing,
                                                 m_ui->ptnSpecAnswer, m_ui->chkAnsweringMachine})
        connect(button, &QAbstractButton::toggled, this, enableAnswer);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             m_ui->ptnEventsAsDefault, m_ui->ptnNothingEvents, m_ui->ptnSpecificEvents, m_ui->chkViewCD,
             m_ui->chkPlayIn, m_ui->chkSayInCall})
        connect(button, &QAbstractButton::toggled, this, enableEvents);
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{m_ui->ptnActionAsDefault, m_ui->ptnNothingActions,
                                                 m_ui->ptnSpecificActions, m_ui->chkSendToMail, m_ui->chkApp})
        connect(button, &QAbstractButton::toggled, this, enableActions);
    // textChanged also fires for changes made by code, so the title follows a name that is loaded
    // as well as one that is typed.
    connect(m_ui->txtContactName, &QLineEdit::textChanged, this, &QWidget::setWindowTitle);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmContact::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmContact::cmdCancel_Click);
    connect(m_ui->lblAddPic, &QPushButton::clicked, this, &frmContact::Image1_Click);
    connect(m_ui->cmdRemove, &QPushButton::clicked, this, &frmContact::cmdRemove_Click);
    // A label has no click signal; eventFilter catches its mouse release instead.
    m_ui->Image1->installEventFilter(this);
    for (const FieldLimit& limit : FieldLimits())
        if (limit.filtered)
            limit.box->installEventFilter(this);
    // Comes last because loading sets checks and texts and counts on the connections made above.
    Form_Load();
}

// Ends what Initialize began in Form_Load. Closing the window does not do this, as the player is
// still needed for the next opening.
frmContact::~frmContact() {
    // The real unload at the exit: the player is let go.
    m_wave->Terminate();
}

QComboBox* frmContact::CmbGreetsMessages() const {
    return m_ui->CmbGreetsMessages;
}

QComboBox* frmContact::CmbPlayWhen() const {
    return m_ui->CmbPlayWhen;
}

// Runs once, from the constructor. Lists are filled before ResetForm picks items in them, and
// sizes are taken after captions and icons are set, since these decide the width.
void frmContact::Form_Load() {
    m_wave->Initialize();
    if (mdlTrans::bRTL)
        MirrorForRightToLeft();
    ApplyTexts();

    for (int rings = 1; rings <= RingCountMax; ++rings)
        m_ui->txtNumOfRing->addItem(QString::number(rings));
    // Item 0 is "1", so 3 rings is index 2. ResetForm below replaces this choice when the settings
    // name a number in the list.
    m_ui->txtNumOfRing->setCurrentIndex(RingCountDesign - 1);

    for (const TabEntry& tab : Tabs) {
        // The distance from the start of the table is the entry's index: 0 for General, 4 for
        // Notes.
        const int page = int(&tab - Tabs);
        m_ui->TabControl1->setTabText(page, sTrans(tab.caption));
        m_ui->TabControl1->setTabIcon(page, ImageLists::vbalImageList2(tab.image));
    }
    FillPictureLists();
    m_ui->tlbrHostCmbPlayerGRTN->setFixedHeight(360 / TwipsPerPixel + 8);
    m_ui->tlbrHostCmbPlayerINC->setFixedHeight(400 / TwipsPerPixel + 8);

    // toggled fires only on a change, and a box that already has its wanted state sends nothing.
    // These calls set the enabled states without waiting for one.
    EnableSpecificEvents();
    EnableSpecificAnswer();
    EnableSpecificActions();
    ResetForm();
    // Every tab's caption shows whole, whatever the language's wording.
    m_ui->TabControl1->setMinimumWidth(m_ui->TabControl1->tabBar()->sizeHint().width() + 8);
    // The design size is the least the window gets; longer translations can only make it larger.
    // The tab width set above has to come first, as it counts in the size hint.
    setFixedSize(sizeHint().expandedTo(QSize(6735 / TwipsPerPixel, 6480 / TwipsPerPixel)));
    m_ui->cmdCancel->setFocus();
}

void frmContact::MirrorForRightToLeft() {
    // Children follow the window's direction until they are given one of their own, which is how
    // the boxes further down stay left to right. The alignments need AlignAbsolute because Qt
    // swaps left and right in a mirrored layout, so AlignRight alone would show at the left.
    setLayoutDirection(Qt::RightToLeft);
    // Labels stand at the right whatever script their text is in.
    for (QLabel* label : findChildren<QLabel*>())
        if (label != m_ui->Label1 && label != m_ui->Image1)
            label->setAlignment((label->alignment() & Qt::AlignVertical_Mask) | Qt::AlignRight |
                                Qt::AlignAbsolute);
    m_ui->txtContactName->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Numbers, addresses, command lines and the caller's own texts read left to right in every
    // language, as do the picture's caption and its remove link.
    for (QWidget* box : std::initializer_list<QWidget*>{m_ui->txtCallerName, m_ui->txtCallerNumber,
                                                        m_ui->txtMailTo, m_ui->txtAppTo, m_ui->txtTTS})
        box->setLayoutDirection(Qt::LeftToRight);
    // defaultTextOption returns a copy, so the changed option must be set on the document again to
    // have an effect.
    QTextOption notes = m_ui->TabNotes->document()->defaultTextOption();
    notes.setTextDirection(Qt::RightToLeft);
    notes.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_ui->TabNotes->document()->setDefaultTextOption(notes);
}

void frmContact::ApplyTexts() {
    Ui::frmContact& ui = *m_ui;
    ui.lblSetContact->setText(sTrans(452));
    // Results are used by position, and the text numbers do not run in sequence: general[1] is
    // text 457, general[3] is 454. A text inserted in the middle shifts every index after it.
    const QStringList general =
        withMnemonics({sTrans(453), sTrans(457), sTrans(458), sTrans(454), sTrans(455), sTrans(456)});
    ui.lblContactName->setText(general[0]);
    ui.lblCallerName->setText(general[1]);
    ui.lblCallerNumber->setText(general[2]);
    ui.chkMrakAsErgancy->setText(general[3]);
    ui.lblAddPic->setText(general[4]);
    ui.cmdRemove->setText(general[5]);
    // The picture's caption has no text of the language files.
    ui.Label1->setText(u"Contact Picture"_s);
    ui.Image1->setAccessibleName(ui.Label1->text());
    for (QPushButton* link : {ui.lblAddPic, ui.cmdRemove}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(
            u"QPushButton { color: blue; text-decoration: underline; border: none; padding: 2px; }"_s);
    }
    ui.Image1->setStyleSheet(u"QLabel { background: white; border: 1px dotted gray; }"_s);

    ui.lblSetForward->setText(sTrans(492));
    // Text 909 is listed twice on purpose, for the mail label at actions[4] and the application
    // label at actions[7].
    const QStringList actions =
        withMnemonics({sTrans(493), sTrans(495), sTrans(494), sTrans(303), sTrans(909), sTrans(323),
                       sTrans(311), sTrans(909), sTrans(312)});
    ui.ptnActionAsDefault->setText(actions[0]);
    ui.ptnNothingActions->setText(actions[1]);
    ui.ptnSpecificActions->setText(actions[2]);
    ui.chkSendToMail->setText(actions[3]);
    ui.lblActMail->setText(actions[4]);
    ui.lblMailTo->setText(actions[5]);
    ui.chkApp->setText(actions[6]);
    ui.lblActApp->setText(actions[7]);
    ui.lblAppPath->setText(actions[8]);
    for (QComboBox* list : {ui.cmbActMail, ui.cmbApp}) {
        list->clear();
        // The default for cmbActMail is stored as an index, so changing the order of these items
        // would change what existing settings mean.
        list->addItems({sTrans(304), sTrans(305), sTrans(324)});
        list->setCurrentIndex(0);
    }

    ui.lblSetEvents->setText(sTrans(482));
    // "Nothing" stands before "specific" here although their numbers run the other way, 485 and
    // then 484, as with the actions above.
    const QStringList events = withMnemonics({sTrans(483), sTrans(485), sTrans(484), sTrans(273), sTrans(636),
                                              sTrans(280), sTrans(274), sTrans(914), sTrans(275)});
    ui.ptnEventsAsDefault->setText(events[0]);
    ui.ptnNothingEvents->setText(events[1]);
    ui.ptnSpecificEvents->setText(events[2]);
    ui.chkViewCD->setText(events[3]);
    ui.lblStyle->setText(events[4]);
    ui.chkViewLineControl->setText(events[5]);
    ui.chkPlayIn->setText(events[6]);
    ui.lblSound->setText(events[7]);
    ui.chkSayInCall->setText(events[8]);
    ui.cmbCallDisplayStyle->clear();
    // SetDefaultEvents picks by stored index: 0 is text 281, 1 is text 282.
    ui.cmbCallDisplayStyle->addItems({sTrans(281), sTrans(282)});
    ui.cmbCallDisplayStyle->setCurrentIndex(0);
    ui.txtTTS->setAccessibleName(sTrans(275));

    ui.lblAnweringMode->setText(sTrans(467));
    const QStringList answering =
        withMnemonics({sTrans(468), sTrans(469), sTrans(470), sTrans(471), sTrans(472), sTrans(473),
                       sTrans(254), sTrans(474), sTrans(475)});
    ui.ptnAsDefault->setText(answering[0]);
    ui.ptnDrop->setText(answering[1]);
    ui.ptnNothing->setText(answering[2]);
    ui.ptnSpecAnswer->setText(answering[3]);
    ui.chkRecCall->setText(answering[4]);
    ui.chkAnsweringMachine->setText(answering[5]);
    ui.lblNumOfRings->setText(answering[6]);
    ui.lblGreeting->setText(answering[7]);
    ui.cmdRecordMessage->setText(answering[8]);

    ui.TabNotes->setAccessibleName(sTrans(511));
    ui.TabControl1->setAccessibleName(sTrans(107));
    ui.cmdOK->setText(sTrans(11));
    ui.cmdCancel->setText(sTrans(12));
}

void frmContact::FillPictureLists() {
    m_greetingPicker->Fill(QString());
    m_soundPicker->Fill(QString());
}

// Fills the lists first, because the defaults are chosen by text and only an item that is present
// can be found. The contact's name, numbers, notes and chosen modes are left alone.
void frmContact::ShowDefaults() {
    FillPictureLists();
    SetDefaultAnswering();
    SetDefaultEvents();
    SetDefaultNotice();
}

// Works in two passes: fixed values first, then the defaults from the settings on top of them.
void frmContact::ResetForm() {
    Ui::frmContact& ui = *m_ui;
    for (QLineEdit* box :
         {ui.txtAppTo, ui.txtContactName, ui.txtCallerName, ui.txtCallerNumber, ui.txtMailTo})
        box->clear();
    ui.chkMrakAsErgancy->setChecked(false);
    // Checking the default button unchecks its neighbours; an exclusive group cannot be reset by
    // unchecking the chosen one.
    ui.ptnEventsAsDefault->setChecked(true);
    FillPictureLists();
    // Gives applyIndex a known starting point: a stored style of "9" is refused there, and the
    // list then shows the first style, not the last contact's.
    ui.cmbCallDisplayStyle->setCurrentIndex(0);
    ui.txtTTS->clear();
    ui.ptnActionAsDefault->setChecked(true);
    ui.cmbActMail->setCurrentIndex(0);
    ui.chkSendToMail->setChecked(false);
    ui.cmbApp->setCurrentIndex(0);
    ui.chkApp->setChecked(false);
    ui.TabNotes->clear();
    ui.ptnAsDefault->setChecked(true);
    // cmdRecordMessage is a check box in spite of its prefix, so it is cleared with the others.
    for (QCheckBox* box : {ui.chkRecCall, ui.chkAnsweringMachine, ui.cmdRecordMessage, ui.chkViewCD,
                           ui.chkPlayIn, ui.chkSayInCall, ui.chkViewLineControl})
        box->setChecked(false);
    ui.TabControl1->setCurrentIndex(0);
    ui.Image1->clear();
    // These values live outside the controls and would otherwise carry over from the last contact
    // into the next opening.
    OriginalContact.clear();
    OriginalCallerNumber.clear();
    OriginalPic.clear();
    PicFileName.clear();
    ContactListIndex = 0;
    // A balloon shown by RefuseKey belongs to a box that has just been emptied.
    m_textBoxXP.HideBalloonTip();
    SetDefaultAnswering();
    SetDefaultEvents();
    SetDefaultNotice();
}

// Subkey chooses the branch that the following reads come from, so it has to be set before them
// and again for chkRecCall, whose default is kept in another branch under another name.
void frmContact::SetDefaultAnswering() {
    m_settings.Subkey = u"Answer\\TabAnsweringMachine"_s;
    applyCheck(m_ui->chkAnsweringMachine, m_settings.GetRegistryValue(u"chkRunAnsIfNotAnswered"_s));
    applyText(m_ui->txtNumOfRing, m_settings.GetRegistryValue(u"txtNumOfRing"_s).toString());
    applyText(m_ui->CmbGreetsMessages, m_settings.GetRegistryValue(u"CmbGreetsMessages"_s).toString());
    applyCheck(m_ui->cmdRecordMessage, m_settings.GetRegistryValue(u"cmdRecordMessage"_s));
    m_settings.Subkey = u"Answer\\TabCallsRecord"_s;
    applyCheck(m_ui->chkRecCall, m_settings.GetRegistryValue(u"chkDetectPickUp"_s));
}

// Stored names differ from the control names, as chkICViewCD for chkViewCD, so a renamed control
// must not change the text in these calls.
void frmContact::SetDefaultEvents() {
    m_settings.Subkey = u"Events\\TabInCommingCall"_s;
    applyCheck(m_ui->chkViewLineControl, m_settings.GetRegistryValue(u"chkViewLineControl_IC"_s));
    applyCheck(m_ui->chkViewCD, m_settings.GetRegistryValue(u"chkICViewCD"_s));
    applyIndex(m_ui->cmbCallDisplayStyle, m_settings.GetRegistryValue(u"cmbCallDisplayStyleIncomming"_s));
    applyCheck(m_ui->chkPlayIn, m_settings.GetRegistryValue(u"chkPlayInCall"_s));
    applyText(m_ui->CmbPlayWhen, m_settings.GetRegistryValue(u"CmbPlayWhenCall"_s).toString());
    applyCheck(m_ui->chkSayInCall, m_settings.GetRegistryValue(u"chkSayInCommingCall"_s));
    m_ui->txtTTS->setPlainText(mf::ShownLines(m_settings.GetRegistryValue(u"IC_txtTTS"_s).toString()));
}

void frmContact::SetDefaultNotice() {
    m_settings.Subkey = u"Forward\\Mail"_s;
    applyCheck(m_ui->chkSendToMail, m_settings.GetRegistryValue(u"chkSendToMail"_s));
    applyIndex(m_ui->cmbActMail, m_settings.GetRegistryValue(u"cmbActMail"_s));
    // Text boxes take the setting even when it is empty, which clears them; the lists keep their
    // item when nothing fits.
    m_ui->txtMailTo->setText(m_settings.GetRegistryValue(u"txtMailTo"_s).toString());
    m_settings.Subkey = u"Forward\\App"_s;
    applyCheck(m_ui->chkApp, m_settings.GetRegistryValue(u"chkApp"_s));
    m_ui->txtAppTo->setText(m_settings.GetRegistryValue(u"txtAppTo"_s).toString());
}

// Works in two levels: the specific mode opens the check boxes, and chkAnsweringMachine opens its
// details. With ptnDrop chosen, a checked chkAnsweringMachine is disabled but stays checked, so
// its details return when the specific mode is chosen again.
void frmContact::EnableSpecificAnswer() {
    Ui::frmContact& ui = *m_ui;
    const bool specific = ui.ptnSpecAnswer->isChecked();
    const bool details = specific && ui.chkAnsweringMachine->isChecked();
    ui.chkRecCall->setEnabled(specific);
    ui.chkAnsweringMachine->setEnabled(specific);
    for (QWidget* control : std::initializer_list<QWidget*>{ui.lblNumOfRings, ui.txtNumOfRing, ui.lblGreeting,
                                                            ui.CmbGreetsMessages, ui.cmdRecordMessage})
        control->setEnabled(details);
    // The picker's buttons are not among the widgets above and have to be switched separately.
    m_greetingPicker->EnableButtons(details);
}

void frmContact::EnableSpecificEvents() {
    Ui::frmContact& ui = *m_ui;
    const bool specific = ui.ptnSpecificEvents->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{ui.chkViewCD, ui.chkPlayIn, ui.chkSayInCall})
        control->setEnabled(specific);
    // Each check box opens its own group only. chkViewLineControl is part of the display group, so
    // it needs chkViewCD checked as well as the specific mode.
    const bool display = specific && ui.chkViewCD->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui.lblStyle, ui.cmbCallDisplayStyle, ui.chkViewLineControl})
        control->setEnabled(display);
    const bool play = specific && ui.chkPlayIn->isChecked();
    ui.lblSound->setEnabled(play);
    ui.CmbPlayWhen->setEnabled(play);
    m_soundPicker->EnableButtons(play);
    ui.txtTTS->setEnabled(specific && ui.chkSayInCall->isChecked());
}

// Mail and application do not depend on each other: in the specific mode with only chkApp checked,
// txtAppTo is open and txtMailTo is not.
void frmContact::EnableSpecificActions() {
    Ui::frmContact& ui = *m_ui;
    const bool specific = ui.ptnSpecificActions->isChecked();
    ui.chkSendToMail->setEnabled(specific);
    ui.chkApp->setEnabled(specific);
    const bool mail = specific && ui.chkSendToMail->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui.lblActMail, ui.cmbActMail, ui.lblMailTo, ui.txtMailTo})
        control->setEnabled(mail);
    const bool app = specific && ui.chkApp->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui.lblActApp, ui.cmbApp, ui.lblAppPath, ui.txtAppTo})
        control->setEnabled(app);
}

// Keys are the fixed names in Tabs, such as "AnsweringMode", not the translated captions. A key
// that matches none leaves the current tab open.
void frmContact::SelectTab(const QString& sKey) {
    for (const TabEntry& tab : Tabs)
        if (tab.key == sKey)
            m_ui->TabControl1->setCurrentIndex(int(&tab - Tabs));
}

void frmContact::done(int result) {
    // Every closing hides the window and empties it for the next opening; it stays loaded.
    m_ui->cmdCancel->setFocus();
    // Hides the window and sends the result signals while the fields are still filled, so a slot
    // connected directly to them can read the form. Code that waits for exec to return finds it
    // already reset.
    QDialog::done(result);
    ResetForm();
}

// At program exit the close is accepted and the window really closes. Otherwise the event is
// refused and turned into reject, so the title bar's button takes the same path through done as
// Cancel.
void frmContact::closeEvent(QCloseEvent* event) {
    if (mf::bAppExiting) {
        event->accept();
        return;
    }
    event->ignore();
    // A window that is already hidden has nothing to dismiss, so it is not rejected and reset a
    // second time.
    if (isVisible())
        reject();
}

void frmContact::cmdCancel_Click() {
    reject();
}

bool frmContact::eventFilter(QObject* watched, QEvent* event) {
    // Releasing any mouse button over the picture counts as a click, and the event still goes on
    // to the base class.
    if (watched == m_ui->Image1) {
        if (event->type() == QEvent::MouseButtonRelease)
            Image1_Click();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The KeyPress test above is what makes this cast valid.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Backspace always passes, and keys that type nothing are not filtered.
    QString typed = key->text();
    // Enter's own text is "\r", which the test below would pass unmeasured. In the notes it adds a
    // line, so it is turned into "\n" and counted; in the other boxes it is emptied and passes.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        typed = watched == m_ui->TabNotes ? u"\n"_s : QString();
    // Shortcuts such as Ctrl+C arrive as control characters and pass here. "\n" is not printable
    // either, so it is excepted by name, or line breaks would go uncounted. The empty test must
    // stand before typed[0] is read.
    if (key->key() == Qt::Key_Backspace || typed.isEmpty() || (!typed[0].isPrint() && typed != u"\n"))
        return QDialog::eventFilter(watched, event);
    // Returning true swallows the key, so the box never receives it.
    for (const FieldLimit& limit : FieldLimits())
        if (limit.filtered && limit.box == watched && RefuseKey(limit, typed))
            return true;
    return QDialog::eventFilter(watched, event);
}

bool frmContact::RefuseKey(const FieldLimit& limit, const QString& typed) {
    // What the key would leave in the box: the selection it replaces goes.
    QString selected;
    // The plain text of the selected fragment has "\n" between lines, where the cursor's
    // selectedText would give Unicode paragraph separators.
    if (const auto* line = qobject_cast<const QLineEdit*>(limit.box))
        selected = line->selectedText();
    else if (const auto* text = qobject_cast<const QPlainTextEdit*>(limit.box))
        selected = text->textCursor().selection().toPlainText();
    // Counts bytes, not characters, since one character can take several in some code pages, and
    // measures all parts in their stored form. With a width of 20 and a full box, typing one byte
    // over three selected ones gives 20 - 3 + 1 = 18 and passes; with nothing selected it gives 21
    // and is refused.
    const qsizetype bytes = common::toAnsi(StoredText(limit.box)).size() -
                            common::toAnsi(mf::StoredLines(selected)).size() +
                            common::toAnsi(mf::StoredLines(typed)).size();
    // A text that fills the width exactly still fits.
    if (bytes <= common::ContactRecord::fieldWidth(limit.field))
        return false;
    // One balloon serves all boxes, so it is moved to this one before it is shown.
    m_textBoxXP.setTextBox(limit.box);
    mf::ShowBalloonTip(m_textBoxXP, sTrans(15), sTrans(limit.message));
    return true;
}

} // namespace gui
