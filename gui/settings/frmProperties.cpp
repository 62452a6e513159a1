/*
 * Runs a settings dialog whose tree picks one page of a stack, with the controls filled from
 * values under one registry root. Construction wires the signals, then Form_Load prepares texts,
 * lists and tree before LoadProperties selects the stored values in them. The window outlives a
 * closing: Open reads the values afresh before showing, and a cancelled session reads them again
 * to drop its edits. The readers share m_settings, so each sets Subkey before its first read.
 * bModemStateClicked records that the line state page was opened or a line option changed since
 * the last load.
 */
#include "frmProperties.h"

#include <array>

#include <QCloseEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTime>

#include "Autostart.h"
#include "Mnemonics.h"
#include "NumberBox.h"
#include "RightToLeft.h"
#include "StoredControls.h"
#include "RegionalFormat.h"
#include "Tapi.h"
#include "TypedKeyFilter.h"
#include "Wave.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmProperties.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// The pages by node key "1" to "6": caption text and the icon drawn for it.
struct Page {
    // A text number that BuildPageTree hands to sTrans, not the text itself.
    int caption;
    QStyle::StandardPixmap icon;
};
// Position ties three things together: the entry at index 2 has key "3", is the third tree node
// and names the third widget in the page stack. Reordering entries means reordering the form's
// pages too.
constexpr std::array<Page, 6> Pages = {{
    {541, QStyle::SP_FileDialogDetailedView},
    {560, QStyle::SP_DriveHDIcon},
    {570, QStyle::SP_MediaPlay},
    {580, QStyle::SP_MediaVolume},
    {600, QStyle::SP_FileDialogContentsView},
    {590, QStyle::SP_ComputerIcon},
}};
// A key, counted from 1, not an index into Pages.
constexpr int LineStatePage = 3;

// The entry with exactly that text; none leaves the list as it was.
void selectText(QComboBox* list, const QString& text) {
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

// The entry whose hour reads exactly that time text; none leaves the list as it was.
void selectTime(QComboBox* list, const QString& time) {
    // Searches the entry's data, not its visible text, because in right-to-left languages the
    // visible text is wrapped by leftToRightIsolated and would not equal the stored time.
    const int index = list->findData(time, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

// The signals are connected before Form_Load at the end, so the option buttons that loading sets
// already run their handler and enable or disable the time lists.
frmProperties::frmProperties(Links links, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::frmProperties>()), m_links(std::move(links)) {
    setObjectName(u"frmProperties"_s);
    m_ui->setupUi(this);
    m_ui->sldrTTS->setMin(-10);
    m_ui->sldrTTS->setMax(10);
    // A blank page added behind the form's own, so the index of each real page stays its key minus
    // 1. It is shown for a key that names no page.
    m_noPage = new QWidget(m_ui->Pages);
    m_ui->Pages->addWidget(m_noPage);

    // A click on the node that is already current changes no current item, so this signal is
    // needed besides the next one, for instance to leave the blank page.
    connect(m_ui->vbalTreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        vbalTreeView1_NodeClick(node->data(0, Qt::UserRole).toString());
    });
    // The keyboard's moves through the tree open the pages too.
    connect(m_ui->vbalTreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // The node is null when the tree loses its current item. The index test skips a page that
        // is already showing.
        if (node && m_ui->Pages->currentIndex() != m_ui->vbalTreeView1->indexOfTopLevelItem(node))
            vbalTreeView1_NodeClick(node->data(0, Qt::UserRole).toString());
    });
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &frmProperties::cmdOK_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmProperties::reject);
    connect(m_ui->chkDisplayRecomendedDevices, &QCheckBox::toggled, this,
            &frmProperties::chkDisplayRecomendedDevices_Click);
    connect(m_ui->lblModemDeviceDetails, &QPushButton::clicked, this,
            &frmProperties::lblModemDeviceDetails_Click);
    connect(m_ui->cmdCallerIDfeature, &QPushButton::clicked, this, &frmProperties::cmdCallerIDfeature_Click);
    connect(m_ui->cmdSay_DC, &QPushButton::clicked, this, &frmProperties::cmdSay_DC_Click);
    connect(m_ui->cmdStopSay_DC, &QPushButton::clicked, this, &frmProperties::cmdStopSay_DC_Click);
    connect(m_ui->cmdDisplayLog, &QPushButton::clicked, this, &frmProperties::cmdDisplayLog_Click);
    // A code's choice runs the handler as the user's does: the service manager's reports too.
    for (QRadioButton* option : {m_ui->ptnOn, m_ui->ptnOff, m_ui->ptnAuto})
        connect(option, &QRadioButton::toggled, this, [this](bool chosen) {
            // One change of option raises toggled twice, for the button switched off and the one
            // switched on; only the second counts.
            if (chosen)
                LineStateOption_Click();
        });
    // A check box emits no click signal for the right button, so eventFilter has to see the raw
    // mouse events.
    m_ui->ChkRunAsProc->installEventFilter(this);
    Form_Load();
}

