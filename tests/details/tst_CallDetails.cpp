#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include "AppPaths.h"
#include "ContactBook.h"
#include "DetailsFixture.h"
#include "FakeDialogs.h"
#include "ModalWindow.h"
#include "cPopupMenu.h"
#include "cSlider.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// A contact is found for a call by its number, so a test that wants one on the shown call passes
// that call's number. The name goes into both name fields. Mode "1" reads as Default in the
// balloon.
common::ContactRecord contact(const QString& name, const QString& number) {
    common::ContactRecord c;
    c.ContactName = name;
    c.CallerName = name;
    c.CallerNumber = number;
    c.AnswerMode = u"1"_s;
    c.EventsMode = u"1"_s;
    c.ActionsMode = u"1"_s;
    return c;
}

} // namespace

// The Call Details window on the fixture store: what it shows of a call and its contact, moving along
// the grid, and the note written into the shown call's record, also when the grid is read again
// under the window.
class tst_CallDetails final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each of its data rows, so a row
    // starts from a newly made store. If the check fails, the test function is skipped.
    void init() { QVERIFY(m_d.make()); }
    void cleanup() {
        m_d.window.reset(); // before the main window it belongs to
        // The callbacks set in make() and open() capture the fixture's address, so a new value is
        // assigned into the same object. This also sets the plain grid and wave pointers back to
        // null.
        m_d = DetailsFixture();
        // The flag is global to the program and rightToLeft sets it. Qt Test runs cleanup after a
        // failed check too, so resetting it here keeps later tests left to right in either case.
        mdlTrans::bRTL = false;
    }
    void showsTheCall_data();
    void showsTheCall();
    void previousAndNext();
    void contactBalloon_data();
    void contactBalloon();
    void contactPicture_data();
    void contactPicture();
    void balloonShowsOncePerVisit();
    void rightToLeft();
    void noteKeepsToItsBytes_data();
    void noteKeepsToItsBytes();
    void savedNote_data();
    void savedNote();
    void gridReadAgainUnderTheWindow_data();
    void gridReadAgainUnderTheWindow();
    void callGoneFromItsRecord();
    void programsOwnWindows_data();
    void programsOwnWindows();

private:
    DetailsFixture m_d;
};

// An empty length stands for a call without a recording, where the slider and player bar must be
// hidden. The last two columns follow from the row's place: row 0 has no previous call, row 4 of
// the 16th has no next one, and the single row of the Work folder has neither.
void tst_CallDetails::showsTheCall_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("length"); // empty: no player
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    const QString d16 = store::Day16;
    QTest::newRow("first row, unread message")
        << d16 << 0 << u"Ann Smith - 5551234"_s << u"12/16/2026 9:05:07 AM"_s << u"Call"_s << true
        << u"0:00:12"_s << QString() << false << true;
    QTest::newRow("middle row, nothing kept")
        << d16 << 1 << u"UNKNOWN - UNKNOWN"_s << u"12/16/2026 10:15:00 AM"_s << u"Call"_s << false
        << QString() << QString() << true << true;
    QTest::newRow("three-line note") << d16 << 2 << u"Bob Lee - 5559876"_s << u"12/16/2026 11:30:45 AM"_s
                                     << u"Bob Lee (office)"_s << false << u"0:03:05"_s
                                     << u"Call back\nabout the invoice\nbefore Friday"_s << true << true;
    QTest::newRow("last row") << d16 << 4 << u"Ann Smith - 5551234"_s << u"12/16/2026 9:41:30 PM"_s
                              << u"Call"_s << false << u"0:00:40"_s << u"Dentist"_s << true << false;
    QTest::newRow("the only row") << store::Work << 0 << u"Ivan Smith - 2220000"_s
                                  << u"10/1/2026 3:03:03 PM"_s << u"Call"_s << false << u"0:00:21"_s
                                  << QString() << false << false;
}

