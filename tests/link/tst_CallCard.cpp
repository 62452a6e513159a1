/*
 * Puts real call cards on the primary screen and checks where they stand, how they slide, when
 * they close and how they look. Qt Test runs init, the test and cleanup afresh for each data row,
 * so a row starts with its own program folder and English texts. Settings and reading order are
 * set before card() makes a card, while the card's own fields are set between card() and
 * Display(). A card that closes also deletes itself, so tests that wait for closing hold a
 * QPointer and take its turning null as the sign.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ProgramFolder.h"
#include "frmMessenger.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString Advanced = u"Events\\Advanced"_s;
constexpr int CardHeightPx = frmMessenger::HeightTwips / TwipsPerPixel;

// The tops the card was moved to, in pixels from the screen's top.
class MoveLog final : public QObject {
public:
    // Tops are measured from the screen's own top, so the expected numbers hold when the primary
    // screen does not start at 0. Installed once the card exists, the filter misses the placement
    // done while the card is loaded.
    explicit MoveLog(QWidget* card) : m_top(QGuiApplication::primaryScreen()->geometry().top()) {
        card->installEventFilter(this);
    }
    QList<int> tops;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move)
            tops << static_cast<QWidget*>(watched)->y() - m_top;
        // False lets the event go on to the card; the log only watches.
        return false;
    }

private:
    int m_top;
};

} // namespace

// The call card on its own: placement, sliding, closing by itself, clicks, look and preview.
class tst_CallCard final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shownInTheCornerAtOnce();
    void slides_data();
    void slides();
    void closesByItself_data();
    void closesByItself();
    void staysWithoutClosing();
    void clicks_data();
    void clicks();
    void look_data();
    void look();
    void preview();
    void neverTakesTheFocus();
    void closeButtonEndByReadingOrder_data();
    void closeButtonEndByReadingOrder();

private:
    // Kept out of the slots, since Qt Test would run a private slot as a test.
    frmMessenger* card();

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    // A card that has closed is already deleted and reads as null here, which makes the delete in
    // cleanup harmless for it.
    QList<QPointer<frmMessenger>> m_cards;
};

void tst_CallCard::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
}

// The reading order is a global, and a failed check leaves its test at once, so it is put back
// here rather than at the end of the test that changes it. Cards go before the program folder they
// were made on.
void tst_CallCard::cleanup() {
    mdlTrans::bRTL = false;
    for (const QPointer<frmMessenger>& made : m_cards)
        delete made;
    m_cards.clear();
    m_folder.reset();
}

frmMessenger* tst_CallCard::card() {
    auto* made = new frmMessenger;
    m_cards << made;
    return made;
}

void tst_CallCard::shownInTheCornerAtOnce() {
    frmMessenger* shown = card();
    const QPoint corner = QGuiApplication::primaryScreen()->geometry().topLeft();
    // Loaded above the screen, out of sight.
    QCOMPARE(shown->pos(), corner + QPoint(0, frmMessenger::DesignTopTwips / TwipsPerPixel));
    QVERIFY(shown->isVisible());
    // Without bAnimate the card is in place when Display() returns, so the position is compared
    // with no waiting.
    shown->Display();
    QCOMPARE(shown->pos(), corner);
    QCOMPARE(shown->size(), QSize(176, 187));
    const Qt::WindowFlags flags = shown->windowFlags();
    QVERIFY(
        flags.testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
    // A caller's name comes from outside; as plain text, a name such as "<b>Ann</b>" shows its
    // tags instead of being formatted by them.
    for (const QLabel* label :
         {shown->lblTitle, shown->lblContact, shown->lblCallerName, shown->lblCallerNumber})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(shown->accessibleName(), u"Call card"_s);
    QCOMPARE(shown->findChild<QToolButton*>(u"imgClose"_s)->accessibleName(), u"Close"_s);
}

// The value is added to a basic step of 50 twips: 37 gives 87. With 5000 a single step is longer
// than the whole way, which tests the stop at the edge.
void tst_CallCard::slides_data() {
    QTest::addColumn<int>("faster");
    QTest::newRow("50 twips a step") << 0;
    QTest::newRow("87 twips a step") << 37;
    QTest::newRow("one step") << 5000;
}

void tst_CallCard::slides() {
    QFETCH(int, faster);
    QPointer<frmMessenger> shown = card();
    MoveLog moves(shown);
    shown->bAnimate = true;
    shown->lAnimateFaster = faster;
    shown->Display();
    QCOMPARE(shown->sStat, u"ON"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown->TopTwips(), 0, 10000);
    // From above the screen down into place, never past it.
    QCOMPARE(moves.tops.first(), -CardHeightPx);
    QCOMPARE(moves.tops.last(), 0);
    QVERIFY(std::is_sorted(moves.tops.begin(), moves.tops.end()));

    // Cleared so that first and last speak of the way out alone.
    moves.tops.clear();
    shown->UnDisplay();
    QCOMPARE(shown->sStat, u"OFF"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!shown, 10000);
    // Up and out; a last step past the card's height is set back to exactly its height.
    QCOMPARE(moves.tops.last(), -CardHeightPx);
    // Read backwards, the tops of an upward slide must rise. The newest entry is skipped because
    // it is the set-back: with a card 187 pixels high, tops ending -185, -188, -187 read backwards
    // as -187, -188, -185, which is sorted only from -188 on.
    QVERIFY(std::is_sorted(moves.tops.rbegin() + 1, moves.tops.rend()));
    QVERIFY(moves.tops.at(moves.tops.size() - 2) <= -CardHeightPx);
}

void tst_CallCard::closesByItself_data() {
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("animate");
    QTest::newRow("at the first tick") << 0 << false;
    QTest::newRow("after two ticks") << 2 << false;
    QTest::newRow("sliding out") << 1 << true;
}

void tst_CallCard::closesByItself() {
    QFETCH(int, after);
    QFETCH(bool, animate);
    QPointer<frmMessenger> shown = card();
    shown->bClose = true;
    shown->lCloseAfter = after;
    shown->bAnimate = animate;
    // Started before Display(), so the measured time cannot be shorter than the time the card was
    // shown.
    QElapsedTimer shownFor;
    shownFor.start();
    shown->Display();
    QTRY_VERIFY_WITH_TIMEOUT(!shown, 20000);
    // It starts closing at tick after + 1, one second apart each.
    QVERIFY2(shownFor.elapsed() >= (after + 1) * 950, qPrintable(QString::number(shownFor.elapsed())));
}

void tst_CallCard::staysWithoutClosing() {
    QPointer<frmMessenger> staying = card();
    staying->Display();
    // A card that closes at its first tick shows when that tick has come and gone.
    QPointer<frmMessenger> closing = card();
    closing->bClose = true;
    closing->Display();
    QTRY_VERIFY_WITH_TIMEOUT(!closing, 10000);
    QVERIFY(staying);
    QVERIFY(staying->isVisible());
}

// "closed" and "controller" are separate because a right click on the name dismisses the card
// without asking for the call controller, as the close button does. Title and strip ignore the
// click.
void tst_CallCard::clicks_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("controller");
    QTest::newRow("name, left") << u"lblCallerName"_s << Qt::LeftButton << true << true;
    QTest::newRow("name, right") << u"lblCallerName"_s << Qt::RightButton << true << false;
    QTest::newRow("picture, middle") << u"imgContact"_s << Qt::MiddleButton << true << true;
    QTest::newRow("background, left") << u"frmMessenger"_s << Qt::LeftButton << true << true;
    QTest::newRow("title, left") << u"lblTitle"_s << Qt::LeftButton << false << false;
    QTest::newRow("strip, right") << u"Picture1"_s << Qt::RightButton << false << false;
    QTest::newRow("close button") << u"imgClose"_s << Qt::LeftButton << true << false;
}

void tst_CallCard::clicks() {
    QFETCH(QString, part);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, closed);
    QFETCH(bool, controller);
    QPointer<frmMessenger> shown = card();
    shown->lblCallerName->setText(u"Ann"_s);
    shown->Display();
    // The spy keeps its count after the card is deleted, so it can still be read once the card has
    // closed.
    QSignalSpy opened(shown.data(), &frmMessenger::CallControlRequested);
    // findChild looks only among descendants, so the card itself has to be matched by its own
    // object name.
    QWidget* target = part == shown->objectName() ? shown.data() : shown->findChild<QWidget*>(part);
    QVERIFY(target);
    // The background is clicked where no part covers it.
    const QPoint at = target == shown ? QPoint(4, 180) : QPoint(2, 2);
    QTest::mouseClick(target, button, {}, at);
    if (closed)
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 5000);
    else
        QVERIFY(shown && shown->isVisible());
    QCOMPARE(opened.size(), controller ? 1 : 0);
}

// Colours are decimal numbers with red in the lowest byte: 255 is red, 65280 (0xFF00) green and
// 16711680 (0xFF0000) blue. An invalid QColor in the strip column stands for the design colour.
void tst_CallCard::look_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<QColor>("stripColour");
    QTest::addColumn<QColor>("textColour");
    QTest::newRow("personal") << u"Personal"_s << u"255"_s << true << QColor(255, 0, 0) << QColor(0, 0, 255);
    QTest::newRow("personal, unreadable colour")
        << u"Personal"_s << u"red"_s << true << QColor() << QColor(0, 0, 255);
    // The style is compared with its letter case, so "personal" gives the default look.
    QTest::newRow("letter case differs") << u"personal"_s << u"255"_s << false << QColor() << QColor();
    QTest::newRow("default") << u"Default"_s << u"255"_s << false << QColor() << QColor();
}

void tst_CallCard::look() {
    QFETCH(QString, style);
    QFETCH(QString, strip);
    QFETCH(bool, personal);
    QFETCH(QColor, stripColour);
    QFETCH(QColor, textColour);
    QVERIFY(m_folder->setting(Advanced, u"Style"_s, style));
    QVERIFY(m_folder->setting(Advanced, u"picTitle"_s, strip));
    QVERIFY(m_folder->setting(Advanced, u"picBG"_s, u"65280"_s));
    QVERIFY(m_folder->setting(Advanced, u"picFont"_s, u"16711680"_s));
    const QColor designStrip(0x2a, 0x55, 0x88);
    // Made only after the settings are written, and checked without Display(): the look is settled
    // when the card is loaded.
    frmMessenger* shown = card();
    QCOMPARE(shown->findChild<QLabel*>(u"imgTop"_s)->isVisible(), !personal);
    QCOMPARE(shown->findChild<QLabel*>(u"imgMain"_s)->isVisible(), !personal);
    const QColor stripNow = shown->findChild<QWidget*>(u"Picture1"_s)->palette().color(QPalette::Window);
    QCOMPARE(stripNow, stripColour.isValid() ? stripColour : designStrip);
    if (personal) {
        QCOMPARE(shown->palette().color(QPalette::Window), QColor(0, 255, 0));
        QCOMPARE(shown->lblCallerName->palette().color(QPalette::WindowText), textColour);
    }
    // The title keeps its light grey in either look.
    QCOMPARE(shown->lblTitle->palette().color(QPalette::WindowText), QColor(192, 192, 192));
}

// The same picture is given to both cards: the sample keeps it and fills in sample texts, while
// Display() on an ordinary card clears it.
void tst_CallCard::preview() {
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    frmMessenger* sample = card();
    sample->imgContact->setPixmap(picture);
    sample->bTest = true;
    sample->Display();
    QCOMPARE(sample->lblContact->text(), u"Contact"_s);
    QCOMPARE(sample->lblCallerName->text(), u"Caller Name"_s);
    QCOMPARE(sample->lblCallerNumber->text(), u"Caller Number"_s);
    QCOMPARE(sample->lblTitle->toolTip(), u"This is how a call will be shown."_s);
    QVERIFY(!sample->imgContact->pixmap().isNull());

    frmMessenger* call = card();
    call->imgContact->setPixmap(picture);
    call->Display();
    QVERIFY(call->imgContact->pixmap().isNull());
    QVERIFY(call->lblTitle->toolTip().isEmpty());
}

void tst_CallCard::neverTakesTheFocus() {
    QLineEdit typing;
    typing.show();
    typing.activateWindow();
    // The field must really have the focus first, or the later checks would prove nothing about
    // the card.
    QVERIFY(QTest::qWaitForWindowActive(&typing));
    typing.setFocus();
    QCOMPARE(QApplication::focusWidget(), &typing);
    frmMessenger* shown = card();
    // Sliding in moves the card many times, so the focus is checked after all those steps and not
    // just after the first showing.
    shown->bAnimate = true;
    shown->Display();
    QTRY_COMPARE_WITH_TIMEOUT(shown->TopTwips(), 0, 10000);
    QCOMPARE(QApplication::focusWidget(), &typing);
    QCOMPARE(QApplication::activeWindow(), &typing);
}

void tst_CallCard::closeButtonEndByReadingOrder_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right: at the right end") << false;
    QTest::newRow("right to left: at the left end") << true;
}

void tst_CallCard::closeButtonEndByReadingOrder() {
    QFETCH(bool, rightToLeft);
    // Set before the card is made, because the places are read without Display().
    mdlTrans::bRTL = rightToLeft;
    frmMessenger* shown = card();
    const QWidget* strip = shown->findChild<QWidget*>(u"Picture1"_s);
    const QRect close = shown->findChild<QToolButton*>(u"imgClose"_s)->geometry();
    const QRect title = shown->lblTitle->geometry();
    // QRect::right() is left + width - 1, hence the extra 1: in a strip 176 wide, a button
    // touching the right end has right() 175, and 176 - 1 - 175 is 0.
    QCOMPARE(rightToLeft ? close.left() : strip->width() - 1 - close.right(), 0);
    // The title stands on the button's inner side.
    QCOMPARE(title.center().x() > close.center().x(), rightToLeft);
}

// The test class is declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(tst_CallCard)
#include "tst_CallCard.moc"
