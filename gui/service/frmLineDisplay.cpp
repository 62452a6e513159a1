/*
 * Shows who is calling and turns toolbar clicks into commands on the line service's command
 * channel. Form_Load, run by the constructor, places the window, fits the texts, builds the
 * toolbar and ends with RangButtons, which reads sCallStatus and bRecCall from frmProc. Nothing
 * here watches those two members, so RangButtons has to be called again after they change. Closing
 * the window stores its place through Form_Unload, emits Unloaded and then deletes the object, so
 * a plain pointer to it must not be kept beyond that.
 */
#include "frmLineDisplay.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QToolBar>

#include "ChannelProtocol.h"
#include "ProgramIcon.h"
#include "WholeNumber.h"
#include "frmProc.h"
#include "mdlTrans.h"
#include "ui_frmLineDisplay.h"
#include "Twips.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

// Right to left, the values start this far from the window's edge and the titles as far after them.
constexpr int MarginTwips = 120;

// The five button images: record, answer with the machine, drop the call, do nothing, hang up.
QIcon imgPlayer(int image) {
    // The index is not checked, so callers must pass 0 to 4. These are image positions, not button
    // numbers: the Stop button is number 5 but uses image 4.
    static const char16_t* const Names[] = {u"media-record-symbolic", u"audio-input-microphone-symbolic",
                                            u"call-stop-symbolic", u"action-unavailable-symbolic",
                                            u"media-playback-stop-symbolic"};
    return QIcon::fromTheme(QString::fromUtf16(Names[image]));
}

// A stored coordinate: a missing value counts as 0, one that is no number as nothing.
std::optional<int> storedPlace(const RegistryRoutines& settings, const QString& name) {
    // Three outcomes: no stored value gives 0, "300" gives 300, and "abc" gives nothing, which
    // tells Form_Load to keep the centred position.
    const QString text = settings.GetRegistryValue(name).toString();
    if (text.isEmpty())
        return 0;
    return common::wholeNumber(text);
}

} // namespace

frmLineDisplay::frmLineDisplay(frmProc& proc)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_ui(std::make_unique<Ui::frmLineDisplay>()), m_proc(proc), m_settings(u"CallController"_s) {
    m_ui->setupUi(this);
    setObjectName(u"frmLineDisplay"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont windowFont = font();
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);
    setFixedSize(6840 / TwipsPerPixel, 3270 / TwipsPerPixel);
    connect(m_ui->cToolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* button) { cToolbar1_ButtonClick(button->data().toInt()); });
    Form_Load();
}

frmLineDisplay::~frmLineDisplay() = default;

