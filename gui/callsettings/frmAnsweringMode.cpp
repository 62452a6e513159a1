/*
 * Runs the three-tab window for recording calls, answering them and hanging up. The constructor
 * builds it once; each later showing refills the greeting lists, reloads the stored values and
 * applies the enabling rules, in that order. Four Enable methods follow the check boxes in two
 * pairs, where the outer rule sets controls that the inner one then narrows, so the outer must run
 * first. Both greeting pickers share one wave player, started in Form_Load and ended in the
 * destructor. Cancelling passes through Unload, which closes the window and puts the stored values
 * back into its controls.
 */
#include "frmAnsweringMode.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "Browser.h"
#include "GreetingPicker.h"
#include "Mnemonics.h"
#include "NumberBox.h"
#include "RightToLeft.h"
#include "TypedKeyFilter.h"
#include "WavePlayer.h"
#include "frmRecNumOfCallToRec.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmAnsweringMode.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

constexpr int RingItems = 20;
// The move of tab 3's boxes beyond the rings label's edge, right to left: 200 twips.
constexpr int DisconnectBoxIndent = 13;
// Room between a caption's text and the box beside it, and at the page's right edge.
constexpr int CaptionGap = 6;
constexpr int PageEdge = 12;

} // namespace

frmAnsweringMode::frmAnsweringMode(std::unique_ptr<EzWave::WavePlayer> wave, SpeechSender& speech,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmAnsweringMode>()), Wave1(std::move(wave)) {
    setObjectName(u"frmAnsweringMode"_s);
    m_ui->setupUi(this);
    // Fixes the size the form was designed with; FitCaptions sets a larger one later if the texts
    // need it.
    setFixedSize(size());
    // Both pickers must exist before Form_Load, which fills their lists and enables their buttons.
    m_legalPicker = new GreetingPicker(GreetingPicker::AnsweringLegalGreeting, *m_ui->cmbLegalRecMSG,
                                       *m_ui->tlbrHostCmbPlayerLGL, *Wave1, speech, *this);
    m_greetingPicker = new GreetingPicker(GreetingPicker::AnsweringGreeting, *m_ui->CmbGreetsMessages,
                                          *m_ui->tlbrHostCmbPlayerGRTN, *Wave1, speech, *this);
    // One handler serves both lists; the combo box passed along tells it which of them lost a
    // greeting.
    connect(m_legalPicker, &GreetingPicker::Deleted, this,
            [this](const QString& deleted) { StoreAfterDelete(*m_ui->cmbLegalRecMSG, deleted); });
    connect(m_greetingPicker, &GreetingPicker::Deleted, this,
            [this](const QString& deleted) { StoreAfterDelete(*m_ui->CmbGreetsMessages, deleted); });

    // The legal greeting's rule runs only when recording is ticked. Run after an untick, it would
    // enable the greeting list again whenever chkLegalRecMSG is ticked, although recording is off.
    connect(m_ui->chkDetectPickUp, &QCheckBox::toggled, this, [this](bool ticked) {
        EnableCallRecording();
        if (ticked)
            EnableLegalGreeting();
    });
    connect(m_ui->chkLegalRecMSG, &QCheckBox::toggled, this, &frmAnsweringMode::EnableLegalGreeting);
    // The same pairing as for recording: cmdRecordMessage has a say over its five controls only
    // while the answering machine is on.
    connect(m_ui->chkRunAnsIfNotAnswered, &QCheckBox::toggled, this, [this](bool ticked) {
        EnableAnsweringMachine();
        if (ticked)
            EnableGetMessage();
    });
    connect(m_ui->cmdRecordMessage, &QCheckBox::toggled, this, &frmAnsweringMode::EnableGetMessage);
    // This signal also comes when code changes the list or its row, so the refill in SetTexts can
    // reach cmbRecWhen_Click before any setting is loaded.
    connect(m_ui->cmbRecWhen, &QComboBox::currentIndexChanged, this, &frmAnsweringMode::cmbRecWhen_Click);
    // The activated signal comes only from a choice by the user, even of the row already shown. A
    // row set by code leaves m_ringsPicked alone, which currentIndexChanged would not.
    connect(m_ui->txtNumOfRing, &QComboBox::activated, this, [this] { m_ringsPicked = true; });
    connect(m_ui->cSliderSilence, &cSlider::Changed, this, &frmAnsweringMode::ShowSliderValues);
    connect(m_ui->cSliderSilenceRec, &cSlider::Changed, this, &frmAnsweringMode::ShowSliderValues);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmAnsweringMode::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmAnsweringMode::reject);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, &frmAnsweringMode::cmdHelp_Click);
    // The description opens the N dialog; it takes the focus so the keyboard reaches it too.
    m_ui->lblRecWhenDescription->setFocusPolicy(Qt::StrongFocus);
    // A QLabel has no clicked signal, so eventFilter turns its mouse and key events into one.
    m_ui->lblRecWhenDescription->installEventFilter(this);
    Form_Load();
}

