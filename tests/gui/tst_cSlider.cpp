/*
 * Checks the slider's geometry, value and events against examples worked out in twips, 15 to the
 * pixel. init() shows a fresh slider of fixed size before each test and data row; the tests then
 * send it mouse events through press(), move() and release() or write its properties. An EventLog
 * connected to the slider turns its signals into text, so one comparison covers which events came,
 * their order and their arguments. While Min is below Max the thumb stands at (value - Min) * k,
 * with k = (length - thumb) / (Max - Min), and mouse places turn into values through the same k.
 */
#include <QMouseEvent>
#include <QTest>

#include "cSlider.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The slider of the examples: 4335 twips (289 pixels) long, 135 twips high, thumb 315, range 0 to 100.
constexpr int Width = 289;
constexpr int Height = 9;

// The slider's events as text, in order: "Changed", "MouseDown 1 0 105 60", ...
class EventLog {
public:
    // The connected lambdas keep this log's address, so a log has to stay in place while the
    // slider raises events. Only what happens after its construction is recorded.
    explicit EventLog(cSlider& slider) {
        QObject::connect(&slider, &cSlider::Changed, [this] { events << u"Changed"_s; });
        // Builds one handler per signal; the name is captured by value because the handler
        // outlives this call.
        const auto mouse = [this](const QString& name) {
            return [this, name](int button, int shift, float x, float y) {
                // qRound takes halves away from zero, unlike the slider's own rounding to even: a
                // press at 1162.5 is logged as 1163.
                events << u"%1 %2 %3 %4 %5"_s.arg(name).arg(button).arg(shift).arg(qRound(x)).arg(qRound(y));
            };
        };
        QObject::connect(&slider, &cSlider::MouseDown, mouse(u"MouseDown"_s));
        QObject::connect(&slider, &cSlider::MouseUp, mouse(u"MouseUp"_s));
        QObject::connect(&slider, &cSlider::LineMouseUp, mouse(u"LineMouseUp"_s));
    }
    // Empties the log as it hands it over, so each comparison covers just the events since the
    // previous take().
    QStringList take() { return std::exchange(events, {}); }
    QStringList events;
};

// A mouse event at a place given in twips, so the examples' places need no rounding to pixels.
void mouse(QWidget& widget, QEvent::Type type, double xTwips, double yTwips, Qt::MouseButton button,
           Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The division stays in floating point: 2000 twips are 133.33 pixels, which a whole-pixel
    // QPoint could not carry.
    const QPointF at(xTwips / TwipsPerPixel, yTwips / TwipsPerPixel);
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, modifiers);
    // Delivered at once and without a hit test, so places outside the widget, such as -3000,
    // arrive too, and the result can be checked on return.
    QCoreApplication::sendEvent(&widget, &event);
}

void press(QWidget& widget, double x, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt counts the pressed button among those held during a press, so it is passed twice; a
    // release reports it as no longer held.
    mouse(widget, QEvent::MouseButtonPress, x, 60, button, button, modifiers);
}
void move(QWidget& widget, double x, Qt::MouseButtons held = Qt::LeftButton) {
    mouse(widget, QEvent::MouseMove, x, 60, Qt::NoButton, held);
}
void release(QWidget& widget, double x, Qt::MouseButton button = Qt::LeftButton) {
    mouse(widget, QEvent::MouseButtonRelease, x, 60, button, Qt::NoButton);
}

} // namespace

class tst_cSlider final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void defaults();
    void pressOnTheGroove_data();
    void pressOnTheGroove();
    void dragTheThumb_data();
    void dragTheThumb();
    void writes_data();
    void writes();
    void equalMinAndMaxIsHarmless();
    void toolkitRaisesTheSameEvents();

private:
    std::unique_ptr<cSlider> m_slider;
};

// Runs before each test function and each data row, so no range, value or layout direction carries
// over from the row before.
void tst_cSlider::init() {
    m_slider = std::make_unique<cSlider>();
    m_slider->setLayoutDirection(Qt::LeftToRight);
    m_slider->resize(Width, Height);
    m_slider->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_slider.get()));
    // A window system may give a top-level window another size, and all the expected places hold
    // for 289 by 9 pixels only.
    QCOMPARE(m_slider->size(), QSize(Width, Height));
}

