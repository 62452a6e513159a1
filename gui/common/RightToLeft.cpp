/*
 * Adapts a window to right-to-left reading where Qt's layout mirroring does not reach. Child
 * widgets move by their coordinates, text is wrapped in Unicode isolate marks, and an icon gets an
 * engine that flips what it draws. The two window functions work on what the window holds when
 * called, so sizes and captions must be set first.
 */
#include "RightToLeft.h"

#include <QCheckBox>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include "TextDirection.h"

namespace gui {

namespace {

class MirroredIconEngine final : public QIconEngine {
public:
    explicit MirroredIconEngine(QIcon icon) : m_icon(std::move(icon)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->save();
        // The origin goes to the right edge and x then runs leftwards: with rect.x() 10 and width
        // 16, icon x 0 lands at 26 and x 16 at 10.
        painter->translate(rect.x() + rect.width(), rect.y());
        painter->scale(-1, 1);
        m_icon.paint(painter, QRect(QPoint(), rect.size()), Qt::AlignCenter, mode, state);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QPixmap source = m_icon.pixmap(size, scale, mode, state);
        QPixmap mirrored = QPixmap::fromImage(source.toImage().mirrored(true, false));
        // The flipped copy keeps the source's ratio, so 32 pixels at ratio 2 still measure 16
        // units.
        mirrored.setDevicePixelRatio(source.devicePixelRatio());
        return mirrored;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_icon.availableSizes(mode, state);
    }
    bool isNull() override { return m_icon.isNull(); }
    QString key() const override { return QStringLiteral("mirrored"); }
    QIconEngine* clone() const override { return new MirroredIconEngine(m_icon); }

private:
    QIcon m_icon;
};

} // namespace

void mirrorChildren(QWidget& container) {
    const int width = container.width();
    for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // In a container 300 wide, a child at 20 with width 80 goes to 200, which leaves 20 on its
        // right.
        child->move(width - child->x() - child->width(), child->y());
        // A label keeps to the edge it now stands at, whatever script its text is in.
        auto* label = qobject_cast<QLabel*>(child);
        // Without AlignAbsolute, Qt would swap left and right in a right-to-left label and send
        // the text back to the left edge.
        if (label && (label->alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
            label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight |
                                Qt::AlignAbsolute);
    }
}

QString leftToRightIsolated(const QString& text) {
    constexpr char16_t LeftToRightIsolate = 0x2066;
    constexpr char16_t PopDirectionalIsolate = 0x2069;
    return QChar(LeftToRightIsolate) + text + QChar(PopDirectionalIsolate);
}

void isolateButtonCaptions(QWidget& window) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button))
            continue;
        // A button draws its caption in its own direction, where a label takes the direction of its text.
        const QString caption = button->text();
        // A caption that already starts with an isolate mark is not wrapped again. One without any
        // letters, such as "10", counts as left to right.
        if (caption.isEmpty() || caption.startsWith(u'\u2068') ||
            caption.isRightToLeft() == button->isRightToLeft())
            continue;
        button->setText(common::isolated(caption));
    }
}

QIcon mirroredIcon(const QIcon& icon) {
    // The new QIcon owns the engine.
    return icon.isNull() ? icon : QIcon(new MirroredIconEngine(icon));
}

} // namespace gui