frmAnsweringMode::~frmAnsweringMode() {
    // The real unload at the exit.
    Wave1->Terminate();
}

QTabWidget* frmAnsweringMode::TabControl1() const {
    return m_ui->TabControl1;
}

// Builds the window in an order that matters. The texts come first, because FitCaptions measures
// them; the fitting comes before the mirroring, because it expects each box to the right of its
// caption. The lists are filled before LoadAnsweringMode, and the enabling rules come last,
// because they read the loaded check boxes.
void frmAnsweringMode::Form_Load() {
    Wave1->Initialize();
    m_digits = new TypedKeyFilter(m_textBox, TypedKeyFilter::DigitsOnly, this);
    for (QLineEdit* box : {m_ui->cmbMaxRecCall, m_ui->txtRecLong, m_ui->txtSilenceSec, m_ui->txtSilenceSecRec,
                           m_ui->txtListRecMoreThen, m_ui->txtDropIfDigit})
        m_digits->Watch(box);
    // What the line service takes: seconds as 32-bit numbers, minutes as far as it counts a
    // recording's seconds. The drop digit is a key, not a number.
    for (QLineEdit* box : {m_ui->txtSilenceSec, m_ui->txtSilenceSecRec, m_ui->txtListRecMoreThen})
        LimitNumber(box, LargestWholeNumber, m_textBox);
    for (QLineEdit* box : {m_ui->cmbMaxRecCall, m_ui->txtRecLong})
        LimitNumber(box, LargestMinutes, m_textBox);
    SetTexts();
    FitCaptions();
    if (mdlTrans::bRTL)
        MirrorLayout();
    // The sliders report changes only, so the value labels need this first call to match them.
    ShowSliderValues();
    FillGreetingLists();
    // Row 0 stands for one ring and row 19 for twenty: the row is one less than the number shown.
    for (int rings = 1; rings <= RingItems; ++rings)
        m_ui->txtNumOfRing->addItem(QString::number(rings));
    m_ui->TabControl1->setCurrentIndex(0);
    LoadAnsweringMode();
    for (QWidget* host : {m_ui->tlbrHostCmbPlayerLGL, m_ui->tlbrHostCmbPlayerGRTN})
        host->setFixedHeight(24);
    ApplyEnablingRules();
    m_ui->cmdCancel->setFocus();
}

