/*
 * Runs the dialling window: the keypad and the list of earlier numbers both fill one combo box,
 * from which the call buttons take the number. Each call first passes through PrepareCall, which
 * joins the command channel, rewrites the file of dialled numbers and reloads the list. The
 * button's handler then sends the command, sets the two call flags in mdlFunctions and reports a
 * failed save last. Timer1 is set up but not started here; its ticks raise the seconds counter
 * that PrepareCall puts back to zero.
 */
#include "frmDialer.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

#include "AppPaths.h"
#include "ChannelProtocol.h"
#include "CodePage.h"
#include "FileLock.h"
#include "Mnemonics.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmDialer.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;
namespace mf = mdlFunctions;

namespace {

QString DialCallsPath() {
    return common::programPath(u"\\Data\\DialCalls"_s);
}

// The dialled numbers, newest first, a missing file made empty; nothing when the file cannot be read.
std::optional<QStringList> ReadDialledNumbers() {
    QFile file(DialCallsPath());
    if (!file.exists()) {
        // Opening for writing creates the file. The answer is an empty list whether or not that
        // works, so a missing file counts as "no numbers yet" and not as a read error.
        file.open(QIODevice::WriteOnly);
        return QStringList();
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList numbers;
    for (QByteArray line : file.readAll().split('\n')) {
        // The file is written with CR LF but split at LF, so "12\r\n34\r\n" gives "12\r", "34\r"
        // and an empty piece. The CR is cut here and the empty piece is skipped below.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            numbers << common::fromAnsi(line);
    }
    return numbers;
}

} // namespace

frmDialer::frmDialer(frmProc& proc, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::frmDialer>()), m_proc(proc) {
    m_ui->setupUi(this);
    setObjectName(u"frmDialer"_s);
    // Must be set before Form_Load runs, which fills and focuses the combo box through this
    // pointer.
    cmbCallNumber = m_ui->cmbCallNumber;
    QFont windowFont = font();
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);
    setFixedSize(2910 / TwipsPerPixel, 4305 / TwipsPerPixel);
    setWindowIcon(QIcon::fromTheme(u"input-dialpad-symbolic"_s));
    // Modal over the main window; the call controller and the call card stay usable during a call.
    setWindowModality(Qt::WindowModal);

    const std::pair<QPushButton*, QChar> keypad[] = {
        {m_ui->cmd1, u'1'}, {m_ui->cmd2, u'2'}, {m_ui->cmd3, u'3'},        {m_ui->cmd4, u'4'},
        {m_ui->cmd5, u'5'}, {m_ui->cmd6, u'6'}, {m_ui->cmd7, u'7'},        {m_ui->cmd8, u'8'},
        {m_ui->cmd9, u'9'}, {m_ui->cmd0, u'0'}, {m_ui->cmdAsterisk, u'*'}, {m_ui->cmdLadder, u'#'},
    };
    for (const auto& [button, key] : keypad) {
        button->setText(key);
        // The key goes to the end of the text wherever the cursor stands: "12" and a click on 3
        // give "123".
        connect(button, &QPushButton::clicked, this,
                [this, key] { cmbCallNumber->setEditText(cmbCallNumber->currentText() + key); });
    }
    connect(m_ui->cndSend, &QPushButton::clicked, this, &frmDialer::cndSend_Click);
    connect(m_ui->cmdRecCall, &QPushButton::clicked, this, &frmDialer::cmdRecCall_Click);
    connect(m_ui->cmdEnd, &QPushButton::clicked, this, &frmDialer::cmdEnd_Click);
    m_ui->Picture1->installEventFilter(this);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &frmDialer::Timer1_Timer);
    Form_Load();
}

frmDialer::~frmDialer() = default;

void frmDialer::Form_Load() {
    if (mdlTrans::bRTL)
        setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(sTrans(363));
    const QStringList texts = withMnemonics({sTrans(364), sTrans(365), sTrans(369), sTrans(915)});
    m_ui->cndSend->setText(texts[0]);
    m_ui->cmdRecCall->setText(texts[1]);
    m_ui->cmdEnd->setText(texts[2]);
    m_ui->lblCallNumber->setText(texts[3]);
    m_ui->Picture1->setAccessibleName(sTrans(365));
    m_ui->Picture1->setToolTip(sTrans(365));
    FillCombInLastCalls(*cmbCallNumber);

    // SetStatusText and StatusText use this label without a check, so it has to exist before the
    // constructor ends. The status bar is its parent and deletes it.
    m_panel = new QLabel(sTrans(801), m_ui->vbalStatusBar1);
    m_panel->setTextFormat(Qt::PlainText);
    m_panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_ui->vbalStatusBar1->addWidget(m_panel, 1);
    cmbCallNumber->setFocus();
}

void frmDialer::FillCombInLastCalls(QComboBox& combo) {
    // Clearing comes before the read, so a file that cannot be read leaves an empty list rather
    // than an outdated one.
    combo.clear();
    const std::optional<QStringList> numbers = ReadDialledNumbers();
    if (!numbers)
        return;
    combo.addItems(*numbers);
    if (combo.count() > 0)
        combo.setCurrentIndex(0);
}