void tst_cSlider::defaults() {
    QCOMPARE(m_slider->Min(), 0);
    QCOMPARE(m_slider->Max(), 100);
    QCOMPARE(m_slider->Value(), 50);
    QCOMPARE(m_slider->SliderWidth(), 315);
    QCOMPARE(m_slider->Orientation(), 0);
    QCOMPARE(m_slider->BorderStyle(), 0);
    QCOMPARE(m_slider->SliderColor(), m_slider->palette().color(QPalette::Button));
    // k = (4335 - 315) / 100 = 40.2: the value 50 sits at 2010.
    QCOMPARE(m_slider->ThumbPosition(), 2010);
    // So does 0 from -10 to 10: the middle.
    QVERIFY(m_slider->setMin(-10));
    // The lower Max pulls the value 50 down to 10, so the 0 is written after both ends are set.
    // Then k = 4020 / 20 = 201 and (0 + 10) * 201 = 2010.
    QVERIFY(m_slider->setMax(10));
    m_slider->setValue(0);
    QCOMPARE(m_slider->ThumbPosition(), 2010);
}

void tst_cSlider::pressOnTheGroove_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("events");

    // p = 2000 - 157.5 = 1842.5, rounded to the even 1842, snapped to 1830; 1830 / 40.2 = 45.52.
    QTest::newRow("the 4335-twip example") << 0 << 100 << 2000.0 << int(Qt::LeftButton) << false << 1830 << 46
                                           << QStringList{u"Changed"_s, u"LineMouseUp 1 0 2000 60"_s};
    // 100 - 157.5 is below zero, so the thumb stops at 0.
    QTest::newRow("near the start") << 0 << 100 << 100.0 << int(Qt::LeftButton) << false << 0 << 0
                                    << QStringList{u"Changed"_s, u"LineMouseUp 1 0 100 60"_s};
    // 4335 - 157.5 = 4177.5 is past the last place the thumb can take, 4335 - 315 = 4020.
    QTest::newRow("at the end") << 0 << 100 << 4335.0 << int(Qt::LeftButton) << false << 4020 << 100
                                << QStringList{u"Changed"_s, u"LineMouseUp 1 0 4335 60"_s};
    QTest::newRow("right button") << 0 << 100 << 2000.0 << int(Qt::RightButton) << false << 1830 << 46
                                  << QStringList{u"Changed"_s, u"LineMouseUp 2 0 2000 60"_s};
    // 1000 - 157.5 = 842.5 gives 842, snapped 840; k = 4020 / 20 = 201; 840 / 201 - 10 = -5.82.
    QTest::newRow("range -10 to 10") << -10 << 10 << 1000.0 << int(Qt::LeftButton) << false << 840 << -6
                                     << QStringList{u"Changed"_s, u"LineMouseUp 1 0 1000 60"_s};
    // Halves go to the even neighbour: 202 - 157.5 = 44.5 gives 44, snapped 30 (not 45); from 0 to 2,
    // k = 2010 and 1162.5 - 157.5 = 1005 gives the value 0.5, rounded to 0.
    QTest::newRow("a half place to even") << 0 << 100 << 202.0 << int(Qt::LeftButton) << false << 30 << 1
                                          << QStringList{u"Changed"_s, u"LineMouseUp 1 0 202 60"_s};
    // The place 1005 is a multiple of 15, so snapping leaves it alone and the value's own rounding
    // is what decides.
    QTest::newRow("a half value to even") << 0 << 2 << 1162.5 << int(Qt::LeftButton) << false << 1005 << 0
                                          << QStringList{u"Changed"_s, u"LineMouseUp 1 0 1163 60"_s};
    // Right to left the groove starts on the right: a press 2000 twips from the left is 2335 from its
    // start, 2177.5 gives 2178, snapped 2175; 2175 / 40.2 = 54.1.
    QTest::newRow("right to left") << 0 << 100 << 2000.0 << int(Qt::LeftButton) << true << 2175 << 54
                                   << QStringList{u"Changed"_s, u"LineMouseUp 1 0 2000 60"_s};
}

void tst_cSlider::pressOnTheGroove() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(double, x);
    QFETCH(int, button);
    QFETCH(bool, rightToLeft);
    // Min goes first, while Max is still 100: a Min above the current Max would be refused.
    QVERIFY(m_slider->setMin(min));
    QVERIFY(m_slider->setMax(max));
    // Keeps the press off the thumb and makes sure it has a change to cause: for a press at 2000
    // the thumb waits at 4020, for one at 4335 it waits at 0.
    m_slider->setValue(x < 2167 ? max : min); // the thumb at the other end
    if (rightToLeft)
        m_slider->setLayoutDirection(Qt::RightToLeft);
    // Connected after the setup, so the setValue() above leaves no Changed in the log.
    EventLog log(*m_slider);
    press(*m_slider, x, Qt::MouseButton(button));
    QTEST(m_slider->ThumbPosition(), "thumb");
    QTEST(m_slider->Value(), "value");
    QTEST(log.take(), "events");
    // The thumb does not follow the rest of that press, nor does its release raise anything.
    move(*m_slider, 300, Qt::MouseButton(button));
    release(*m_slider, 300, Qt::MouseButton(button));
    QTEST(m_slider->ThumbPosition(), "thumb");
    QCOMPARE(log.take(), QStringList());
    QVERIFY(!m_slider->isSliderDown());
}

