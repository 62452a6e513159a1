#include "cSlider.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace gui {

namespace {

int buttonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return cSlider::LeftButton;
    case Qt::RightButton:
        return cSlider::RightButton;
    case Qt::MiddleButton:
        return cSlider::MiddleButton;
    default:
        return 0;
    }
}

int shiftOf(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? cSlider::ShiftMask : 0) |
           (modifiers & Qt::ControlModifier ? cSlider::CtrlMask : 0) |
           (modifiers & Qt::AltModifier ? cSlider::AltMask : 0);
}

// A 3-D edge of the platform's kinds: an outer ring (bits 1 raised, 2 sunken) and an inner one (4, 8).
void drawEdge(QPainter& painter, QRect box, int style, const QPalette& palette) {
    const auto ring = [&](QRect r, bool raised) {
        painter.setPen(palette.color(raised ? QPalette::Light : QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette.color(raised ? QPalette::Dark : QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    if (style & 3)
        ring(box, style & 1);
    if (style & 12)
        ring(box.adjusted(1, 1, -1, -1), style & 4);
}

} // namespace

cSlider::cSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    m_quiet = true;
    setRange(0, 100);
    QAbstractSlider::setValue(50);
    m_quiet = false;
    // What the toolkit does to the slider reaches the windows as the mouse's events.
    connect(this, &QAbstractSlider::sliderPressed, this, [this] {
        if (!m_ownPress)
            emit MouseDown(LeftButton, 0, 0, 0);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (!m_ownPress)
            emit MouseUp(LeftButton, 0, 0, 0);
    });
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != SliderNoAction && action != SliderMove)
            emit LineMouseUp(0, shiftOf(QGuiApplication::keyboardModifiers()), 0, 0);
    });
}

cSlider::~cSlider() = default;

bool cSlider::setMin(int value) {
    if (value > Max())
        return false;
    SetStoredRange(value, Max());
    return true;
}

bool cSlider::setMax(int value) {
    if (value <= Min())
        return false;
    SetStoredRange(Min(), value);
    return true;
}

void cSlider::SetStoredRange(int min, int max) {
    m_quiet = true;
    setRange(min, max);
    m_quiet = false;
    PlaceThumb();
}

int cSlider::Value() const {
    return Orientation() == 0 ? value() : Max() + Min() - value();
}

void cSlider::setValue(int value) {
    m_quiet = true;
    QAbstractSlider::setValue(value);
    m_quiet = false;
    PlaceThumb();
    emit Changed();
}

bool cSlider::setSliderWidth(int twips) {
    if (twips <= 0 || twips >= Extent())
        return false;
    m_sliderWidth = twips;
    PlaceThumb();
    return true;
}

QColor cSlider::SliderColor() const {
    return m_color.isValid() ? m_color : palette().color(QPalette::Button);
}

void cSlider::setSliderColor(const QColor& color) {
    m_color = color;
    update();
}

void cSlider::setBorderStyle(int style) {
    m_borderStyle = style;
    update();
}

int cSlider::ThumbPosition() const {
    return int(std::lround(m_thumb));
}

double cSlider::Extent() const {
    return double(Orientation() == 0 ? width() : height()) * TwipsPerPixel;
}

// Twips along the groove from its start; a horizontal slider starts on the right in a right-to-left
// window.
double cSlider::Along(QPointF point) const {
    if (Orientation() != 0)
        return point.y() * TwipsPerPixel;
    return (isRightToLeft() ? width() - point.x() : point.x()) * TwipsPerPixel;
}

QRect cSlider::ThumbRect() const {
    const int start = int(std::lround(m_thumb / TwipsPerPixel));
    const int length = std::max(1, int(std::lround(double(m_sliderWidth) / TwipsPerPixel)));
    if (Orientation() != 0)
        return {0, start, std::max(1, width() - 1), length};
    const int left = isRightToLeft() ? width() - start - length : start;
    return {left, 0, length, std::max(1, height() - 1)};
}

void cSlider::PlaceThumb() {
    // With Min = Max there is no place to compute: the thumb stays where it is.
    if (Max() != Min()) {
        const double scale = (Extent() - m_sliderWidth) / (double(Max()) - Min());
        m_thumb = std::max(0.0, scale * (double(value()) - Min()));
    }
    update();
}

