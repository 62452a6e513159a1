/*
 * Checks the call controller window by setting the call state directly or by feeding call reports,
 * and then reading its buttons, labels, status text and position. The call state lives in
 * m_f->proc (sCallStatus and bRecCall), and RangButtons() carries it over to the buttons. Commands
 * are checked at the ChannelPeer, and the stored place through the fixture's settings. window()
 * makes the controller when there is none, so a test that asks whether it exists has to use
 * m_f->windows->LineDisplay().
 */
#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include "CallWindowsFixture.h"
#include "frmLineDisplay.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The name under which the Left and Top settings of the window are kept.
const QString Controller = u"CallController"_s;

} // namespace

// The call controller: its buttons by the call state, the command each sends to the line controller,
// the caller the reports give it, its place and its right-to-left look.
class tst_LineDisplay final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_f.reset(); }
    void buttonsByCallState_data();
    void buttonsByCallState();
    void followsTheCallsReports();
    void commandsToTheLineController_data();
    void commandsToTheLineController();
    void nothingSentWithoutTheLineService_data();
    void nothingSentWithoutTheLineService();
    void place_data();
    void place();
    void shownAndUnloaded();
    void titlesByReadingOrder_data();
    void titlesByReadingOrder();

private:
    // Safe to call repeatedly in a test: while a window exists, the same one comes back with its
    // state and visibility unchanged.
    frmLineDisplay& window() {
        m_f->windows->MakeLineDisplay();
        return *m_f->windows->LineDisplay();
    }
    // Finds a button by the number stored in its action's data. Separators are skipped because an
    // action without data reads as 0 and would pass for button 0. Callers use the result
    // unchecked, so a number with no button ends in a null pointer.
    QAction* button(int number) {
        for (QAction* action : window().findChild<QToolBar*>(u"cToolbar1"_s)->actions())
            if (!action->isSeparator() && action->data().toInt() == number)
                return action;
        return nullptr;
    }
    // The buttons usable now, by number.
    QList<int> enabled() {
        QList<int> numbers;
        for (const int number : {0, 1, 2, 3, 5})
            if (button(number)->isEnabled())
                numbers << number;
        return numbers;
    }
    // The name must be that of an existing QLabel in the window, since the result of the search is
    // used unchecked.
    QString label(const char* name) { return window().findChild<QLabel*>(QLatin1String(name))->text(); }

    std::unique_ptr<CallWindowsFixture> m_f;
};

void tst_LineDisplay::init() {
    m_f = std::make_unique<CallWindowsFixture>();
    QVERIFY(m_f->make());
}

void tst_LineDisplay::buttonsByCallState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QList<int>>("usable");
    QTest::newRow("ringing") << u"INCOME"_s << false << QList<int>{0, 1, 2, 3};
    QTest::newRow("answered, recorded") << u"ANSWERED"_s << true << QList<int>{5};
    QTest::newRow("no call, recording asked") << u"NOTHING"_s << true << QList<int>{0, 1, 2, 3, 5};
    QTest::newRow("no call") << u"NOTHING"_s << false << QList<int>{0, 1, 2, 3, 5};
    // The state is matched with its letter case: "income" isn't taken for INCOME, and no button is
    // usable.
    QTest::newRow("a state of another case") << u"income"_s << false << QList<int>{};
}

void tst_LineDisplay::buttonsByCallState() {
    QFETCH(QString, state);
    QFETCH(bool, recording);
    QFETCH(QList<int>, usable);
    // Makes the window first, so that RangButtons() has buttons to set.
    window();
    m_f->proc->sCallStatus = state;
    m_f->proc->bRecCall = recording;
    m_f->windows->RangButtons();
    QCOMPARE(enabled(), usable);
    // The check mark follows bRecCall whether or not the button can be used: in the answered row
    // button 0 is disabled and still checked.
    QCOMPARE(button(0)->isChecked(), recording);
    QVERIFY(button(0)->isCheckable());
}