void tst_CallDetails::showsTheCall() {
    QFETCH(QString, folder);
    QFETCH(int, row);
    QFETCH(QString, from);
    QFETCH(QString, received);
    QFETCH(QString, response);
    QFETCH(bool, bold);
    QFETCH(QString, length);
    QFETCH(QString, note);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    m_d.open(folder, {row});
    QCOMPARE(m_d.window->windowTitle(), u"Call Details"_s);
    // U+2068 and U+2069 are invisible Unicode marks that isolate the direction of the text between
    // them. They are taken out so that the comparison is on the visible characters.
    QCOMPARE(m_d.text("lblFromInf").remove(QChar(0x2068)).remove(QChar(0x2069)), from);
    QCOMPARE(m_d.text("lblReceiveInf"), received);
    QCOMPARE(m_d.text("lblResponseInf"), response);
    // An unread message is shown in bold on these labels together, not just on the caller's name.
    // The title of the note is checked separately and stays plain even then.
    for (const char* label :
         {"lblFrom", "lblReceive", "lblResponse", "lblFromInf", "lblReceiveInf", "lblContact"})
        QCOMPARE(m_d.child<QLabel>(label).font().bold(), bold);
    QVERIFY(!m_d.child<QLabel>("lblNotes").font().bold());
    // isVisible() is true only when the parents are shown as well, so these checks depend on
    // open() having called show().
    QCOMPARE(m_d.child<cSlider>("cSlider1").isVisible(), !length.isEmpty());
    QCOMPARE(m_d.child<QWidget>("tlbrHostCmbPlayer").isVisible(), !length.isEmpty());
    // Without a player the length label has no meaning, so its text is left unchecked.
    if (!length.isEmpty())
        QCOMPARE(m_d.text("lblLength"), length);
    QCOMPARE(m_d.note().toPlainText(), note);
    QCOMPARE(m_d.button(frmCallDetails::PreviousButton)->isEnabled(), previous);
    QCOMPARE(m_d.button(frmCallDetails::NextButton)->isEnabled(), next);
    // No contact has these numbers: no name, no title, no picture.
    QVERIFY(!m_d.child<QLabel>("lblContactInf").isVisible());
    QVERIFY(!m_d.child<QLabel>("lblContact").isVisible());
    // Record numbers start at 1, and -1 marks a call without a contact.
    QCOMPARE(m_d.window->lContactRecNo, -1);
}

// Starts at row 1 of five. One Next gives row 2 and two more give row 4, the last, where the
// button goes grey. One step back must enable it again.
void tst_CallDetails::previousAndNext() {
    frmCallDetails& window = m_d.open(store::Day16, {1});
    window.cToolbar1_ButtonClick(frmCallDetails::NextButton);
    QCOMPARE(m_d.currentRow(), 2);
    QCOMPARE(m_d.text("lblResponseInf"), u"Bob Lee (office)"_s);
    window.cToolbar1_ButtonClick(frmCallDetails::NextButton);
    window.cToolbar1_ButtonClick(frmCallDetails::NextButton);
    QCOMPARE(m_d.currentRow(), 4);
    QVERIFY(!m_d.button(frmCallDetails::NextButton)->isEnabled());
    // The menu's Next is never disabled: past the last row it does nothing, and saves nothing.
    const QByteArray before = m_d.recordBytes(store::Day16, 5);
    // The menu handler takes an item's index, so the key is turned into one first. This calls the
    // handler directly, without opening the menu.
    window.m_cMenu_Click(window.findChild<cPopupMenu*>()->IndexForKey(u"Next"));
    QCOMPARE(m_d.currentRow(), 4);
    QCOMPARE(m_d.recordBytes(store::Day16, 5), before);
    window.m_cMenu_Click(window.findChild<cPopupMenu*>()->IndexForKey(u"Prev"));
    QCOMPARE(m_d.currentRow(), 3);
    QVERIFY(m_d.button(frmCallDetails::NextButton)->isEnabled());
}