frmProperties::~frmProperties() = default;

QAbstractButton* frmProperties::cmdOK() const {
    return m_ui->cmdOK;
}

QAbstractButton* frmProperties::cmdCancel() const {
    return m_ui->cmdCancel;
}

// Asked anew at each use, not kept, since the answer can change while this window lives. The
// result may be null, so callers must test it.
frmProc* frmProperties::Proc() const {
    return m_links.proc ? m_links.proc() : nullptr;
}

void frmProperties::Form_Load() {
    m_digits = new TypedKeyFilter(m_textBox, TypedKeyFilter::DigitsOnly, this);
    m_digits->Watch(m_ui->txtlNumOfItemsInLast);
    // The line service (and the web server) read the count as a 32-bit number.
    LimitNumber(m_ui->txtlNumOfItemsInLast, LargestWholeNumber, m_textBox);
    if (mdlTrans::bRTL)
        MirrorLayout();
    SetTexts();
    // The lists must have their entries before LoadProperties runs, because selecting a stored
    // text that is not listed does nothing.
    FillTimeLists();
    // Set once for the window's life; the Read methods change only Subkey below this root.
    m_settings.hkey = RegistryRoutines::HKEY_LOCAL_MACHINE;
    m_settings.KeyRoot = u"SOFTWARE\\Brivane\\"_s + mdlFunctions::sAppName;
    m_ui->TTSVoices->addItems(m_settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                                            m_settings.KeyRoot + u"\\TTS51"_s));
    // The tree comes first, as opening page "1" also marks its node as current.
    BuildPageTree();
    vbalTreeView1_NodeClick(u"1"_s);
    // The voice modems are found in the background, and come and go while the window is open.
    if (m_links.tapi)
        connect(m_links.tapi, &EzTapi::Tapi::DevicesChanged, this, &frmProperties::FillLineDevices);
    mdlFunctions::FillSoundDevices(EzWave::Wave(), m_ui->cmbSoundDev);
    m_ui->cmdCallerIDfeature->setEnabled(bool(m_links.callerId));
    // Last, when the texts, times, voices and sound devices it selects from are all listed.
    LoadProperties();
}