void frmAnsweringMode::SetTexts() {
    setWindowTitle(sTrans(103));
    // Each page's mnemonics differ from the buttons' and the tabs', which are there on every page.
    const QStringList common = {sTrans(11), sTrans(12), u"Help"_s, sTrans(231), sTrans(251), sTrans(262)};
    // The six common texts lead the list so that the page's mnemonics are chosen with them in
    // view, then mid() cuts them off again. Seven page texts make a list of 13, of which the last
    // seven come back, so the caller's indexes start at 0.
    const auto page = [&common](const QStringList& texts) {
        return withMnemonics(common + texts).mid(common.size());
    };
    const QStringList shared = withMnemonics(common);
    m_ui->cmdOK->setText(shared[0]);
    m_ui->cmdCancel->setText(shared[1]);
    m_ui->cmdHelp->setText(shared[2]);
    // The tab texts are the last three of the common list: tab 0 takes shared[3], tab 2 takes
    // shared[5].
    for (int tab = 0; tab < 3; ++tab)
        m_ui->TabControl1->setTabText(tab, shared[3 + tab]);

    // As on the other pages, the index is the place in the list. sTrans(255) is here and on the
    // answering page too; each page has its own call, so the two labels may get different
    // mnemonics.
    const QStringList record =
        page({sTrans(232), sTrans(233), sTrans(235), sTrans(249), sTrans(246), sTrans(234), sTrans(255)});
    m_ui->lblSetRec->setText(record[0]);
    m_ui->chkDetectPickUp->setText(record[1]);
    m_ui->lblRecFormat->setText(record[2]);
    m_ui->chkRecPreScreen->setText(record[3]);
    m_ui->chkMaxRecCall->setText(record[4]);
    m_ui->chkLegalRecMSG->setText(record[5]);
    m_ui->lblLegalRecMSG->setText(record[6]);
    const QStringList answering =
        page({sTrans(253), sTrans(254), sTrans(255), sTrans(256), sTrans(257), sTrans(258), sTrans(264)});
    m_ui->lblSetAnswering->setText(sTrans(252));
    m_ui->chkRunAnsIfNotAnswered->setText(answering[0]);
    m_ui->lblNumOfRings->setText(answering[1]);
    m_ui->lblGreeting->setText(answering[2]);
    m_ui->cmdRecordMessage->setText(answering[3]);
    m_ui->lblRecAnsweringMachineFormat->setText(answering[4]);
    m_ui->chkPreScreen->setText(answering[5]);
    m_ui->chkMaxRec->setText(answering[6]);
    // sTrans(266) and sTrans(259) are listed twice because the tab holds two groups with the same
    // captions. Each entry serves one check box, which can so have a mnemonic of its own.
    const QStringList disconnect =
        page({sTrans(266), sTrans(248), sTrans(259), sTrans(265), sTrans(266), sTrans(259)});
    m_ui->lblDesRec->setText(sTrans(268));
    m_ui->chkDropIfSilnceRec->setText(disconnect[0]);
    m_ui->chkListRecMoreThen->setText(disconnect[1]);
    m_ui->chkRecCutTheSilense->setText(disconnect[2]);
    m_ui->lblSilenceSensRec->setText(sTrans(267));
    m_ui->lblSetDis->setText(sTrans(263));
    m_ui->chkDropIfDigit->setText(disconnect[3]);
    m_ui->chkDropIfSilnce->setText(disconnect[4]);
    m_ui->chkCutTheSilense->setText(disconnect[5]);
    m_ui->lblSilenceSens->setText(sTrans(267));

    // Both lists get the same four formats in the same order, so a row number means the same
    // format in either.
    for (QComboBox* formats : {m_ui->cmbRecordFormatRec, m_ui->cmbAnsweringFormatRec}) {
        formats->clear();
        formats->addItems({sTrans(236), sTrans(237), sTrans(238), sTrans(239)});
    }
    // The order of the rows counts: lblRecWhenDescription_Click opens its dialog for row 1,
    // sTrans(242), and for no other.
    m_ui->cmbRecWhen->clear();
    m_ui->cmbRecWhen->addItems({sTrans(240), sTrans(242), sTrans(244)});
    m_ui->txtNumOfRing->clear();

    // Controls that show no text of their own are named after the caption beside them.
    m_ui->cmbMaxRecCall->setAccessibleName(sTrans(246));
    m_ui->txtRecLong->setAccessibleName(sTrans(264));
    // The two groups share their captions, so the group's heading goes in front to tell the two
    // boxes apart; the sliders below are named in the same way.
    m_ui->txtSilenceSecRec->setAccessibleName(sTrans(268) + u": "_s + sTrans(266));
    m_ui->txtListRecMoreThen->setAccessibleName(sTrans(248));
    m_ui->txtDropIfDigit->setAccessibleName(sTrans(265));
    m_ui->txtSilenceSec->setAccessibleName(sTrans(263) + u": "_s + sTrans(266));
    m_ui->cSliderSilenceRec->setAccessibleName(sTrans(268) + u": "_s + sTrans(267));
    m_ui->cSliderSilence->setAccessibleName(sTrans(263) + u": "_s + sTrans(267));
}