// The first three columns are the contact's stored modes and the last is the exact balloon text. A
// mode outside the known values, such as "9", an empty one or "x", keeps its title and leaves the
// value blank. Notes are trimmed and follow after an empty line, and without notes that part is
// left out.
void tst_CallDetails::contactBalloon_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("defaults") << u"1"_s << u"1"_s << u"1"_s << QString()
                              << u"Answering: Default\r\nEvents: Default\r\nActions: Default"_s;
    QTest::newRow("drop, nothing, nothing")
        << u"2"_s << u"2"_s << u"2"_s << QString()
        << u"Answering: Drop the Call\r\nEvents: Do Nothing\r\nActions: Do Nothing"_s;
    QTest::newRow("do nothing, specific")
        << u"3"_s << u"3"_s << u"3"_s << QString()
        << u"Answering: Do nothing\r\nEvents: Specific\r\nActions: Specific"_s;
    QTest::newRow("specific answer, unknown modes, notes")
        << u"4"_s << u"9"_s << QString() << u"  Prefers mornings  "_s
        << u"Answering: Specific\r\nEvents: \r\nActions: \r\n\r\nNotes:\r\nPrefers mornings"_s;
    QTest::newRow("answering not a number")
        << u"x"_s << u"1"_s << u"1"_s << QString() << u"Answering: \r\nEvents: Default\r\nActions: Default"_s;
}

void tst_CallDetails::contactBalloon() {
    QFETCH(QString, answer);
    QFETCH(QString, events);
    QFETCH(QString, actions);
    QFETCH(QString, notes);
    QFETCH(QString, balloon);
    // Someone takes record 1, so Ann gets record 2. With Ann alone in the book, a lookup that just
    // returned the first record would pass as well.
    QCOMPARE(common::ContactBook::AppendContact(contact(u"Someone"_s, u"0000"_s)), 1);
    common::ContactRecord ann = contact(u"Ann Example"_s, u"5551234"_s);
    ann.AnswerMode = answer;
    ann.EventsMode = events;
    ann.ActionsMode = actions;
    ann.Notes = notes;
    QCOMPARE(common::ContactBook::AppendContact(ann), 2);
    frmCallDetails& window = m_d.open(store::Day16, {0});
    QCOMPARE(window.lContactRecNo, 2);
    // The label shows the contact's own name, Ann Example, while the call itself carries the name
    // Ann Smith. The two are joined by the number 5551234 alone.
    QCOMPARE(m_d.text("lblContactInf"), u"Ann Example"_s);
    QVERIFY(m_d.child<QLabel>("lblContactInf").isVisible());
    QVERIFY(m_d.child<QLabel>("lblContact").isVisible());
    QCOMPARE(window.sContactDetails, balloon);
}

// The column holds the picture name as stored in the contact. It counts as a name inside the Pics
// folder, so a blank name, a missing file and a path that leaves the folder give no picture.
void tst_CallDetails::contactPicture_data() {
    QTest::addColumn<QString>("picFile");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a picture of the folder") << u"ann.png"_s << true;
    QTest::newRow("blank") << QString() << false;
    QTest::newRow("missing file") << u"gone.png"_s << false;
    QTest::newRow("a name that leads elsewhere") << u"../Trans/ann.png"_s << false;
}

void tst_CallDetails::contactPicture() {
    QFETCH(QString, picFile);
    QFETCH(bool, shown);
    QPixmap picture(20, 20);
    picture.fill(Qt::red);
    // QPixmap::save does not create folders, so Pics has to exist before the first save.
    QVERIFY(QDir().mkpath(m_d.f.folder->path(u"Pics"_s)));
    QVERIFY(picture.save(m_d.f.folder->path(u"Pics/ann.png"_s)));
    // The same picture really lies in Trans. The "../Trans/ann.png" row therefore gets an empty
    // box because the name is refused, not because the file is missing.
    QVERIFY(picture.save(m_d.f.folder->path(u"Trans/ann.png"_s)));
    common::ContactRecord ann = contact(u"Ann Example"_s, u"5551234"_s);
    ann.PicFile = picFile;
    QCOMPARE(common::ContactBook::AppendContact(ann), 1);
    m_d.open(store::Day16, {0});
    QCOMPARE(!m_d.child<QLabel>("imgContact").pixmap().isNull(), shown);
    // The next call has no contact: its picture goes.
    m_d.window->cToolbar1_ButtonClick(frmCallDetails::NextButton);
    // The picture belongs to the call before, and would stand beside an unknown caller if moving
    // on did not clear it.
    QVERIFY(m_d.child<QLabel>("imgContact").pixmap().isNull());
    QVERIFY(!m_d.child<QLabel>("lblContactInf").isVisible());
}

