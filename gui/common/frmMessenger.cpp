/*
 * Places the call card above the screen, slides or jumps it into the corner and takes it away
 * again. Display starts the timers, and sStat tells the single animation handler which way to
 * move. The close button, the closing timer and a click on the card all go through UnDisplay,
 * which leads to Unload at once or after the slide. Unload closes the window, and that deletes it,
 * so a caller must not keep using its pointer afterwards. Positions are kept in twips in m_top and
 * become pixels only in PlaceAt.
 */
#include "frmMessenger.h"

#include <optional>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include "RegistryRoutines.h"
#include "RightToLeft.h"
#include "mdlTrans.h"
#include "ui_frmMessenger.h"

using namespace Qt::StringLiterals;

namespace gui {

using mdlTrans::sTrans;

namespace {

constexpr int StepTwips = 50;
const QColor TitleGrey(192, 192, 192);
// The strip's own colour, under its picture in the standard look.
const QColor StripBlue(0x2a, 0x55, 0x88);

// A colour stored the platform's way, a decimal number holding red, green and blue from the lowest
// byte up; nothing when the value is not such a number.
std::optional<QColor> storedColour(const RegistryRoutines& settings, const QString& name) {
    // A missing value is empty text and fails the conversion, so the caller keeps its standard
    // colour. Example: 33023 is 0x0080FF, which gives red 255, green 128 and blue 0.
    bool ok = false;
    const qlonglong value = settings.GetRegistryValue(name).toString().trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

// A window of the tool-tip kind stays above the others and is never activated, so the focus stays
// where the user types.
frmMessenger::frmMessenger(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      m_ui(std::make_unique<Ui::frmMessenger>()) {
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    lblTitle = m_ui->lblTitle;
    lblContact = m_ui->lblContact;
    lblCallerName = m_ui->lblCallerName;
    lblCallerNumber = m_ui->lblCallerNumber;
    imgContact = m_ui->imgContact;

    QFont cardFont = font();
    cardFont.setPointSizeF(8.25);
    setFont(cardFont);
    // At 15 twips to a pixel this is 2640 / 15 = 176 by 2805 / 15 = 187 pixels.
    setFixedSize(WidthTwips / TwipsPerPixel, HeightTwips / TwipsPerPixel);
    setAccessibleName(sTrans(281));
    m_ui->imgClose->setIcon(QIcon(u":/icons/card-close.svg"_s));
    m_ui->imgClose->setAccessibleName(sTrans(791));
    m_ui->imgClose->setToolTip(sTrans(791));
    imgContact->setAccessibleName(sTrans(792));
    m_ui->imgTop->setPixmap(QPixmap(u":/icons/card-title.svg"_s));
    m_ui->imgMain->setPixmap(QPixmap(u":/icons/card-background.svg"_s));
    m_ui->Shape1->setStyleSheet(u"#Shape1 { border: 1px dotted rgb(192, 192, 192); }"_s);
    setColour(lblTitle, QPalette::WindowText, TitleGrey);
    setColour(m_ui->Picture1, QPalette::Window, StripBlue);

    tmrAnimate.setInterval(1);
    tmrCloseAfter.setInterval(1000);
    connect(&tmrAnimate, &QTimer::timeout, this, &frmMessenger::tmrAnimate_Timer);
    connect(&tmrCloseAfter, &QTimer::timeout, this, &frmMessenger::tmrCloseAfter_Timer);
    connect(m_ui->imgClose, &QToolButton::clicked, this, &frmMessenger::UnDisplay);
    // Right to left, the close button stands at the strip's left end, the title beside it.
    if (mdlTrans::bRTL)
        mirrorChildren(*m_ui->Picture1);

    // Placed before show(), so the card does not flash up on the screen: -2850 twips is 190 pixels
    // up, which leaves the 187-pixel card's lower edge 3 pixels above the screen's top.
    PlaceAt(DesignTopTwips);
    show();
    ApplyLook();
}

frmMessenger::~frmMessenger() = default;

// The pictures would cover the user's colours, so the personal look hides them. Each colour is
// read on its own, and one that is missing or malformed leaves that part as it was. The title
// keeps its grey in both looks.
void frmMessenger::ApplyLook() {
    const RegistryRoutines settings(u"Events\\Advanced"_s);
    const bool personal = settings.GetRegistryValue(u"Style"_s).toString() == u"Personal";
    m_ui->imgTop->setVisible(!personal);
    m_ui->imgMain->setVisible(!personal);
    if (!personal)
        return;
    if (const std::optional<QColor> strip = storedColour(settings, u"picTitle"_s))
        setColour(m_ui->Picture1, QPalette::Window, *strip);
    if (const std::optional<QColor> background = storedColour(settings, u"picBG"_s))
        setColour(this, QPalette::Window, *background);
    if (const std::optional<QColor> text = storedColour(settings, u"picFont"_s))
        for (QLabel* label : {lblContact, lblCallerName, lblCallerNumber})
            setColour(label, QPalette::WindowText, *text);
}

void frmMessenger::Display() {
    // The sample message is the tooltip of a preview only.
    for (QWidget* part : {static_cast<QWidget*>(m_ui->imgMain), static_cast<QWidget*>(imgContact),
                          static_cast<QWidget*>(lblContact), static_cast<QWidget*>(lblCallerName),
                          static_cast<QWidget*>(lblCallerNumber), static_cast<QWidget*>(lblTitle),
                          static_cast<QWidget*>(m_ui->imgTop)})
        part->setToolTip(bTest ? sTrans(286) : QString());
    if (bTest) {
        // The samples replace whatever the caller wrote into these three labels.
        lblContact->setText(sTrans(404));
        lblCallerName->setText(sTrans(153));
        lblCallerNumber->setText(sTrans(154));
    } else {
        // Clears any picture set earlier, so SetContactPicture has to be called after Display to
        // have an effect.
        imgContact->clear();
    }
    // The closing time runs from here, not from the end of the slide.
    if (bClose)
        tmrCloseAfter.start();
    if (bAnimate) {
        sStat = u"ON"_s;
        PlaceAt(-HeightTwips);
        tmrAnimate.start();
    } else {
        PlaceAt(0);
    }
}

void frmMessenger::UnDisplay() {
    if (bAnimate) {
        sStat = u"OFF"_s;
        // The timer stopped when the slide in ended, so it is started again. A card still sliding
        // in turns round from where it stands, because the handler works from m_top.
        tmrAnimate.start();
    } else {
        Unload();
    }
}

bool frmMessenger::SetContactPicture(const QString& sPath) {
    // A file that is missing or is no readable image gives a null pixmap; testing it first keeps
    // the old picture in place.
    const QPixmap picture(sPath);
    if (picture.isNull())
        return false;
    imgContact->setPixmap(picture);
    return true;
}

void frmMessenger::PlaceAt(int topTwips) {
    // The exact twips are kept because the pixel position drops the remainder: -2755 / 15 gives
    // -183, and steps counted from that would drift.
    m_top = topTwips;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint corner = screen ? screen->geometry().topLeft() : QPoint();
    move(corner.x(), corner.y() + topTwips / TwipsPerPixel);
}

// One tick of the slide. With the default step of 50 the card goes from -2805 to -5 in 56 ticks,
// and the 57th puts it at exactly 0 and stops the timer. On the way out it passes -2805 at the
// 57th tick, and the next one unloads it. lAnimateFaster must be above -50, since a step of zero
// or less never reaches either end.
void frmMessenger::tmrAnimate_Timer() {
    const int step = lAnimateFaster + StepTwips;
    if (sStat == u"ON") {
        if (m_top >= 0)
            return;
        if (-m_top > step) {
            PlaceAt(m_top + step);
        } else {
            PlaceAt(0);
            tmrAnimate.stop();
        }
    } else if (sStat == u"OFF") {
        if (m_top > -HeightTwips) {
            PlaceAt(m_top - step);
        } else {
            PlaceAt(-HeightTwips);
            Unload();
        }
    }
}

// Counts lCloseAfter ticks and closes on the one after: with 3, the fourth tick, about four
// seconds after Display, calls UnDisplay; with 0 the first does. The timer runs on during the
// slide out, where a further UnDisplay only repeats the same state.
void frmMessenger::tmrCloseAfter_Timer() {
    if (m_ticks < lCloseAfter)
        ++m_ticks;
    else
        UnDisplay();
}

void frmMessenger::Unload() {
    // close() leaves the deletion to the event loop, so the timers are stopped first to keep a
    // late tick from reaching a closed card.
    tmrAnimate.stop();
    tmrCloseAfter.stop();
    close();
}

void frmMessenger::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that the release comes back to the card whichever part it began on.
    event->accept();
}

void frmMessenger::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The press keeps the mouse with the card, so a release outside also arrives here; it counts
    // as a cancelled click.
    if (!rect().contains(at))
        return;
    // The title strip and its title take no clicks; the close button handles its own.
    const QWidget* part = childAt(at);
    // childAt gives the innermost part, hence the ancestor test for whatever lies in the strip.
    // Null means the bare card, which does take the click.
    if (part && (part == m_ui->Picture1 || m_ui->Picture1->isAncestorOf(part)))
        return;
    // A right click only dismisses the card; any other button also asks for the call controller.
    const bool openController = event->button() != Qt::RightButton;
    // Even when this closes the card at once, the object lives until the event loop deletes it, so
    // the signal can still be sent after it.
    UnDisplay();
    if (openController)
        emit CallControlRequested();
}

} // namespace gui