void tst_LineDisplay::followsTheCallsReports() {
    using namespace ChannelProtocol;
    // The picture has to be in the Pics folder before the caller report arrives, as that report
    // gives only the file name. Its odd size of 40 by 30 makes it easy to recognise in the label
    // later.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_f->folder->path(u"Pics/ann.png"_s)));
    QVERIFY(!m_f->windows->LineDisplay());

    // The first report makes the window, hidden, and every state change sets its buttons.
    m_f->on107(Tapi_Incomming, {u"0"_s, u"False"_s});
    QVERIFY(m_f->windows->LineDisplay());
    QVERIFY(!window().isVisible());
    QCOMPARE(enabled(), (QList<int>{0, 1, 2, 3}));
    m_f->on107(Tapi_Ring, {u"0"_s, u"1"_s, u"True"_s});
    QCOMPARE(window().StatusText(), u"Ring 1"_s);
    // The ring's record flag shows at the next state change.
    QVERIFY(!button(0)->isChecked());
    // The caller report is the state change that brings the ring's record flag to the button.
    m_f->on109(Tapi_CID,
               {u"0"_s, u"<b>Ann</b>"_s, u"5551234"_s, u"Ann Example"_s, u"ann.png"_s, u""_s, u""_s, u""_s});
    QVERIFY(button(0)->isChecked());
    QCOMPARE(label("lblCallerNameInf"), u"<b>Ann</b>"_s);
    // Plain text keeps the tags in a caller's name as visible characters instead of having them
    // read as formatting.
    QCOMPARE(window().findChild<QLabel*>(u"lblCallerNameInf"_s)->textFormat(), Qt::PlainText);
    QCOMPARE(label("lblCallerNumberInf"), u"5551234"_s);
    QCOMPARE(label("lblContactInf"), u"Ann Example"_s);
    QCOMPARE(window().findChild<QLabel*>(u"imgContactPic"_s)->pixmap().size(), QSize(40, 30));
    QCOMPARE(window().StatusText(), u"<b>Ann</b> 5551234"_s);

    m_f->on107(Tapi_Connected, {u"0"_s});
    // The same set as in the ANSWERED row of buttonsByCallState_data(), reached here through a
    // report.
    QCOMPARE(enabled(), QList<int>{5});
    m_f->on107(RecCall, {u"0"_s});
    QCOMPARE(window().StatusText(), u"Connected - recording the call"_s);
    // A caller whose picture cannot be read leaves the one shown.
    m_f->on109(Tapi_CID, {u"0"_s, u"Bob"_s, u"5559876"_s, u""_s, u"bob.png"_s, u""_s, u""_s, u""_s});
    QCOMPARE(label("lblCallerNameInf"), u"Bob"_s);
    QCOMPARE(window().findChild<QLabel*>(u"imgContactPic"_s)->pixmap().size(), QSize(40, 30));
    m_f->on110(Tapi_Idle, {u"0"_s, u"3"_s});
    // The end of the call brings back all five buttons, as in the NOTHING rows.
    QCOMPARE(enabled(), (QList<int>{0, 1, 2, 3, 5}));
    // The end of the call leaves the recording choice as it was.
    QVERIFY(button(0)->isChecked());
    QCOMPARE(window().StatusText(), u"Ready"_s);
    QVERIFY(!window().isVisible());
}

void tst_LineDisplay::commandsToTheLineController_data() {
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("recordingAfter");
    QTest::newRow("record") << false << QList<int>{0} << QStringList{u"RecCall\r\nTrue"_s} << true;
    // Each click on button 0 flips the choice and sends the new value, so two clicks send True and
    // then False and end where they began.
    QTest::newRow("record, then not")
        << false << QList<int>{0, 0} << QStringList{u"RecCall\r\nTrue"_s, u"RecCall\r\nFalse"_s} << false;
    QTest::newRow("not recorded any more")
        << true << QList<int>{0} << QStringList{u"RecCall\r\nFalse"_s} << false;
    QTest::newRow("answer with the machine")
        << false << QList<int>{1} << QStringList{u"AnswerMachine"_s} << false;
    // The other buttons leave the recording choice alone; this row starts with it on to show that.
    QTest::newRow("drop the call") << true << QList<int>{2} << QStringList{u"DropTheCall"_s} << true;
    QTest::newRow("do nothing") << false << QList<int>{3} << QStringList{u"DoNothing"_s} << false;
    QTest::newRow("stop") << false << QList<int>{5} << QStringList{u"StopProc"_s} << false;
}

void tst_LineDisplay::commandsToTheLineController() {
    QFETCH(bool, recording);
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, sent);
    QFETCH(bool, recordingAfter);
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    m_f->proc->bRecCall = recording;
    m_f->windows->RangButtons();
    window();
    // Repeated now that the window exists, so that the check mark agrees with bRecCall before the
    // first click flips it.
    m_f->windows->RangButtons();
    // trigger() does nothing on a disabled action, so this relies on the starting call state
    // leaving these buttons usable.
    for (const int number : clicks)
        button(number)->trigger();
    QVERIFY(line->waitFor(sent.last()));
    // The wait is for the last command only; comparing the full list then checks the earlier ones
    // and their order.
    QCOMPARE(CallWindowsFixture::texts(*line), sent);
    QCOMPARE(m_f->proc->bRecCall, recordingAfter);
    QCOMPARE(button(0)->isChecked(), recordingAfter);
}

void tst_LineDisplay::nothingSentWithoutTheLineService_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("recording");
    // Button 0 is tried from both starting values, because a click flips a checkable action by
    // itself and the mark has to return to either one.
    QTest::newRow("record") << 0 << false;
    QTest::newRow("record released") << 0 << true;
    QTest::newRow("answer with the machine") << 1 << true;
    QTest::newRow("do nothing") << 3 << false;
    QTest::newRow("stop") << 5 << false;
}