// Widens the window when translated captions are too long for the designed layout. It finds the
// largest shortfall over all three pages and applies it to each of them, as they share one tab
// widget. A caption at 20 that needs 180, with its box at 190, lacks 20 + 180 + 6 - 190 = 16, so
// the boxes move right by 16 and the window grows by 16. As extra starts at 0, the window never
// shrinks.
void frmAnsweringMode::FitCaptions() {
    Ui::frmAnsweringMode& ui = *m_ui;
    const std::pair<QWidget*, QWidget*> rows[] = {{ui.chkMaxRecCall, ui.cmbMaxRecCall},
                                                  {ui.lblNumOfRings, ui.txtNumOfRing},
                                                  {ui.chkMaxRec, ui.txtRecLong},
                                                  {ui.chkDropIfSilnceRec, ui.txtSilenceSecRec},
                                                  {ui.chkListRecMoreThen, ui.txtListRecMoreThen},
                                                  {ui.chkDropIfDigit, ui.txtDropIfDigit},
                                                  {ui.chkDropIfSilnce, ui.txtSilenceSec}};
    const auto isBox = [&rows](const QWidget* widget) {
        return std::any_of(std::begin(rows), std::end(rows),
                           [widget](const auto& row) { return row.second == widget; });
    };
    const QList<QWidget*> pages = {ui.TabRecord, ui.TabAnsweringMachine, ui.TabDisconnect};
    // Picks the check boxes and the labels that do not wrap; a wrapping label can use another line
    // instead of more width. Only direct children are taken, since their positions count from the
    // page's own corner.
    const auto captions = [](QWidget* page) {
        QList<QWidget*> found;
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const auto* label = qobject_cast<QLabel*>(child);
            if (qobject_cast<QCheckBox*>(child) || (label && !label->wordWrap()))
                found << child;
        }
        return found;
    };
    // The window grows by what the widest caption lacks: beside its box, or alone on its line.
    const int pageRight = ui.TabControl1->width() - PageEdge;
    int extra = 0;
    for (const auto& [caption, box] : rows)
        extra = std::max(extra, caption->x() + caption->sizeHint().width() + CaptionGap - box->x());
    for (QWidget* page : pages)
        for (QWidget* caption : captions(page))
            extra = std::max(extra, caption->x() + caption->sizeHint().width() - pageRight);
    if (extra > 0) {
        for (QWidget* page : pages) {
            // The right edge of the page's outermost box, found in a pass of its own before
            // anything moves. If it is 300, a list that ends at 310 grows with the window, while a
            // label that ends at 250 keeps its width. A page with no box from rows would leave it
            // at 0, and nearly everything on it would grow.
            int column = 0;
            for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (isBox(child))
                    column = std::max(column, child->geometry().right());
            // The boxes move right; what reached their column grows with it.
            for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (isBox(child))
                    child->move(child->x() + extra, child->y());
                else if (child->geometry().right() >= column)
                    child->resize(child->width() + extra, child->height());
            }
        }
        // The tab widget and the window are sized by hand, as the fixed size would otherwise cut
        // off the boxes just moved.
        ui.TabControl1->resize(ui.TabControl1->width() + extra, ui.TabControl1->height());
        setFixedSize(width() + extra, height());
    }
    // Making room does not widen the captions themselves, so each one now gets the width its text
    // needs. The larger of the two widths is kept, so none becomes narrower. This runs even when
    // extra is 0.
    for (QWidget* page : pages)
        for (QWidget* caption : captions(page))
            if (!isBox(caption))
                caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
}