// Right to left: the titles right of the values, the picture at the left, and the labels and the note
// on the right, whether their text reads left to right (a Latin name) or right to left.
void tst_CallDetails::rightToLeft() {
    // Gives the window a contact, so that the contact's name label has a Latin text to align.
    QCOMPARE(common::ContactBook::AppendContact(contact(u"Ann Example"_s, u"5551234"_s)), 1);
    // Set before open(), so the window is built with the direction already switched.
    mdlTrans::bRTL = true;
    frmCallDetails& window = m_d.open(store::Day16, {4});
    // The positions compared below come from the layouts, so the window is first given time to
    // appear on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto x = [this](const char* name) { return m_d.child<QWidget>(name).x(); };
    QVERIFY(x("tabTitels") > x("TabDetails"));
    QVERIFY(x("TabDetails") > x("tabContactPic"));
    for (const char* name : {"lblFrom", "lblFromInf", "lblReceiveInf", "lblContactInf", "lblNotes"}) {
        // Qt mirrors plain AlignRight to the left for right-to-left text. visualAlignment() gives
        // the side that results for a text direction. Asking for both directions passes only if
        // the label also carries AlignAbsolute, which switches the mirroring off.
        const Qt::Alignment align = m_d.child<QLabel>(name).alignment();
        for (const Qt::LayoutDirection text : {Qt::LeftToRight, Qt::RightToLeft})
            QVERIFY2(QStyle::visualAlignment(text, align) & Qt::AlignRight, name);
    }
    const QTextOption note = m_d.note().document()->defaultTextOption();
    QCOMPARE(note.textDirection(), Qt::RightToLeft);
    // Here the text direction is fixed to right to left, so plain leading alignment is enough: Qt
    // turns it into the right side.
    QVERIFY(QStyle::visualAlignment(Qt::RightToLeft, note.alignment()) & Qt::AlignRight);
}

void tst_CallDetails::balloonShowsOncePerVisit() {
    QCOMPARE(common::ContactBook::AppendContact(contact(u"Ann Example"_s, u"5551234"_s)), 1);
    frmCallDetails& window = m_d.open(store::Day16, {0});
    auto& link = m_d.child<QLabel>("lblContactInf");
    // Sends the move straight to the widget, so the real pointer does not matter and the handler
    // has run when sendEvent returns. The point (2, 2) lies just inside the widget and is given in
    // global coordinates too.
    const auto moveOver = [](QWidget& widget) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    };
    // Looks the balloon up anew at each call. A stored pointer would dangle once the closed
    // balloon has been deleted.
    const auto balloon = [&window] { return window.findChild<QWidget*>(u"balloonTip"_s); };
    moveOver(link);
    QVERIFY(balloon());
    QVERIFY(window.bBalloonShown);
    balloon()->close();
    // The closed balloon may stay a child of the window until events are processed. QTRY_VERIFY
    // runs the event loop until it is gone; otherwise the next check could find the old balloon.
    QTRY_VERIFY(!balloon());
    // Staying on the name: no second balloon.
    moveOver(link);
    QVERIFY(!balloon());
    // Over the panel and back: again.
    moveOver(m_d.child<QWidget>("TabDetails"));
    // The flag is what holds back a second balloon, and moving over the panel around the name
    // clears it.
    QVERIFY(!window.bBalloonShown);
    // The move over the panel also puts the focus into the note. A widget has focus only in the
    // active window, so the check is waived where the platform did not activate it.
    QVERIFY(m_d.note().hasFocus() || !window.isActiveWindow());
    moveOver(link);
    QVERIFY(balloon());
}