// Moves the thumb's edge to a place a drag or a press asks for, in whole pixels within the control,
// and takes the value there. False, with nothing changed, when the thumb has no room to move: the
// value would be a division by nothing.
bool cSlider::Slide(double edge) {
    const double room = Extent() - m_sliderWidth;
    if (Max() == Min() || room <= 0)
        return false;
    const double scale = room / (double(Max()) - Min());
    double place = std::trunc(std::rint(edge) / TwipsPerPixel) * TwipsPerPixel;
    if (place < 0)
        place = 0;
    else if (place > room)
        place = std::rint(room);
    m_quiet = true;
    QAbstractSlider::setValue(int(std::rint(place / scale + Min())));
    m_quiet = false;
    m_thumb = place;
    update();
    emit Changed();
    return true;
}

void cSlider::sliderChange(SliderChange change) {
    QSlider::sliderChange(change);
    if (change == SliderValueChange || change == SliderRangeChange || change == SliderOrientationChange)
        PlaceThumb();
    if (change == SliderValueChange && !m_quiet)
        emit Changed();
}

QSize cSlider::sizeHint() const {
    const QSize along(150, 9);
    return Orientation() == 0 ? along : along.transposed();
}

QSize cSlider::minimumSizeHint() const {
    const QSize along(m_sliderWidth / TwipsPerPixel + 2, 9);
    return Orientation() == 0 ? along : along.transposed();
}

void cSlider::resizeEvent(QResizeEvent* event) {
    QSlider::resizeEvent(event);
    PlaceThumb();
}

void cSlider::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const bool horizontal = Orientation() == 0;
    // The groove: a line of the selection colour with a light line on it, one pixel in from each end.
    const int middle = horizontal ? (height() - 1) / 2 : (width() - 1) / 2;
    const int end = (horizontal ? width() : height()) - 2;
    const QLine groove = horizontal ? QLine(1, middle, end, middle) : QLine(middle, 1, middle, end);
    painter.setPen(QPen(palette().color(group, QPalette::Highlight), 3));
    painter.drawLine(groove);
    painter.setPen(QPen(palette().color(group, QPalette::HighlightedText), 1));
    painter.drawLine(groove);

    const QRect thumb = ThumbRect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(group, QPalette::Dark));
    painter.setBrush(isEnabled() ? SliderColor() : palette().color(group, QPalette::Button));
    painter.drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = thumb.adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    if (m_borderStyle != 0)
        drawEdge(painter, rect(), m_borderStyle, palette());
}

void cSlider::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const int button = buttonOf(event->button());
    const int shift = shiftOf(event->modifiers());
    const QPointF point = event->position();
    const QRect thumb = ThumbRect();
    // While the thumb is held, every button goes to it, as the mouse stays captured there.
    if (m_thumbHeld || QRectF(thumb).contains(point)) {
        m_thumbHeld = true;
        const QPointF inThumb = (point - thumb.topLeft()) * TwipsPerPixel;
        emit MouseDown(button, shift, float(inThumb.x()), float(inThumb.y()));
        if (!isSliderDown()) {
            m_ownPress = true;
            setSliderDown(true);
            m_ownPress = false;
        }
        return;
    }
    // The thumb jumps to the press, centred on it, and does not follow further moves of this press.
    if (Slide(Along(point) - m_sliderWidth / 2.0))
        emit LineMouseUp(button, shift, float(point.x() * TwipsPerPixel), float(point.y() * TwipsPerPixel));
}

void cSlider::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // The thumb's middle follows the mouse while the left button alone holds it.
    if (m_thumbHeld && event->buttons() == Qt::LeftButton)
        Slide(Along(event->position()) - m_sliderWidth / 2.0);
}

void cSlider::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!m_thumbHeld)
        return;
    const QPointF inThumb = (event->position() - ThumbRect().topLeft()) * TwipsPerPixel;
    emit MouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), float(inThumb.x()),
                 float(inThumb.y()));
    if (event->buttons() != Qt::NoButton)
        return;
    m_thumbHeld = false;
    if (isSliderDown()) {
        m_ownPress = true;
        setSliderDown(false);
        m_ownPress = false;
    }
}

void cSlider::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls what holds the slider; it does not move the thumb.
    event->ignore();
}

} // namespace gui