void frmProperties::SetTexts() {
    setWindowTitle(sTrans(108));
    // The buttons and the page tree are there on every page; each page's mnemonics differ from theirs.
    const QStringList shared = withMnemonics({sTrans(11), sTrans(12)});
    m_ui->cmdOK->setText(shared[0]);
    m_ui->cmdCancel->setText(shared[1]);
    // Puts the two shared button texts in front, so a page's mnemonics are worked out together
    // with theirs, then cuts them off again. Eight general texts go in as ten and come back as
    // eight, with general[0] belonging to the first text passed.
    const auto page = [&shared](const QStringList& texts) {
        return withMnemonics(shared + texts).mid(shared.size());
    };
    // The order here fixes the indexes used below, and the text numbers do not run in sequence:
    // 544 stands fifth, so it is general[4]. A text inserted in the middle shifts every later
    // index.
    const QStringList general =
        page({sTrans(543), sTrans(545), sTrans(547), sTrans(548), sTrans(544), sTrans(546),
              u"Open the 'Call Details' when double click on a call"_s, sTrans(550)});
    m_ui->lblGeberal->setText(sTrans(541));
    m_ui->chkListMessagesOnly->setText(general[0]);
    m_ui->chkViewDiaryDir->setText(general[1]);
    m_ui->chkMarkAsReadInPlay->setText(general[2]);
    m_ui->chkMoveNextMessageInPlay->setText(general[3]);
    m_ui->chkDelFromDiaryWhenDelLast->setText(general[4]);
    m_ui->ClearRecycleOnExit->setText(general[5]);
    m_ui->Check1->setText(general[6]);
    m_ui->lblNumOfItemsInLast->setText(general[7]);
    m_ui->chkQuickToolBar->setText(sTrans(542));

    const QStringList devices =
        page({sTrans(567), sTrans(562), u"Device properties"_s, sTrans(616), sTrans(564)});
    m_ui->lblDevices->setText(sTrans(561));
    m_ui->chkDisplayRecomendedDevices->setText(devices[0]);
    m_ui->lblModemDevice->setText(devices[1]);
    m_ui->lblModemDeviceDetails->setText(devices[2]);
    m_ui->cmdCallerIDfeature->setText(devices[3]);
    m_ui->lblSoundDevice->setText(devices[4]);

    const QStringList line = page({sTrans(575), sTrans(576), sTrans(574), sTrans(572), sTrans(573)});
    m_ui->lblAuto->setText(sTrans(571));
    m_ui->ptnOn->setText(line[0]);
    m_ui->ptnOff->setText(line[1]);
    m_ui->ptnAuto->setText(line[2]);
    m_ui->lblAutoOn->setText(line[3]);
    m_ui->lblAutoOff->setText(line[4]);

    const QStringList speech = page({sTrans(582), sTrans(583), sTrans(584), u"Say"_s, u"Stop"_s});
    m_ui->lblTTS->setText(sTrans(581));
    m_ui->lblVoice->setText(speech[0]);
    m_ui->lblTTSFaster->setText(speech[1]);
    m_ui->lblTTSTest->setText(speech[2]);
    m_ui->cmdSay_DC->setText(speech[3]);
    m_ui->cmdStopSay_DC->setText(speech[4]);
    m_ui->txtTTS->setPlainText(u"This is test of text to speech"_s);

    const QStringList log =
        page({sTrans(601), sTrans(602), sTrans(603), sTrans(604), sTrans(605), sTrans(610)});
    m_ui->Label1->setText(u"Vellumor journal options"_s);
    m_ui->chkLogSys->setText(log[0]);
    m_ui->chkLogCalls->setText(log[1]);
    m_ui->chkLogWWW->setText(log[2]);
    m_ui->chkWornBeforeDelete->setText(log[3]);
    m_ui->lblLogFor->setText(log[4]);
    m_ui->cmdDisplayLog->setText(log[5]);
    // Cleared first so that filling again would not double the entries.
    m_ui->cmbLogFor->clear();
    m_ui->cmbLogFor->addItems({sTrans(606), sTrans(607), sTrans(608), sTrans(609)});

    const QStringList advanced = page({sTrans(591), sTrans(592), sTrans(594), sTrans(593), sTrans(596)});
    m_ui->Label2->setText(u"Advanced Options"_s);
    m_ui->chkModemSoundControl->setText(advanced[0]);
    m_ui->chkReloadDev->setText(advanced[1]);
    m_ui->chkRunOnStart->setText(advanced[2]);
    m_ui->ChkRunAsProc->setText(advanced[3]);
    m_ui->chkDoEventsWhenGUI->setText(advanced[4]);

    m_ui->lblPleaseWait->setText(u"Please Wait ..."_s);
    m_ui->vbalTreeView1->setAccessibleName(sTrans(108));
    m_ui->sldrTTS->setAccessibleName(sTrans(583));
}