// The limit is 256 bytes, not characters. An "é" takes two, so with 255 bytes present it would
// make 257 and is refused, and 128 of them already fill the note. A line break is stored as CR LF:
// it fits after 254 bytes (256) and not after 255 (257).
void tst_CallDetails::noteKeepsToItsBytes_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed"); // "\b" Backspace, "\r" Enter
    QTest::addColumn<bool>("taken");
    const QString full = QString(256, u'x');
    QTest::newRow("the 256th byte") << QString(255, u'x') << u"y"_s << true;
    QTest::newRow("past 256 bytes") << full << u"y"_s << false;
    QTest::newRow("Backspace on a full note") << full << u"\b"_s << true;
    QTest::newRow("two bytes for one left") << QString(255, u'x') << u"é"_s << false;
    QTest::newRow("a line break takes CR LF") << QString(255, u'x') << u"\r"_s << false;
    QTest::newRow("a line break that fits") << QString(254, u'x') << u"\r"_s << true;
    QTest::newRow("full of two-byte characters") << QString(128, u'é') << u"y"_s << false;
}

void tst_CallDetails::noteKeepsToItsBytes() {
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    FakeDialogs dialogs;
    frmCallDetails& window = m_d.open(store::Day16, {0});
    QPlainTextEdit& note = m_d.note();
    // setPlainText sends no key event, so the starting text does not pass through the key check
    // that is tested here.
    note.setPlainText(start);
    // setPlainText leaves the cursor at the start, where Backspace has nothing to delete and the
    // "taken" check would fail.
    note.moveCursor(QTextCursor::End);
    if (typed == u"\b")
        QTest::keyClick(&note, Qt::Key_Backspace);
    else if (typed == u"\r")
        QTest::keyClick(&note, Qt::Key_Return);
    else {
        // The character travels as the event's text with key code 0, so "é" needs no key of its
        // own.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(&note, &key);
    }
    QCOMPARE(note.toPlainText() != start, taken);
    // A balloon has to appear exactly when the key was refused. An accepted key must leave none.
    QCOMPARE(window.findChild<QWidget*>(u"balloonTip"_s) != nullptr, !taken);
    if (!taken) {
        auto* balloon = window.findChild<QWidget*>(u"balloonTip"_s);
        // The texts are gathered from the balloon's labels and searched, so their order and number
        // do not matter.
        QStringList texts;
        for (const QLabel* label : balloon->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(u"Not accepted"_s));
        QVERIFY(texts.contains(mdlTrans::sTrans(864)));
        // The limit is bytes of the code page: the balloon says that letters may take more than one.
        QVERIFY(texts.contains(
            u"A note holds at most 256 characters (fewer with accented or non-Latin letters)."_s));
    }
}

// The stored column is the whole 256-byte note field, filled up with blanks. 150 "é" are 300 bytes
// and are cut to 128 characters, which is 256 bytes. "Call her", CR LF and "back" take 8 + 2 + 4 =
// 14 bytes, which leaves 242 blanks. Row 4 starts with the note "Dentist", so clearing it must
// overwrite text.
void tst_CallDetails::savedNote_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    const QByteArray blanks(256, ' ');
    QTest::newRow("pasted 300 bytes") << 0 << QString(300, u'x') << QByteArray(256, 'x');
    QTest::newRow("pasted two-byte characters, cut on one")
        << 0 << QString(150, u'é') << QString(128, u'é').toUtf8();
    QTest::newRow("two lines") << 0 << u"Call her\nback"_s
                               << (QByteArray("Call her\r\nback") + QByteArray(242, ' '));
    QTest::newRow("cleared") << 4 << QString() << blanks;
    QTest::newRow("never written, left empty") << 0 << QString() << blanks;
}