// Turns the window round for right-to-left languages. The layout direction does not move widgets
// that were placed by position, so the small boxes are moved here one by one. AlignAbsolute keeps
// the labels at the real right edge, since Qt would otherwise read AlignRight as left in this
// direction; their vertical alignment is carried over.
void frmAnsweringMode::MirrorLayout() {
    setLayoutDirection(Qt::RightToLeft);
    for (QLabel* label :
         {m_ui->lblSetRec, m_ui->lblRecWhenDescription, m_ui->lblRecFormat, m_ui->lblLegalRecMSG,
          m_ui->lblSetAnswering, m_ui->lblNumOfRings, m_ui->lblGreeting, m_ui->lblRecAnsweringMachineFormat,
          m_ui->lblDesRec, m_ui->lblSetDis, m_ui->lblSilenceSensRec, m_ui->lblSilenceSens})
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute |
                            (label->alignment() & Qt::AlignVertical_Mask));
    // The small boxes go to the left side of their captions.
    const auto moveTo = [](QWidget* box, int left) { box->move(left, box->y()); };
    moveTo(m_ui->txtNumOfRing, m_ui->CmbGreetsMessages->x());
    moveTo(m_ui->cmbMaxRecCall, m_ui->chkMaxRecCall->x());
    moveTo(m_ui->txtRecLong, m_ui->lblNumOfRings->x());
    // The x of the rings label, which belongs to the answering page, serves as the left edge for
    // this tab: with the label at 20, the boxes start at 33.
    moveTo(m_ui->txtSilenceSec, m_ui->lblNumOfRings->x() + DisconnectBoxIndent);
    moveTo(m_ui->txtSilenceSecRec, m_ui->lblNumOfRings->x() + DisconnectBoxIndent);
    // These two copy the x of the boxes moved just above, so they have to come after them.
    moveTo(m_ui->txtDropIfDigit, m_ui->txtSilenceSec->x());
    moveTo(m_ui->txtListRecMoreThen, m_ui->txtSilenceSecRec->x());
    isolateButtonCaptions(*this);
}

void frmAnsweringMode::ShowSliderValues() {
    for (const auto& [slider, label] : {std::pair{m_ui->cSliderSilence, m_ui->lblSilenceVal},
                                        std::pair{m_ui->cSliderSilenceRec, m_ui->lblSilenceValRec}}) {
        label->setText(QString::number(slider->Value()));
        // The number can gain a digit, as from 9 to 10, and the label would cut it off at its old
        // width.
        label->adjustSize();
    }
}

// Runs before LoadAnsweringMode both when the window is built and at each showing, so the values
// are loaded into lists that are already up to date.
void frmAnsweringMode::FillGreetingLists() {
    m_legalPicker->Fill(QString());
    m_greetingPicker->Fill(QString());
}

// Sets all that depends on chkDetectPickUp, but not that box itself, which must stay usable to
// turn recording on again. It ignores the tick of chkLegalRecMSG, so when recording is on,
// EnableLegalGreeting has to follow.
void frmAnsweringMode::EnableCallRecording() {
    const bool on = m_ui->chkDetectPickUp->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui->cmbRecWhen, m_ui->lblRecWhenDescription, m_ui->lblRecFormat, m_ui->cmbRecordFormatRec,
             m_ui->chkMaxRecCall, m_ui->cmbMaxRecCall, m_ui->chkLegalRecMSG, m_ui->lblLegalRecMSG,
             m_ui->cmbLegalRecMSG, m_ui->chkRecPreScreen})
        control->setEnabled(on);
    m_legalPicker->EnableButtons(on);
}

// Looks at its own check box only and does not ask whether recording is on; a caller that acts on
// chkDetectPickUp has to check that first. chkLegalRecMSG is left out, as EnableCallRecording
// governs it.
void frmAnsweringMode::EnableLegalGreeting() {
    const bool on = m_ui->chkLegalRecMSG->isChecked();
    m_ui->lblLegalRecMSG->setEnabled(on);
    m_ui->cmbLegalRecMSG->setEnabled(on);
    m_legalPicker->EnableButtons(on);
}

// Also sets the five controls that belong to cmdRecordMessage, so while the machine is on,
// EnableGetMessage must come after it to switch them off again where no message is to be taken.
void frmAnsweringMode::EnableAnsweringMachine() {
    const bool on = m_ui->chkRunAnsIfNotAnswered->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_ui->lblNumOfRings, m_ui->lblGreeting, m_ui->txtNumOfRing, m_ui->CmbGreetsMessages,
             m_ui->cmdRecordMessage, m_ui->lblRecAnsweringMachineFormat, m_ui->cmbAnsweringFormatRec,
             m_ui->chkPreScreen, m_ui->chkMaxRec, m_ui->txtRecLong})
        control->setEnabled(on);
    m_greetingPicker->EnableButtons(on);
}