void tst_cSlider::dragTheThumb_data() {
    QTest::addColumn<QList<double>>("moves");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("changes");

    // The thumb of the value 50 spans 2010 to 2325; it is taken at 2100, 90 twips into it.
    // 3000 - 157.5 = 2842.5 gives the even 2842, snapped 2835; 2835 / 40.2 = 70.52.
    QTest::newRow("one step") << QList<double>{3000} << int(Qt::LeftButton) << 2835 << 71 << 1;
    // Moves inside one pixel still raise Changed at each step.
    QTest::newRow("steps") << QList<double>{3000, 3005, 1000} << int(Qt::LeftButton) << 840 << 21 << 3;
    // The first move gives 840, the second is held at 0; each raises its own Changed.
    QTest::newRow("beyond the start") << QList<double>{1000, -3000} << int(Qt::LeftButton) << 0 << 0 << 2;
    QTest::newRow("beyond the end") << QList<double>{9000} << int(Qt::LeftButton) << 4020 << 100 << 1;
    QTest::newRow("right button does not drag")
        << QList<double>{3000} << int(Qt::RightButton) << 2010 << 50 << 0;
    // The thumb follows only while the left button is the sole one held; the press itself is still
    // announced by MouseDown.
    QTest::newRow("left with right held does not drag")
        << QList<double>{3000} << int(Qt::LeftButton | Qt::RightButton) << 2010 << 50 << 0;
}

void tst_cSlider::dragTheThumb() {
    QFETCH(QList<double>, moves);
    QFETCH(int, held);
    QFETCH(int, changes);
    const Qt::MouseButton button = held == Qt::RightButton ? Qt::RightButton : Qt::LeftButton;
    EventLog log(*m_slider);
    // The 90 twips between the thumb's start and the press show up in MouseDown only. A move
    // centres the thumb on the pointer: 3000 - 157.5, not 3000 - 90.
    press(*m_slider, 2100, button);
    QVERIFY(m_slider->isSliderDown());
    const QString down = u"MouseDown %1 0 90 60"_s.arg(button == Qt::LeftButton ? 1 : 2);
    QCOMPARE(log.take(), QStringList{down});
    for (const double x : moves)
        move(*m_slider, x, Qt::MouseButtons(held));
    QTEST(m_slider->ThumbPosition(), "thumb");
    QTEST(m_slider->Value(), "value");
    const QStringList events = log.take();
    QCOMPARE(events.size(), changes);
    // Together with the size check this proves that the moves raised Changed and nothing else.
    QCOMPARE(events.count(u"Changed"_s), changes);

    release(*m_slider, moves.last(), button);
    QCOMPARE(log.events.size(), 1);
    // The x is left out because it counts from wherever the row's moves have left the thumb.
    QVERIFY(log.events.first().startsWith(u"MouseUp %1 0 "_s.arg(button == Qt::LeftButton ? 1 : 2)));
    QVERIFY(!m_slider->isSliderDown());
}

void tst_cSlider::writes_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("changes");

    QTest::newRow("Value above Max") << u"Value"_s << 150 << true << 0 << 100 << 100 << 4020 << 1;
    QTest::newRow("Value below Min") << u"Value"_s << -5 << true << 0 << 100 << 0 << 0 << 1;
    // Writing the value raises Changed even when it stays the same.
    QTest::newRow("Value as it is") << u"Value"_s << 50 << true << 0 << 100 << 50 << 2010 << 1;
    QTest::newRow("Min above Max") << u"Min"_s << 120 << false << 0 << 100 << 50 << 2010 << 0;
    // The value 50 is lifted to the new start, 60, so the thumb goes to 0. A value moved by its
    // range raises no Changed.
    QTest::newRow("Min raises the value") << u"Min"_s << 60 << true << 60 << 100 << 60 << 0 << 0;
    // Min may equal Max, but then there is no scale to place the thumb by: it stays at 2010
    // although the value becomes 100.
    QTest::newRow("Min equal to Max") << u"Min"_s << 100 << true << 100 << 100 << 100 << 2010 << 0;
    // Unlike Min, Max is refused as soon as it equals the other end.
    QTest::newRow("Max at Min") << u"Max"_s << 0 << false << 0 << 100 << 50 << 2010 << 0;
    QTest::newRow("Max lowers the value") << u"Max"_s << 40 << true << 0 << 40 << 40 << 4020 << 0;
    // A thumb exactly as long as the control is refused already, since it would have no room to
    // move.
    QTest::newRow("SliderWidth longer than the control")
        << u"SliderWidth"_s << 4335 << false << 0 << 100 << 50 << 2010 << 0;
    // k = (4335 - 735) / 100 = 36.
    QTest::newRow("SliderWidth") << u"SliderWidth"_s << 735 << true << 0 << 100 << 50 << 1800 << 0;
}