void frmProperties::MirrorLayout() {
    // The layouts mirror the pages; the labels keep to the right edge and the one fixed English check
    // box reads left to right.
    setLayoutDirection(Qt::RightToLeft);
    // AlignAbsolute is what holds the labels at the right: without it Qt swaps left and right in a
    // right-to-left layout. The vertical part of each alignment is kept.
    for (QLabel* label :
         {m_ui->lblGeberal, m_ui->lblNumOfItemsInLast, m_ui->lblDevices, m_ui->lblModemDevice,
          m_ui->lblSoundDevice, m_ui->lblVoice, m_ui->lblTTSFaster, m_ui->lblTTS, m_ui->lblTTSTest,
          m_ui->lblLogFor, m_ui->lblAuto, m_ui->lblAutoOn, m_ui->lblAutoOff})
        label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute |
                            (label->alignment() & Qt::AlignVertical_Mask));
    m_ui->Check1->setLayoutDirection(Qt::LeftToRight);
}

void frmProperties::BuildPageTree() {
    QTreeWidget* tree = m_ui->vbalTreeView1;
    tree->clear();
    for (int key = 1; key <= int(Pages.size()); ++key) {
        const Page& page = Pages[static_cast<size_t>(key - 1)];
        auto* node = new QTreeWidgetItem(tree, {sTrans(page.caption)});
        // Both tree signals read this key back and pass it to vbalTreeView1_NodeClick, which
        // expects exactly this plain decimal form.
        node->setData(0, Qt::UserRole, QString::number(key));
        node->setIcon(0, style()->standardIcon(page.icon));
    }
}

// Gives both lists 24 entries, one for each full hour, so a time between hours cannot be chosen.
void frmProperties::FillTimeLists() {
    for (QComboBox* list : {m_ui->txtTimeOn, m_ui->txtTimeOff}) {
        list->clear();
        for (int hour = 0; hour < 24; ++hour) {
            // A time keeps its own order inside right-to-left text ("4:00:00 PM", not "PM 4:00:00");
            // the entry's data is the time text as stored.
            const QString time = common::longTime(QTime(hour, 0));
            list->addItem(mdlTrans::bRTL ? leftToRightIsolated(time) : time, time);
        }
    }
}

void frmProperties::Open(const QString& sPage) {
    // The service manager and the web pages change stored values while the window is hidden.
    LoadProperties();
    // Must follow LoadProperties, which ends by clearing bModemStateClicked: opened on page "3" in
    // the other order, the window would lose the mark set here.
    vbalTreeView1_NodeClick(sPage);
    exec();
}

void frmProperties::vbalTreeView1_NodeClick(const QString& sKey) {
    bool ok = false;
    const int key = sKey.toInt(&ok);
    // The round trip through a number accepts only the plain form: "3" passes, while "03" also
    // converts to 3 but is refused. A refused key leaves the tree's current node as it was.
    if (!ok || key < 1 || key > int(Pages.size()) || sKey != QString::number(key)) {
        m_ui->Pages->setCurrentWidget(m_noPage);
        return;
    }
    m_ui->Pages->setCurrentIndex(key - 1);
    if (key == LineStatePage)
        bModemStateClicked = true;
    QTreeWidgetItem* node = m_ui->vbalTreeView1->topLevelItem(key - 1);
    // Keeps setCurrentItem from raising currentItemChanged and so calling back into this method;
    // the signals return when the method ends.
    const QSignalBlocker quiet(m_ui->vbalTreeView1);
    m_ui->vbalTreeView1->setCurrentItem(node);
}