void frmLineDisplay::Form_Load() {
    // A place that is no number leaves the window centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), frameSize());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
    const std::optional<int> left = storedPlace(m_settings, u"Left"_s);
    const std::optional<int> top = storedPlace(m_settings, u"Top"_s);
    // Each axis is decided by itself: with "abc" for Left and a number for Top, the window keeps
    // its centred x and takes the stored y. Places are stored in twips, and Form_Unload multiplies
    // by the same factor that divides here.
    move(left ? *left / TwipsPerPixel : x(), top ? *top / TwipsPerPixel : y());
    setWindowIcon(programIcon());

    setWindowTitle(sTrans(671));
    m_ui->lblCallerName->setText(sTrans(677));
    m_ui->lblCallerNumber->setText(sTrans(678));
    m_ui->lblContact->setText(sTrans(679));
    m_ui->imgContactPic->setAccessibleName(sTrans(792));
    // Needs the titles' texts, set just above, to measure them, and must come before the mirroring
    // below, which places the columns by the widths it leaves.
    FitTitles();
    if (mdlTrans::bRTL) {
        setLayoutDirection(Qt::RightToLeft);
        for (QLabel* label : {m_ui->lblCallerName, m_ui->lblCallerNumber, m_ui->lblContact,
                              m_ui->lblCallerNameInf, m_ui->lblCallerNumberInf, m_ui->lblContactInf}) {
            label->setLayoutDirection(Qt::RightToLeft);
            // In a right-to-left label Qt swaps left and right alignment; AlignAbsolute stops
            // that, so the text really stands at the right edge.
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        }
        // The values stand on the left, their titles on their right.
        QWidget* details = m_ui->TabDetails;
        details->move(MarginTwips / TwipsPerPixel, details->y());
        // Uses the position just given to the values: with a margin of 8 pixels and values 200
        // wide, the titles start at 8 + 200 + 8 = 216.
        m_ui->tabTitle->move(details->x() + details->width() + MarginTwips / TwipsPerPixel,
                             m_ui->tabTitle->y());
    }

    QToolBar* toolbar = m_ui->cToolbar1;
    const auto addButton = [toolbar](int number, const QIcon& icon, const QString& caption) {
        QAction* button = toolbar->addAction(icon, caption);
        // This number ties the action to the Button enum: the click handler and the Button lookup
        // both read it, so the order in the toolbar does not matter to them.
        button->setData(number);
        // Reachable with the Tab key, as the window has no other control to take the keyboard.
        toolbar->widgetForAction(button)->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    addButton(RecordButton, imgPlayer(0), sTrans(672))->setCheckable(true);
    addButton(AnswerMachineButton, imgPlayer(1), sTrans(673));
    addButton(DropTheCallButton, imgPlayer(2), sTrans(674));
    addButton(DoNothingButton, imgPlayer(3), sTrans(675));
    toolbar->addSeparator()->setData(4);
    addButton(StopButton, imgPlayer(4), sTrans(676));
    toolbar->setAccessibleName(sTrans(671));

    m_panel = new QLabel(sTrans(801), m_ui->vbalStatusBar1);
    m_panel->setTextFormat(Qt::PlainText);
    m_panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_ui->vbalStatusBar1->addWidget(m_panel, 1);

    // Has to follow the last addButton, since RangButtons uses the result of Button for all five
    // numbers without a null check.
    RangButtons();
}

void frmLineDisplay::FitTitles() {
    const QList<QLabel*> titles = {m_ui->lblCallerName, m_ui->lblCallerNumber, m_ui->lblContact};
    int wanted = 0;
    for (const QLabel* title : titles)
        wanted = std::max(wanted, title->sizeHint().width());
    // Titles wider than their column in this font and language take room from the values.
    const int grow = wanted - m_ui->tabTitle->width();
    if (grow <= 0)
        return;
    m_ui->tabTitle->resize(wanted, m_ui->tabTitle->height());
    for (QLabel* title : titles)
        title->resize(wanted, title->height());
    QWidget* details = m_ui->TabDetails;
    // The right edge stays where it was. If the title column is 80 wide and the longest title
    // needs 95, the values move 15 to the right and become 15 narrower.
    details->setGeometry(details->x() + grow, details->y(), details->width() - grow, details->height());
    for (QLabel* value : {m_ui->lblCallerNameInf, m_ui->lblCallerNumberInf, m_ui->lblContactInf})
        value->resize(value->width() - grow, value->height());
}

QAction* frmLineDisplay::Button(int button) const {
    // Gives null for 4, which is the separator, and for unknown numbers. The calls in this class
    // pass enum constants, whose actions Form_Load has added.
    for (QAction* action : m_ui->cToolbar1->actions())
        if (!action->isSeparator() && action->data().toInt() == button)
            return action;
    return nullptr;
}

void frmLineDisplay::RangButtons() {
    const QString& state = m_proc.sCallStatus;
    const bool ringing = state == u"INCOME";
    const bool answered = state == u"ANSWERED";
    const bool idle = state == u"NOTHING";
    // While ringing, the first four buttons work and Stop does not; once answered, only Stop does;
    // with "NOTHING" all five are enabled. Any other state text disables them all.
    for (const int button : {RecordButton, AnswerMachineButton, DropTheCallButton, DoNothingButton})
        Button(button)->setEnabled(ringing || idle);
    Button(StopButton)->setEnabled(answered || idle);
    // Setting the check mark from code emits toggled but not triggered, so this sends no RecCall
    // command.
    Button(RecordButton)->setChecked(m_proc.bRecCall);
}

void frmLineDisplay::cToolbar1_ButtonClick(int button) {
    QString command;
    switch (button) {
    case RecordButton: {
        // A click has already toggled the checkable action when this runs, so isChecked gives the
        // state the user asks for, not the one before.
        const bool pressed = Button(RecordButton)->isChecked();
        command = ChannelProtocol::message(
            ChannelProtocol::RecCall,
            {(pressed ? ChannelProtocol::TrueText : ChannelProtocol::FalseText).toString()});
        break;
    }
    case AnswerMachineButton:
        command = ChannelProtocol::AnswerMachine.toString();
        break;
    case DropTheCallButton:
        command = ChannelProtocol::DropTheCall.toString();
        break;
    case DoNothingButton:
        command = ChannelProtocol::DoNothing.toString();
        break;
    case StopButton:
        command = ChannelProtocol::StopProc.toString();
        break;
    default:
        // A number without a command, such as the separator's 4, leaves before the channel is
        // touched.
        return;
    }
    if (!m_proc.udiOut.Connect(ChannelProtocol::CommandChannel)) {
        // The Record button shows the call's recording as it stands, which nothing changed.
        Button(RecordButton)->setChecked(m_proc.bRecCall);
        SetStatusText(sTrans(900));
        return;
    }
    m_proc.udiOut.Send(command);
    // Stored only past the connection check, so the next RangButtons shows the choice just sent
    // instead of setting the button back.
    if (button == RecordButton)
        m_proc.bRecCall = Button(RecordButton)->isChecked();
}

void frmLineDisplay::SetCaller(const QString& sName, const QString& sNumber, const QString& sContact) {
    m_ui->lblCallerNameInf->setText(sName);
    m_ui->lblCallerNumberInf->setText(sNumber);
    m_ui->lblContactInf->setText(sContact);
}

bool frmLineDisplay::SetContactPicture(const QString& sPath) {
    const QPixmap picture(sPath);
    // An empty path and a file in an unknown image format give a null pixmap too; the false result
    // is how the caller learns of it.
    if (picture.isNull())
        return false;
    m_ui->imgContactPic->setPixmap(picture);
    return true;
}

void frmLineDisplay::SetStatusText(const QString& text) {
    m_panel->setText(text);
}

QString frmLineDisplay::StatusText() const {
    return m_panel->text();
}

void frmLineDisplay::Form_Unload() {
    if (m_unloaded)
        return;
    // Set before the signal goes out, so a slot that closes the window again does not store the
    // place or emit Unloaded a second time. It also covers an owner that calls this itself and
    // closes the window afterwards.
    m_unloaded = true;
    m_settings.SetRegistryValue(u"Left"_s, QString::number(x() * TwipsPerPixel));
    m_settings.SetRegistryValue(u"Top"_s, QString::number(y() * TwipsPerPixel));
    emit Unloaded();
}

void frmLineDisplay::closeEvent(QCloseEvent* event) {
    // Runs while the window still has its position; the deletion set by WA_DeleteOnClose follows
    // only after the close is accepted.
    Form_Unload();
    QWidget::closeEvent(event);
}

} // namespace gui