void tst_CallDetails::savedNote() {
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    const int record = row + 1; // the day's rows are in record order
    // Read before the window opens, so a write caused by opening or showing the call would be
    // noticed as well.
    const QByteArray before = store::bytes(*m_d.f.folder, store::Day16, u"Data"_s);
    frmCallDetails& window = m_d.open(store::Day16, {row});
    const int defaultHeight = m_d.f.gridView().verticalHeader()->defaultSectionSize();
    m_d.note().setPlainText(typed);
    // Closing is what saves the note here; no button is pressed.
    window.close();

    QCOMPARE(m_d.noteBytes(store::Day16, record), stored);
    // The box keeps what was stored.
    QCOMPARE(m_d.note().toPlainText(), QString::fromUtf8(stored).trimmed().replace(u"\r\n"_s, u"\n"_s));
    // Nothing else of the file changed.
    QByteArray expected = before;
    // Overwrites 256 bytes with 256 bytes at the start of the record plus the note's offset in it.
    // The length stays the same, so the comparison covers the records before and after, and this
    // record's other fields.
    expected.replace(common::recordOffset(record) +
                         common::CallRecord::fieldOffset(common::CallRecord::NoteField),
                     256, stored);
    QCOMPARE(store::bytes(*m_d.f.folder, store::Day16, u"Data"_s), expected);
    // The row shows the note as stored, keeps its selection, and is as tall as its note.
    QCOMPARE(m_d.currentRow(), row);
    QCOMPARE(m_d.f.grid().cellText(row, CallsGridModel::BodyColumn), QString::fromUtf8(stored).trimmed());
    // Both sides are booleans: the row must be taller than the default exactly when a note is
    // left. Clearing "Dentist" in row 4 therefore has to bring the row back to normal height.
    QCOMPARE(m_d.f.gridView().rowHeight(row) > defaultHeight, !typed.isEmpty());
}

// After a new read the grid first stands on row 0 and the shown call is selected again a little
// later. The two rows close the window before and after that moment.
void tst_CallDetails::gridReadAgainUnderTheWindow_data() {
    QTest::addColumn<bool>("settled");
    QTest::newRow("closed at once") << false;
    QTest::newRow("closed once the row is selected again") << true;
}

void tst_CallDetails::gridReadAgainUnderTheWindow() {
    QFETCH(bool, settled);
    frmCallDetails& window = m_d.open(store::Day16, {2});
    m_d.note().setPlainText(u"About the invoice"_s);
    // A call ends meanwhile: the line service appends it, and the main window reads the day again.
    common::CallRecord call;
    call.EmergencyMark = u"0"_s;
    call.FlagMark = u"0"_s;
    call.CallType = u"2"_s;
    call.CallerName = u"Zoe"_s;
    call.CallerNumber = u"5557777"_s;
    call.CallDate = u"12/16/2026"_s;
    call.CallTime = u"8:00:00 AM"_s;
    call.Length = u"0:00:03"_s;
    call.ReadMark = u"0"_s;
    call.Response = u"Call"_s;
    // The day has five records, so the new one must be number 6. Records are kept in the order of
    // arrival, while the grid puts Zoe's 8:00:00 AM call first.
    QCOMPARE(common::RecordFile::append(call.encode(), store::Day16), 6);
    // Taken after the append, so the new record belongs to the bytes that must stay as they are.
    const QByteArray before = store::bytes(*m_d.f.folder, store::Day16, u"Data"_s);
    m_d.f.main().RefreshAfterCall();
    QCOMPARE(m_d.f.grid().rowCount(), 6);
    QCOMPARE(m_d.currentRow(), 0); // Zoe, the first row, as a folder opens
    if (settled) {
        // Zoe sorts first: the shown call is row 3 now, and selected again.
        QTRY_COMPARE(m_d.currentRow(), 3);
        QCOMPARE(m_d.f.grid().cellText(3, CallsGridModel::CallerNameColumn), u"Bob Lee"_s);
        QVERIFY(m_d.button(frmCallDetails::PreviousButton)->isEnabled());
    }
    // In the row "closed at once" the grid still stands on Zoe, record 6. A save that went by the
    // current row would write Bob's note into her record.
    window.close();
    const QByteArray after = store::bytes(*m_d.f.folder, store::Day16, u"Data"_s);
    QCOMPARE(m_d.noteBytes(store::Day16, 3).trimmed(), QByteArray("About the invoice"));
    // Record 3 is Bob's. The bytes before it and from record 4 to the end of the file, Zoe's
    // record included, must be untouched.
    QCOMPARE(after.left(common::recordOffset(3)), before.left(common::recordOffset(3)));
    QCOMPARE(after.mid(common::recordOffset(4)), before.mid(common::recordOffset(4)));
}

