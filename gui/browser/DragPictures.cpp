/*
 * Paints the drag cursors in code on a small transparent pixmap. Both public functions go through
 * picture(), which lays down cards, then the arrow, then the sign when the drop is refused, so
 * later shapes cover earlier ones. The cursor's hot spot is set below the arrow's tip by the
 * distance the header gives in twips.
 */
#include "DragPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "Twips.h"

namespace gui::DragPictures {
namespace {

constexpr int Size = 32;
constexpr QPointF Tip(2, 2);
// Twips to pixels, rounded.
constexpr int TipAbove = (TipAboveHotSpotTwips + TwipsPerPixel / 2) / TwipsPerPixel;

// An arrow with its tip at Tip, the calls it carries below it, and for no drop a barred circle.
QCursor picture(bool taken) {
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // Two cards of calls, one behind the other.
    painter.setPen(QPen(Qt::black, 1));
    // The card behind comes first. The half-pixel coordinates let a pen one pixel wide fill whole
    // pixels instead of blurring over two.
    for (const QRectF& card : {QRectF(13.5, 14.5, 14, 10), QRectF(10.5, 17.5, 14, 10)}) {
        painter.setBrush(Qt::white);
        painter.drawRect(card);
        painter.drawLine(QPointF(card.left() + 3, card.top() + 4), QPointF(card.right() - 3, card.top() + 4));
        painter.drawLine(QPointF(card.left() + 3, card.top() + 7), QPointF(card.right() - 5, card.top() + 7));
    }

    QPainterPath arrow(Tip);
    arrow.lineTo(Tip + QPointF(0, 16));
    arrow.lineTo(Tip + QPointF(4, 12));
    arrow.lineTo(Tip + QPointF(7, 18));
    arrow.lineTo(Tip + QPointF(9, 17));
    arrow.lineTo(Tip + QPointF(6, 11));
    arrow.lineTo(Tip + QPointF(11, 11));
    arrow.closeSubpath();
    // The white outline keeps the black arrow visible on dark backgrounds and against the cards it
    // overlaps.
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::black);
    painter.drawPath(arrow);

    if (!taken) {
        // With half the pen's width added, the ring ends at 30.5 + 1.25 = 31.75, just inside the
        // 32 pixels.
        const QRectF sign(18.5, 2.5, 12, 12);
        painter.setPen(QPen(QColor(0xc0, 0x1c, 0x28), 2.5));
        painter.setBrush(Qt::white);
        painter.drawEllipse(sign);
        painter.drawLine(sign.topLeft() + QPointF(2.5, 2.5), sign.bottomRight() - QPointF(2.5, 2.5));
    }
    painter.end();
    // With 15 twips to a pixel, TipAbove is (160 + 7) / 15 = 11, which puts the hot spot at (2,
    // 13).
    return QCursor(pixmap, int(Tip.x()), int(Tip.y()) + TipAbove);
}

} // namespace

QCursor PicDrag() {
    return picture(true);
}

QCursor picDragNo() {
    return picture(false);
}

} // namespace gui::DragPictures
