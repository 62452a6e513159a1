#pragma once

#include <QColor>
#include <QSlider>

#include "Twips.h"

namespace gui {

// The program's own slider: a groove along the middle and a thumb that the user drags, or makes jump
// by pressing on the groove. It maps the thumb's place to a whole number between Min and Max. Places
// are counted in twips, 15 to a pixel, so the thumb moves in steps of one pixel.
//
// It is a QSlider, so the keyboard and the accessibility tools reach it; what they do raises the
// same events: a value the toolkit sets raises Changed when it changes, setSliderDown the MouseDown
// and MouseUp of the left button, and a keyboard step a LineMouseUp without a button, as a press on
// the groove does.
class cSlider final : public QSlider {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cSlider)

public:
    // The buttons and shift keys the mouse events pass.
    static constexpr int LeftButton = 1;
    static constexpr int RightButton = 2;
    static constexpr int MiddleButton = 4;
    static constexpr int ShiftMask = 1;
    static constexpr int CtrlMask = 2;
    static constexpr int AltMask = 4;

    explicit cSlider(QWidget* parent = nullptr);
    ~cSlider() override;

    int Min() const { return minimum(); }
    // Refused (false) above Max; a value below the new Min is raised to it. No event.
    bool setMin(int value);
    int Max() const { return maximum(); }
    // Refused (false) unless above Min; a value above the new Max is lowered to it. No event.
    bool setMax(int value);

    // The value, counted from the bottom when vertical.
    int Value() const;
    // Keeps the number within Min to Max, stores it, places the thumb and raises Changed, also when the
    // value stays as it was (the windows fill their value labels from it).
    void setValue(int value);

    // The thumb's length along the groove, in twips.
    int SliderWidth() const { return m_sliderWidth; }
    // Refused (false) unless shorter than the control along the groove.
    bool setSliderWidth(int twips);

    QColor SliderColor() const;
    void setSliderColor(const QColor& color);

    // 0 horizontal, 1 vertical (set through setOrientation).
    int Orientation() const { return orientation() == Qt::Vertical ? 1 : 0; }

    // The edge drawn around the control: 0 none; the raised (1, 4) and sunken (2, 8) bits of a 3-D edge.
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

    // The thumb's left edge (its top when vertical) in twips from the control's start.
    int ThumbPosition() const;

signals:
    // The value was set, or the thumb was dragged a step or made to jump.
    void Changed();
    // A button went down on the thumb, and up after that; X and Y in twips in the thumb.
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    // A button went down on the groove and the thumb jumped there (after its Changed); X and Y in twips
    // in the control.
    void LineMouseUp(int Button, int Shift, float X, float Y);

protected:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void PlaceThumb();
    bool Slide(double edge);
    double Extent() const;
    double Along(QPointF point) const;
    QRect ThumbRect() const;
    void SetStoredRange(int min, int max);

    int m_sliderWidth = 315;
    int m_borderStyle = 0;
    QColor m_color; // none: the system's button colour
    double m_thumb = 0;
    bool m_quiet = false;     // a value stored by the control itself: its own Changed follows
    bool m_ownPress = false;  // the slider-down state comes from the mouse on the thumb
    bool m_thumbHeld = false; // a press on the thumb is going on
};

} // namespace gui