void tst_CallDetails::callGoneFromItsRecord() {
    FakeDialogs dialogs;
    frmCallDetails& window = m_d.open(store::Day16, {2});
    m_d.note().setPlainText(u"About the invoice"_s);
    // Another program deletes the day's first call: Bob's record moves down, Carol's takes its place.
    QVERIFY(common::RecordFile::remove(store::Day16, 1));
    // Read after the deletion. Row 2 was opened as record 3, which now holds Carol's call, so
    // saving by number alone would give her Bob's note. The close must leave the file alone and
    // show one message.
    const QByteArray before = store::bytes(*m_d.f.folder, store::Day16, u"Data"_s);
    window.close();
    QCOMPARE(store::bytes(*m_d.f.folder, store::Day16, u"Data"_s), before);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.constFirst().prompt, mdlTrans::sTrans(984));
}

// The field column names the input box in the opened window whose text proves that the right
// caller was passed on. Ann's number is in the contact book copied by the test; Bob's is not, so
// his number must appear in a new contact.
void tst_CallDetails::programsOwnWindows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shows");
    QTest::newRow("a contact's caller: the contact")
        << 0 << int(frmCallDetails::ContactButton) << u"frmContact"_s << u"txtContactName"_s
        << u"Ann Example"_s;
    QTest::newRow("another caller: a new contact of them")
        << 2 << int(frmCallDetails::ContactButton) << u"frmContact"_s << u"txtCallerNumber"_s << u"5559876"_s;
    QTest::newRow("call back: the number in the dialer")
        << 2 << int(frmCallDetails::CallBackButton) << u"frmDialer"_s << u"cmbCallNumber"_s << u"5559876"_s;
}

// Opened as the calls toolbar opens it, the window's contact and call back buttons open the program's
// own contact editor and dialer.
void tst_CallDetails::programsOwnWindows() {
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(QString, opened);
    QFETCH(QString, field);
    QFETCH(QString, shows);
    const QString book = m_d.f.folder->path(u"Data/Contactes"_s);
    QVERIFY(QFile::copy(QStringLiteral(VELLUMOR_TEST_DATA "/contacts/Contactes"), book));
    // QFile::copy carries the permissions over, so a book copied from a read-only source tree
    // could not be written without this.
    QVERIFY(QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner));
    // Has to come before load(). The fixture's own window and grid pointers stay null in this
    // test, so its helpers that look up children cannot be used, and widgets are searched from the
    // window passed in.
    m_d.f.connectWindows = nullptr; // the program's own openers
    m_d.f.load();
    m_d.f.open(store::Day16);
    m_d.select({row});
    QString response;
    QString text;
    // The outer call opens the details window and works on it while it is modal. The inner one
    // does the same for the window its button opens. Both texts are copied out because the windows
    // are closed when the checks run.
    const bool details = withModal(
        u"frmCallDetails"_s, [this] { m_d.f.main().tlbrCallsList_ButtonClick(3); },
        [&](QWidget& window) {
            response = window.findChild<QLabel*>(u"lblResponseInf"_s)->text();
            withModal(
                opened, [&] { static_cast<frmCallDetails&>(window).cToolbar1_ButtonClick(button); },
                [&](QWidget& other) {
                    QWidget* box = other.findChild<QWidget*>(field);
                    // The field is a line edit in the contact editor and a combo box in the
                    // dialer. If the inner window or the field does not turn up, the text stays
                    // empty and the last comparison fails.
                    if (auto* line = qobject_cast<QLineEdit*>(box))
                        text = line->text();
                    else if (auto* list = qobject_cast<QComboBox*>(box))
                        text = list->currentText();
                });
        });
    QVERIFY(details);
    QCOMPARE(response, m_d.f.grid().cellText(row, CallsGridModel::ResponseColumn));
    QCOMPARE(text, shows);
}

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_CallDetails)
#include "tst_CallDetails.moc"