void tst_cSlider::writes() {
    QFETCH(QString, property);
    QFETCH(int, written);
    EventLog log(*m_slider);
    bool taken = true;
    if (property == u"Value")
        m_slider->setValue(written);
    else if (property == u"Min")
        taken = m_slider->setMin(written);
    else if (property == u"Max")
        taken = m_slider->setMax(written);
    else
        taken = m_slider->setSliderWidth(written);
    QTEST(taken, "taken");
    QTEST(m_slider->Min(), "min");
    QTEST(m_slider->Max(), "max");
    QTEST(m_slider->Value(), "value");
    QTEST(m_slider->ThumbPosition(), "thumb");
    QTEST(int(log.events.size()), "changes");
}

void tst_cSlider::equalMinAndMaxIsHarmless() {
    // Max has to come first, because a Max equal to Min is refused. It lowers the value from 50 to
    // 40 and sends the thumb to 4020, where the equal Min leaves it.
    QVERIFY(m_slider->setMax(40));
    QVERIFY(m_slider->setMin(40));
    QCOMPARE(m_slider->ThumbPosition(), 4020);
    EventLog log(*m_slider);
    // A press on the groove and a drag of the thumb leave the value and the thumb, and raise no change.
    press(*m_slider, 100);
    release(*m_slider, 100);
    press(*m_slider, 4120);
    move(*m_slider, 3000);
    release(*m_slider, 3000);
    QCOMPARE(m_slider->Value(), 40);
    QCOMPARE(m_slider->ThumbPosition(), 4020);
    // The press on the groove raises nothing at all. The thumb is taken at 4120 - 4020 = 100 and,
    // as it has not moved, released at 3000 - 4020 = -1020.
    QCOMPARE(log.take(), (QStringList{u"MouseDown 1 0 100 60"_s, u"MouseUp 1 0 -1020 60"_s}));
    // Writing the value still counts as a change.
    m_slider->setValue(0);
    QCOMPARE(m_slider->Value(), 40);
    QCOMPARE(log.take(), QStringList{u"Changed"_s});
}

void tst_cSlider::toolkitRaisesTheSameEvents() {
    EventLog log(*m_slider);
    // Calls through the base class reach QSlider's own setValue(), which is not virtual, instead
    // of the one cSlider declares.
    QSlider& plain = *m_slider;
    // The toolkit's own value change, its slider-down state, a key and the wheel.
    plain.setValue(70);
    // 70 * 40.2 = 2814 is no multiple of 15: a place that comes from a value is not snapped, one
    // that comes from the mouse is.
    QCOMPARE(m_slider->ThumbPosition(), 2814);
    plain.setSliderDown(true);
    plain.setSliderDown(false);
    QCOMPARE(log.take(), (QStringList{u"Changed"_s, u"MouseDown 1 0 0 0"_s, u"MouseUp 1 0 0 0"_s}));
    QTest::keyClick(m_slider.get(), Qt::Key_Right);
    QCOMPARE(m_slider->Value(), 71);
    // A key step reports LineMouseUp before Changed, the reverse of a press on the groove, and has
    // no button or place to give.
    QCOMPARE(log.take(), (QStringList{u"LineMouseUp 0 0 0 0"_s, u"Changed"_s}));
    // One notch of the wheel over the control; the slider must neither move nor raise anything.
    QWheelEvent wheel(QPointF(100, 4), m_slider->mapToGlobal(QPointF(100, 4)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_slider.get(), &wheel);
    QCOMPARE(m_slider->Value(), 71);
    QCOMPARE(log.take(), QStringList());
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc has to be included
// below it.
QTEST_MAIN(tst_cSlider)
#include "tst_cSlider.moc"