// Puts the whole window back to the stored state, which is also how cancelled edits are undone.
void frmProperties::LoadProperties() {
    ReadDevices();
    ReadGeneral();
    m_settings.Subkey = u"Properties\\TabLog"_s;
    // Reads under whatever Subkey is set at the time of the call, so it is good only until
    // ReadLineState changes it.
    const auto value = [this](const QString& name) { return m_settings.GetRegistryValue(name).toString(); };
    // The widget's object name is also the name of its stored value; renaming a box in the form
    // would cut it off from its setting.
    for (QCheckBox* box : {m_ui->chkLogSys, m_ui->chkLogCalls, m_ui->chkLogWWW, m_ui->chkWornBeforeDelete})
        setCheck(box, value(box->objectName()));
    setStoredIndex(m_ui->cmbLogFor, value(u"cmbLogFor"_s));
    ReadLineState();
    ReadSpeech();
    // Overrides what ReadGeneral has just put in this box: the actual autostart state wins over
    // the stored value.
    m_ui->chkRunOnStart->setChecked(Autostart::IsSet());
    // Stays last, because ReadLineState may switch an option, whose handler sets the flag as if
    // the user had chosen it.
    bModemStateClicked = false;
}

void frmProperties::ReadDevices() {
    m_settings.Subkey = u"Properties\\TabDevices"_s;
    // Kept in a member because FillLineDevices needs it again whenever the device list changes.
    m_storedModemDevice = m_settings.GetRegistryValue(u"cmbModemDev"_s).toString();
    // Listed afresh, so that a device stored before and since replaced is not offered any more.
    m_ui->cmbModemDev->setCurrentIndex(-1);
    FillLineDevices();
    selectText(m_ui->cmbModemDev, m_storedModemDevice);
    // Taken from the box, not from the settings, so it names the device really shown. For the
    // sound device below the two can differ, as a stored name that is not listed selects nothing.
    sOriginalModemDeviceName = m_ui->cmbModemDev->currentText();
    setCheck(m_ui->chkDisplayRecomendedDevices,
             m_settings.GetRegistryValue(u"chkDisplayRecomendedDevices"_s).toString());
    selectText(m_ui->cmbSoundDev, m_settings.GetRegistryValue(u"cmbSoundDev"_s).toString());
    sOriginalSoundDeviceName = m_ui->cmbSoundDev->currentText();
}