bool frmDialer::RangeComboLastCalls(const QComboBox& combo) {
    const QString dialled = combo.currentText();
    const std::optional<QStringList> old = ReadDialledNumbers();
    // An unreadable file is left alone: writing now would replace the whole list with the one
    // number just dialled.
    if (!old)
        return false;
    // A file edited by hand may hold a number twice: each stays once, where it first stood.
    QStringList numbers{dialled};
    // The dialled number already stands first, so its older entry is dropped by the same test.
    // With 7, 5, 7, 9 in the file, dialling 5 gives 5, 7, 9.
    for (const QString& number : *old) {
        if (!numbers.contains(number))
            numbers << number;
    }
    QByteArray bytes;
    // The cut comes after the duplicates are gone. Thirty stored numbers and a new one make 31,
    // and the last, the oldest, falls out; redialling a stored number loses none.
    for (const QString& number : numbers.mid(0, MaxDialledNumbers))
        bytes += common::toAnsi(number) + "\r\n";
    return common::atomicRewrite(DialCallsPath(), bytes);
}

void frmDialer::CallReady() {
    mf::ShowMessage(sTrans(370), false);
}

void frmDialer::SetStatusText(const QString& text) {
    m_panel->setText(text);
}

QString frmDialer::StatusText() const {
    return m_panel->text();
}

void frmDialer::SetCallButtons(bool bEnabled) {
    m_ui->cndSend->setEnabled(bEnabled);
    m_ui->cmdRecCall->setEnabled(bEnabled);
}

std::optional<QString> frmDialer::PrepareCall() {
    // Copied before the list is touched, because FillCombInLastCalls clears the combo box and its
    // text with it.
    const QString number = cmbCallNumber->currentText();
    if (number.isEmpty())
        return std::nullopt;
    // The channel is joined before anything is saved, so a number that cannot be dialled neither
    // enters the list nor resets the seconds.
    if (!m_proc.udiOut.Connect(ChannelProtocol::CommandChannel)) {
        SetStatusText(sTrans(900));
        return std::nullopt;
    }
    // The order matters: the save reads the combo box's text, and the reload then selects the
    // first entry, which after a successful save is the number being dialled.
    m_numbersSaved = RangeComboLastCalls(*cmbCallNumber);
    FillCombInLastCalls(*cmbCallNumber);
    // The list as it stood is shown again when the number did not get into it; the number is dialled.
    if (!m_numbersSaved)
        cmbCallNumber->setEditText(number);
    mf::lCallOutSeconds = 0;
    return number;
}

void frmDialer::ReportUnsavedNumbers() {
    if (!m_numbersSaved)
        mf::ShowMessage(mf::FillPlaceholder(sTrans(901), QFileInfo(DialCallsPath()).absoluteFilePath()),
                        false);
}

void frmDialer::cndSend_Click() {
    const std::optional<QString> number = PrepareCall();
    if (!number)
        return;
    m_proc.udiOut.Send(ChannelProtocol::message(ChannelProtocol::CallOut, {*number}));
    mf::bCallOutRecord = false;
    mf::bCallOutStandard = true;
    // Reported only after the command is sent and the flags are set, so the message does not hold
    // up the call.
    ReportUnsavedNumbers();
}

void frmDialer::cmdRecCall_Click() {
    const std::optional<QString> number = PrepareCall();
    if (!number)
        return;
    if (m_proc.udiOut.Connect(ChannelProtocol::CommandChannel))
        m_proc.udiOut.Send(ChannelProtocol::message(ChannelProtocol::CallOutRec, {*number}));
    // The two flags are set as a pair and stay opposite: a recorded call clears the standard flag,
    // and cndSend_Click does the reverse.
    mf::bCallOutStandard = false;
    mf::bCallOutRecord = true;
    ReportUnsavedNumbers();
}

void frmDialer::cmdEnd_Click() {
    // The end-of-call report resets the dialer, not the hang-up.
    if (m_proc.udiOut.Connect(ChannelProtocol::CommandChannel))
        m_proc.udiOut.Send(ChannelProtocol::DropCall.toString());
    else
        SetStatusText(sTrans(900));
}

void frmDialer::Timer1_Timer() {
    // Counting comes before showing, so the first tick after a reset displays one second, not
    // zero.
    ++mf::lCallOutSeconds;
    SetStatusText(sTrans(368) + u' ' + mf::FormatDuration(mf::lCallOutSeconds));
}

bool frmDialer::eventFilter(QObject* watched, QEvent* event) {
    // The green marker on the standard call's button places a recorded call. Taking the press keeps
    // the release for the marker.
    if (watched == m_ui->Picture1 &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            cmdRecCall_Click();
        // Presses and releases of every mouse button end here, but only the left button's release
        // dials. Other events on the marker, such as the one for its tool tip, go on to the base
        // class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace gui