void tst_LineDisplay::nothingSentWithoutTheLineService() {
    QFETCH(int, number);
    QFETCH(bool, recording);
    m_f->proc->bRecCall = recording;
    window();
    m_f->windows->RangButtons();
    button(number)->trigger();
    // The user is told, and the Record button still shows what the line service was told last.
    QCOMPARE(window().StatusText(), mdlTrans::sTrans(900));
    QCOMPARE(m_f->proc->bRecCall, recording);
    QCOMPARE(button(0)->isChecked(), recording);
}

void tst_LineDisplay::place_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QPoint>("at");
    // The rectangle has the window's own size, which shownAndUnloaded() checks. On a screen whose
    // available area is 1920 wide from 0, the centre is 959 and the left edge comes to 732.
    QRect centred(0, 0, 456, 218);
    centred.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    QTest::newRow("none stored: the screen's corner") << QString() << QString() << QPoint(0, 0);
    // Settings count 15 units to a pixel: 2250 / 15 = 150 and 1800 / 15 = 120.
    QTest::newRow("stored") << u"2250"_s << u"1800"_s << QPoint(150, 120);
    // Left and Top are judged separately: an unreadable Left centres the window across while Top
    // still gives 120.
    QTest::newRow("left no number: centred across") << u"far"_s << u"1800"_s << QPoint(centred.x(), 120);
}

void tst_LineDisplay::place() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QPoint, at);
    QVERIFY(m_f->folder->setting(Controller, u"Left"_s, left));
    QVERIFY(m_f->folder->setting(Controller, u"Top"_s, top));
    m_f->windows->ShowLineDisplay();
    QCOMPARE(window().pos(), at);
    // Moved and closed, it opens where it was left.
    window().move(at + QPoint(30, 40));
    window().close();
    QVERIFY(!m_f->windows->LineDisplay());
    // Closing stores the place in the same units. From the stored row, 150 + 30 gives 2700 for
    // Left and 120 + 40 gives 2400 for Top.
    QCOMPARE(m_f->folder->settingValue(Controller, u"Left"_s), QString::number((at.x() + 30) * 15));
    QCOMPARE(m_f->folder->settingValue(Controller, u"Top"_s), QString::number((at.y() + 40) * 15));
    m_f->windows->ShowLineDisplay();
    QCOMPARE(window().pos(), at + QPoint(30, 40));
}

void tst_LineDisplay::shownAndUnloaded() {
    m_f->windows->MakeLineDisplay();
    QVERIFY(!window().isVisible());
    m_f->windows->ShowLineDisplay();
    QVERIFY(window().isVisible());
    QCOMPARE(window().windowTitle(), u"Call Controller"_s);
    QCOMPARE(window().size(), QSize(456, 218));
    window().move(60, 45);
    m_f->windows->UnloadLineDisplay();
    QVERIFY(!m_f->windows->LineDisplay());
    // Unloading stores the place just as closing does: 60 * 15 = 900.
    QCOMPARE(m_f->folder->settingValue(Controller, u"Left"_s), u"900"_s);
    // A status text afterwards makes it again, hidden.
    m_f->windows->SetLineDisplayStatus(u"Ring 2"_s);
    // Asked before window() is used again, since window() would make the controller itself and
    // hide a failure.
    QVERIFY(m_f->windows->LineDisplay());
    QVERIFY(!window().isVisible());
}

void tst_LineDisplay::titlesByReadingOrder_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void tst_LineDisplay::titlesByReadingOrder() {
    QFETCH(bool, rightToLeft);
    // Set before the first window() call, as the window takes its reading order when it is made.
    mdlTrans::bRTL = rightToLeft;
    const QWidget* titles = window().findChild<QWidget*>(u"tabTitle"_s);
    const QWidget* values = window().findChild<QWidget*>(u"TabDetails"_s);
    if (rightToLeft) {
        // The values from the left edge, their titles on their right.
        QCOMPARE(values->x(), 8);
        // Values start at 8, and the titles follow after the full width of the values plus a gap
        // of 8.
        QCOMPARE(titles->x(), values->x() + values->width() + 8);
    } else {
        // right() is the last pixel column inside the titles, so a strict comparison rules out any
        // overlap.
        QVERIFY(titles->geometry().right() < values->x());
    }
    for (const QLabel* label : titles->findChildren<QLabel*>() + values->findChildren<QLabel*>()) {
        // AlignAbsolute stops Qt from mirroring AlignRight in a right-to-left layout, where it
        // would otherwise mean the left side. Both bits must be set together in the right-to-left
        // row, and not both in the other.
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
        QCOMPARE((label->alignment() & right) == right, rightToLeft);
        // Each title shows whole.
        if (label->parent() == titles)
            QVERIFY(label->sizeHint().width() <= label->width());
    }
    // Holds in both reading orders: the picture stays to the right of the values.
    QVERIFY(values->geometry().right() < window().findChild<QLabel*>(u"imgContactPic"_s)->x());
}

QTEST_MAIN(tst_LineDisplay)
#include "tst_LineDisplay.moc"