// Covers a part of the controls of EnableAnsweringMachine and, like EnableLegalGreeting, relies on
// its caller to know that the outer box is ticked.
void frmAnsweringMode::EnableGetMessage() {
    const bool on = m_ui->cmdRecordMessage->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_ui->lblRecAnsweringMachineFormat, m_ui->cmbAnsweringFormatRec,
                                         m_ui->chkPreScreen, m_ui->chkMaxRec, m_ui->txtRecLong})
        control->setEnabled(on);
}

// Needed after each load although the check boxes are connected to the same rules: toggled is not
// sent for a box whose state stays the same, and boxes set one after another can run an inner rule
// while the outer box is off. With recording off and the legal greeting ticked, the first call
// disables the greeting list and the inner rule is skipped, so it stays disabled.
void frmAnsweringMode::ApplyEnablingRules() {
    EnableCallRecording();
    if (m_ui->chkDetectPickUp->isChecked())
        EnableLegalGreeting();
    EnableAnsweringMachine();
    if (m_ui->chkRunAnsIfNotAnswered->isChecked())
        EnableGetMessage();
}

void frmAnsweringMode::cmdHelp_Click() {
    // The numbers are the tab positions of SetTexts; a tab moved in the form needs its help page
    // moved here as well.
    switch (m_ui->TabControl1->currentIndex()) {
    case 0:
        browser().openHelp(u"RecordPhoneCalls"_s);
        break;
    case 1:
        browser().openHelp(u"AnsweringMachine"_s);
        break;
    case 2:
        // The hang-up rules have a page of their own, so no Help button of the window is silent.
        browser().openHelp(u"HangUp"_s);
        break;
    default:
        break;
    }
}

void frmAnsweringMode::lblRecWhenDescription_Click() {
    if (m_ui->cmbRecWhen->currentIndex() != 1)
        return;
    frmRecNumOfCallToRec dialog(*this);
    // The box is filled before exec(), which returns only when the dialog has closed.
    dialog.txtRecCallNum()->setText(QString::number(lblNumOfCallToRec));
    dialog.exec();
}

bool frmAnsweringMode::eventFilter(QObject* watched, QEvent* event) {
    // EnableCallRecording disables the label while recording is off; its events then take the
    // normal way and open nothing.
    if (watched == m_ui->lblRecWhenDescription && m_ui->lblRecWhenDescription->isEnabled()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            lblRecWhenDescription_Click();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                lblRecWhenDescription_Click();
                // The key ends here. Passed on, Enter would travel from the label up to the
                // dialog, where QDialog can press a default button with it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAnsweringMode::showEvent(QShowEvent* event) {
    // The web page and the other windows change the settings and the greetings while this one is
    // hidden: each showing starts from what is stored now.
    if (!event->spontaneous()) {
        // A spontaneous show event comes from the window system, as when a minimised window is
        // restored. Reloading then would throw away edits the user has not stored yet. The order
        // is that of Form_Load: lists, values, rules.
        FillGreetingLists();
        LoadAnsweringMode();
        ApplyEnablingRules();
        m_ui->cmdCancel->setFocus();
    }
    QDialog::showEvent(event);
}

void frmAnsweringMode::keyPressEvent(QKeyEvent* event) {
    // No button is the default or the cancel button.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with reject(), so the key must not reach it. Other keys do,
        // and the close box still leads to reject().
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Overridden so that Cancel and the close box both take the way through Unload instead of just
// hiding the window.
void frmAnsweringMode::reject() {
    Unload(Rejected);
}

// Closes first and reloads afterwards, so the user does not see the values jump back. The reload
// replaces edits that were not stored, and the rules follow because the check boxes may have
// changed with it. While the application is exiting, the window is closed without reading the
// settings again.
void frmAnsweringMode::Unload(int result) {
    if (mdlFunctions::bAppExiting) {
        QDialog::done(result);
        return;
    }
    m_ui->cmdCancel->setFocus();
    QDialog::done(result);
    LoadAnsweringMode();
    ApplyEnablingRules();
}

} // namespace gui
