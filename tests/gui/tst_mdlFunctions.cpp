/*
 * Checks the helpers of mdlFunctions: waits that keep the event loop alive, message boxes, and
 * small functions that build or judge text. The text helpers mostly run from tables, where a _data
 * function fills rows and its partner compares one result with the row's last column. ShowMessage
 * is tried both with a FakeDialogs in place and with a real QMessageBox. The tests share
 * mdlTrans::bRTL, which init sets to false before each one.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "FakeDialogs.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

class tst_mdlFunctions final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pauseLetsTimersRun();
    void pausesNest();
    void pauseZeroHandlesPendingEvents();
    void fillPlaceholder_data();
    void fillPlaceholder();
    void showMessageThroughTheDialogs();
    void qtMessageBoxReadsRightToLeft();
    void yesNoText();
    void isFormLoadedIsExact();
    void makeDateTimeStamp_data();
    void makeDateTimeStamp();
    void fileNameOfPath_data();
    void fileNameOfPath();
    void folderOfPath_data();
    void folderOfPath();
    void isValidEmail_data();
    void isValidEmail();
    void isValidFileName_data();
    void isValidFileName();
    void formatDuration_data();
    void formatDuration();
};

void tst_mdlFunctions::init() {
    // Two tests set this global to true and leave it so, while showMessageThroughTheDialogs
    // expects false for its first message.
    mdlTrans::bRTL = false;
}

void tst_mdlFunctions::pauseLetsTimersRun() {
    bool fired = false;
    QTimer::singleShot(100, this, [&fired] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    // Pause counts in tenths of a second: 5 is about 500 ms, so the timer of 100 ms comes due
    // inside the wait. It can fire only if Pause handles events meanwhile.
    mdlFunctions::Pause(5);
    QVERIFY(fired);
    // The lower limit leaves 50 ms for timers that aren't exact.
    QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void tst_mdlFunctions::pausesNest() {
    // A handler that waits inside a wait: both end, the outer one not before its own time.
    bool innerDone = false;
    // At 50 ms the outer wait of 200 ms is still running, and its event handling calls this
    // handler. The inner wait of 600 ms then sits above it on the stack, so the outer Pause can't
    // return until about 650 ms, well past its own time.
    QTimer::singleShot(50, this, [&innerDone] {
        mdlFunctions::Pause(6);
        innerDone = true;
    });
    QElapsedTimer clock;
    clock.start();
    mdlFunctions::Pause(2);
    QVERIFY(innerDone);
    QVERIFY2(clock.elapsed() >= 600, qPrintable(QString::number(clock.elapsed())));
}

void tst_mdlFunctions::pauseZeroHandlesPendingEvents() {
    bool ran = false;
    // A queued call is only posted here and runs when events are next handled, so ran stays false
    // until Pause.
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);
    mdlFunctions::Pause(0);
    QVERIFY(ran);
}

void tst_mdlFunctions::fillPlaceholder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("filled");
    QTest::newRow("slot first") << u"<%S> calls"_s << u"5"_s << u"5 calls"_s;
    QTest::newRow("only the first slot") << u"<%S> of <%S>"_s << u"1"_s << u"1 of <%S>"_s;
    QTest::newRow("slot last") << u"Delete <%S>"_s << u"a.wav"_s << u"Delete a.wav"_s;
    QTest::newRow("no slot: unchanged") << u"Ready"_s << u"5"_s << u"Ready"_s;
    QTest::newRow("slot in other case") << u"<%s> calls"_s << u"5"_s << u"<%s> calls"_s;
    // The value equals the slot it replaces, so the result is the same text, and the call has to
    // end instead of filling its own output again and again.
    QTest::newRow("value holds a slot") << u"<%S> and <%S>"_s << u"<%S>"_s << u"<%S> and <%S>"_s;
    QTest::newRow("empty value") << u"[<%S>]"_s << QString() << u"[]"_s;
}

void tst_mdlFunctions::fillPlaceholder() {
    QFETCH(QString, text);
    QFETCH(QString, value);
    QTEST(mdlFunctions::FillPlaceholder(text, value), "filled");
}

void tst_mdlFunctions::showMessageThroughTheDialogs() {
    // While this object exists, ShowMessage records its messages here and returns the answer set
    // below, so nothing blocks.
    FakeDialogs fake;
    fake.answer = mdlFunctions::AnswerNo;
    QCOMPARE(mdlFunctions::ShowMessage(u"Delete it?"_s, true), mdlFunctions::AnswerNo);
    mdlTrans::bRTL = true;
    fake.answer = mdlFunctions::AnswerOK;
    QCOMPARE(mdlFunctions::ShowMessage(u"Done"_s, false), mdlFunctions::AnswerOK);
    QCOMPARE(fake.messages.size(), 2);
    QCOMPARE(fake.messages[0].title, u"Vellumor"_s);
    QCOMPARE(fake.messages[0].prompt, u"Delete it?"_s);
    QVERIFY(fake.messages[0].yesNo);
    QVERIFY(!fake.messages[0].rightToLeft);
    QVERIFY(!fake.messages[1].yesNo);
    QVERIFY(fake.messages[1].rightToLeft);
}

void tst_mdlFunctions::qtMessageBoxReadsRightToLeft() {
    mdlTrans::bRTL = true;
    QPointer<QMessageBox> seen;
    bool rightToLeft = false;
    bool plainText = false;
    // Answer the real box as soon as it shows; the deadline only guards against a box that never comes.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // No FakeDialogs exists here, so ShowMessage opens a real box and blocks in its event loop.
    // This timer runs inside that loop and gives the answer.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (waited.elapsed() > 30000)
                poll.stop();
            return;
        }
        poll.stop();
        seen = box;
        // The box may be gone once ShowMessage has returned, so its properties are copied out
        // while it is open.
        rightToLeft = box->layoutDirection() == Qt::RightToLeft;
        plainText = box->textFormat() == Qt::PlainText;
        box->button(QMessageBox::Yes)->click();
    });
    poll.start(20);
    // The tags in the prompt matter: as plain text they are shown as typed, while a QMessageBox
    // left at its default would detect them and show bold text.
    QCOMPARE(mdlFunctions::ShowMessage(u"<b>Delete</b> it?"_s, true), mdlFunctions::AnswerYes);
    QVERIFY(rightToLeft);
    QVERIFY(plainText);
}

void tst_mdlFunctions::yesNoText() {
    QCOMPARE(mdlFunctions::YesNoText(true), u"Yes"_s);
    QCOMPARE(mdlFunctions::YesNoText(false), u"No"_s);
}

void tst_mdlFunctions::isFormLoadedIsExact() {
    QVERIFY(!mdlFunctions::IsFormLoaded(u"frmSearch"_s));
    {
        QWidget hidden;
        hidden.setObjectName(u"frmSearch"_s);
        // The window was never shown, yet it counts: being loaded means that the object exists,
        // not that it is visible.
        QVERIFY(mdlFunctions::IsFormLoaded(u"frmSearch"_s));
        QVERIFY(!mdlFunctions::IsFormLoaded(u"FRMSEARCH"_s));
        // A control inside a window is not a window.
        QWidget* child = new QWidget(&hidden);
        child->setObjectName(u"frmChild"_s);
        QVERIFY(!mdlFunctions::IsFormLoaded(u"frmChild"_s));
    }
    QVERIFY(!mdlFunctions::IsFormLoaded(u"frmSearch"_s));
}

void tst_mdlFunctions::makeDateTimeStamp_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("dashes");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("dashes") << u"12/16/2026"_s << u"14:05:09"_s << true << u"12-16-2026_14-05-09"_s;
    QTest::newRow("no dashes") << u"12/16/2026"_s << u"14:05:09"_s << false << u"12162026140509"_s;
    QTest::newRow("date alone") << u"12/16/2026"_s << QString() << true << u"12-16-2026"_s;
    // The underscore goes with the time and not with the date, so an empty date leaves it in
    // front, while an empty time leaves it out.
    QTest::newRow("time alone") << QString() << u"9:05:07 PM"_s << true << u"_9-05-07 PM"_s;
    QTest::newRow("colon in date") << u"12:16/2026"_s << QString() << true << u"12-16-2026"_s;
    // In the date both / and : become dashes, but in the time only : does, so 10/22 keeps its
    // slash.
    QTest::newRow("slash in time kept") << u"1/2/2026"_s << u"10/22"_s << true << u"1-2-2026_10/22"_s;
}

void tst_mdlFunctions::makeDateTimeStamp() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(bool, dashes);
    QTEST(mdlFunctions::MakeDateTimeStamp(date, time, dashes), "stamp");
}

void tst_mdlFunctions::fileNameOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("file") << u"C:\\Data\\Saved\\x.wav"_s << u"x.wav"_s;
    QTest::newRow("no backslash") << u"x.wav"_s << u"x.wav"_s;
    QTest::newRow("folder") << u"\\Data\\Saved\\"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_mdlFunctions::fileNameOfPath() {
    QFETCH(QString, path);
    QTEST(mdlFunctions::FileNameOfPath(path), "name");
}

void tst_mdlFunctions::folderOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("file") << u"C:\\Data\\Saved\\x.wav"_s << u"C:\\Data\\Saved\\"_s;
    QTest::newRow("no backslash") << u"x.wav"_s << QString();
    QTest::newRow("leading backslash dropped") << u"\\Data\\Saved\\Sub"_s << u"Data\\Saved\\"_s;
    QTest::newRow("server share") << u"\\\\server\\share\\f.wav"_s << u"server\\share\\"_s;
    // An empty part starts the folder afresh. Here the parts are a, nothing, b and c: a is dropped
    // at the empty part, b and its backslash are kept, and c is left off as the file name. The
    // leading backslashes of a server share vanish the same way.
    QTest::newRow("empty part drops the start") << u"a\\\\b\\c"_s << u"b\\"_s;
    QTest::newRow("trailing backslash") << u"\\Data\\Saved\\"_s << u"Data\\Saved\\"_s;
    QTest::newRow("empty") << QString() << QString();
}

void tst_mdlFunctions::folderOfPath() {
    QFETCH(QString, path);
    QTEST(mdlFunctions::FolderOfPath(path), "folder");
}

void tst_mdlFunctions::isValidEmail_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("six characters") << u"a@b.cd"_s << true;
    // Has the same form as the row above but is one character short: six is the least that passes.
    QTest::newRow("five characters") << u"a@b.c"_s << false;
    QTest::newRow("ordinary") << u"ann.lee@example.org"_s << true;
    QTest::newRow("nothing before @") << u"@ab.cd"_s << true;
    QTest::newRow("no @") << u"ab.cdef"_s << false;
    QTest::newRow("no dot") << u"ann@example"_s << false;
    QTest::newRow("dot only before @") << u"a.nn@example"_s << false;
    QTest::newRow("second @") << u"a@b@c.de"_s << false;
    QTest::newRow("blank after @") << u"ann@exa mple.org"_s << false;
    QTest::newRow("blank before @") << u"a nn@example.org"_s << false;
    QTest::newRow("double quote") << u"\"ann\"@example.org"_s << false;
    QTest::newRow("refused character") << u"ann;lee@example.org"_s << false;
    QTest::newRow("two dots after @") << u"ann@example..org"_s << false;
    QTest::newRow("two dots before @") << u"ann..lee@example.org"_s << false;
}

void tst_mdlFunctions::isValidEmail() {
    QFETCH(QString, address);
    QTEST(mdlFunctions::IsValidEmail(address), "valid");
}

void tst_mdlFunctions::isValidFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"Old calls"_s << true;
    QTest::newRow("dots inside") << u"a.b.wav"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << u"."_s << false;
    QTest::newRow("dot dot") << u".."_s << false;
    for (const QChar c : u"?*:><|\\\"/"_s)
        QTest::addRow("holds %c", c.toLatin1()) << u"a"_s + c + u"b"_s << false;
    // Nothing to see is no name; invisible characters inside a name are the owner's business.
    QTest::newRow("zero-width space") << u"\u200b"_s << false;
    QTest::newRow("blanks and format characters")
        << u"\u00a0\u200b\u200d\u2060\u202e\ufeff\u00ad\u3000"_s << false;
    // U+E0100 lies beyond the first plane and takes two QChars, so it can be told invisible only
    // when the pair is read as one code point.
    QTest::newRow("fillers and selectors")
        << u"\u3164\u115f\u034f\ufe0f"_s + QString::fromUcs4(U"\U000E0100") << false;
    QTest::newRow("tag characters") << QString::fromUcs4(U"\U000E0041\U000E007F") << false;
    QTest::newRow("a letter among them") << u"\u200bA\u200b"_s << true;
    // The joiner inside this name is invisible but affects how the letters around it are drawn, so
    // it must not make the name invalid.
    QTest::newRow("joined letters") << u"\u0915\u094d\u200d\u0937"_s << true;
    QTest::newRow("beyond the first plane") << QString::fromUcs4(U"\U0001F4DE") << true;
}

void tst_mdlFunctions::isValidFileName() {
    QFETCH(QString, name);
    QTEST(mdlFunctions::IsValidFileName(name), "valid");
}

void tst_mdlFunctions::formatDuration_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << u"0:00:00"_s;
    QTest::newRow("59") << 59 << u"0:00:59"_s;
    QTest::newRow("60") << 60 << u"0:01:00"_s;
    // 3725 is 1 * 3600 + 2 * 60 + 5. Minutes and seconds are filled to two digits, the hours are
    // not.
    QTest::newRow("3725") << 3725 << u"1:02:05"_s;
    // Hours don't turn into days or wrap: 360000 / 3600 is 100.
    QTest::newRow("360000") << 360000 << u"100:00:00"_s;
}

void tst_mdlFunctions::formatDuration() {
    QFETCH(int, seconds);
    QTEST(mdlFunctions::FormatDuration(seconds), "text");
}

QTEST_MAIN(tst_mdlFunctions)
#include "tst_mdlFunctions.moc"