// Runs both on a load and on each DevicesChanged while the window is open, so it tries to keep the
// current choice.
void frmProperties::FillLineDevices() {
    QComboBox* list = m_ui->cmbModemDev;
    const QString chosen = list->currentText();
    if (m_links.tapi)
        mdlFunctions::FillModemDevices(*m_links.tapi, list, m_ui->chkDisplayRecomendedDevices->isChecked());
    else
        list->clear();
    // A stored modem that is not found now stays on offer: with "A" stored and only "B" found, the
    // list holds both.
    if (!m_storedModemDevice.isEmpty() &&
        list->findText(m_storedModemDevice, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        list->addItem(m_storedModemDevice);
    // Steps in only when refilling left no entry current. A choice that has gone from the list is
    // not brought back.
    if (list->currentIndex() < 0)
        selectText(list, chosen);
}

void frmProperties::ReadGeneral() {
    m_settings.Subkey = u"Properties\\TabGeneral"_s;
    // As in LoadProperties, object names serve as value names. Some of these boxes stand on the
    // advanced page, yet their values are stored with the general ones.
    for (QCheckBox* box :
         {m_ui->ClearRecycleOnExit, m_ui->chkQuickToolBar, m_ui->chkListMessagesOnly,
          m_ui->chkDelFromDiaryWhenDelLast, m_ui->chkViewDiaryDir, m_ui->chkModemSoundControl,
          m_ui->chkReloadDev, m_ui->chkRunOnStart, m_ui->chkMarkAsReadInPlay, m_ui->chkMoveNextMessageInPlay,
          m_ui->chkDoEventsWhenGUI, m_ui->ChkRunAsProc})
        setCheck(box, m_settings.GetRegistryValue(box->objectName()).toString());
    m_ui->txtlNumOfItemsInLast->setText(m_settings.GetRegistryValue(u"txtlNumOfItemsInLast"_s).toString());
    // The exception to that naming: the value is not called after the box.
    setCheck(m_ui->Check1, m_settings.GetRegistryValue(u"bDblClickOnCallOpenCallDetails"_s).toString());
}

void frmProperties::ReadLineState() {
    m_settings.Subkey = u"Properties\\TabLineStat"_s;
    bool ok = false;
    const int state = m_settings.GetRegistryValue(u"cmbLineStat"_s).toString().toInt(&ok);
    // A missing, non-numeric or out-of-range value leaves the options as they are.
    if (ok && state >= 0 && state <= 2)
        ShowLineState(state);
    selectTime(m_ui->txtTimeOn, m_settings.GetRegistryValue(u"txtTimeOn"_s).toString());
    selectTime(m_ui->txtTimeOff, m_settings.GetRegistryValue(u"txtTimeOff"_s).toString());
}

void frmProperties::ReadSpeech() {
    m_settings.Subkey = u"Properties\\TabTTS"_s;
    setStoredIndex(m_ui->TTSVoices, m_settings.GetRegistryValue(u"TTSVoices"_s).toString());
    bool ok = false;
    const int rate = m_settings.GetRegistryValue(u"sldrTTS"_s).toString().toInt(&ok);
    // Without a readable number the rate falls to 0, the middle of the slider's -10 to 10.
    m_ui->sldrTTS->setValue(ok ? rate : 0);
}

// The array order is the state number: 0 on, 1 off, 2 automatic, the same mapping ChosenLineState
// reads back. Other numbers are ignored. Checking an option that is already on raises no signal,
// so the handler does not run then.
void frmProperties::ShowLineState(int nState) {
    const std::array<QRadioButton*, 3> options = {m_ui->ptnOn, m_ui->ptnOff, m_ui->ptnAuto};
    if (nState >= 0 && nState < int(options.size()))
        options[static_cast<size_t>(nState)]->setChecked(true);
}

int frmProperties::ChosenLineState() const {
    if (m_ui->ptnOn->isChecked())
        return 0;
    if (m_ui->ptnOff->isChecked())
        return 1;
    if (m_ui->ptnAuto->isChecked())
        return 2;
    // No option is chosen, as can be the case when no valid state was stored.
    return -1;
}

void frmProperties::LineStateOption_Click() {
    bModemStateClicked = true;
    EnableAutoTimes();
}

// The two times and their labels apply only to the automatic state.
void frmProperties::EnableAutoTimes() {
    const bool automatic = m_ui->ptnAuto->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->lblAutoOn), static_cast<QWidget*>(m_ui->txtTimeOn),
          static_cast<QWidget*>(m_ui->lblAutoOff), static_cast<QWidget*>(m_ui->txtTimeOff)})
        control->setEnabled(automatic);
}

void frmProperties::reject() {
    // OK's sequence runs with Cancel disabled: neither Escape nor the close box cuts it short.
    if (!m_ui->cmdCancel->isEnabled())
        return;
    // On exit the window just closes; rereading the settings would serve no later opening.
    if (mdlFunctions::bAppExiting) {
        QDialog::reject();
        return;
    }
    QDialog::reject();
    // The window object is kept, so without this the abandoned edits would remain in its controls.
    LoadProperties();
}

void frmProperties::closeEvent(QCloseEvent* event) {
    if (mdlFunctions::bAppExiting) {
        QDialog::closeEvent(event);
        return;
    }
    // Refuses the close itself and goes through reject, so the close box obeys the same Cancel
    // test and reload as Escape.
    event->ignore();
    reject();
}

bool frmProperties::eventFilter(QObject* watched, QEvent* event) {
    // Shift with a right click on the service box opens the service manager's window.
    if (watched == m_ui->ChkRunAsProc && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other modifier bits are masked out and do not matter, but Ctrl+Shift or Alt+Shift fails
        // the comparison below.
        const Qt::KeyboardModifiers keys =
            mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mouse->button() == Qt::RightButton && keys == Qt::ShiftModifier) {
            if (frmProc* proc = Proc())
                proc->exec();
            // The release is swallowed even when there is no service manager to show.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace gui
