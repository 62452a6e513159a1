/*
 * Drives the dialer window through its own controls and checks the outcome in three places: the
 * commands that reach the ChannelPeer, the bytes of the Data/DialCalls file, and the globals in
 * mdlFunctions. init() builds a new CallWindowsFixture and FakeDialogs before every data row and
 * cleanup() drops them after it. Tests place a call with click() and then play its progress by
 * handing reports to on107 and on110. The order matters: the numbers file has to be in place
 * before the first use of dialer() or number(), because the list is filled when the window loads.
 */
#include <csignal>
#include <optional>

#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CallWindowsFixture.h"
#include "FakeDialogs.h"
#include "frmDialer.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace mf = mdlFunctions;

namespace {

// Builds the exact bytes a saved list has: every number, the last included, is followed by CR LF.
// One seven-digit number thus takes 9 bytes, and an empty list gives no bytes.
QByteArray lines(const QStringList& numbers) {
    QByteArray bytes;
    for (const QString& number : numbers)
        bytes += number.toUtf8() + "\r\n";
    return bytes;
}

// Files of this process may grow no bigger than the limit while it lives; writing more fails rather than
// ending the process.
class FileSizeLimit {
public:
    // Lowers only the soft limit. The hard limit is carried over in rlim_max, because a process
    // without privileges that lowers it can't raise it again, and the destructor has to restore
    // the old value.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // returns an error that the code under test can handle.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        // The handler comes back only after the old limit does, so no write can meet the low limit
        // with the default action in force.
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, at the end of its own life, so
    // copying is ruled out.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

// Pads n to four digits after 555, so numbersFrom(1, 7) runs from 5550001 to 5550007. All numbers
// have the same length and differ as long as n stays below 10000.
QStringList numbersFrom(int first, int count) {
    QStringList numbers;
    for (int n = first; n < first + count; ++n)
        numbers << u"555%1"_s.arg(n, 4, 10, QLatin1Char('0'));
    return numbers;
}

} // namespace

// The dialer: its keypad, the calls it places on the command channel, the dialled numbers it keeps,
// what it shows while a call it placed runs and ends, and its opening as a modal window.
class tst_Dialer final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keypadAndTyping_data();
    void keypadAndTyping();
    void placesCalls_data();
    void placesCalls();
    void hangsUp();
    void withoutTheLineService_data();
    void withoutTheLineService();
    void dialledNumbers_data();
    void dialledNumbers();
    void unsavedNumbersAreReported_data();
    void unsavedNumbersAreReported();
    void followsTheDialledCall_data();
    void followsTheDialledCall();
    void dialledCallEndsWithItsDialerClosed();
    void opensModal_data();
    void opensModal();

private:
    frmDialer& dialer() { return m_f->windows->Dialer(); }
    QComboBox& number() { return *dialer().cmbCallNumber; }
    // A click on a button or on the green marker.
    void click(const QString& control) {
        // Picture1 is reached as a plain QWidget, which has no click(), so it gets a real mouse
        // press and release. The other controls go through QPushButton::click(), which does
        // nothing on a disabled button.
        if (control == u"Picture1")
            QTest::mouseClick(dialer().findChild<QWidget*>(control), Qt::LeftButton);
        else
            dialer().findChild<QPushButton*>(control)->click();
    }
    // True just when both call buttons are enabled; a false result means that at least one of them
    // is disabled.
    bool callButtonsEnabled() {
        return dialer().findChild<QPushButton*>(u"cndSend"_s)->isEnabled() &&
               dialer().findChild<QPushButton*>(u"cmdRecCall"_s)->isEnabled();
    }
    QString numbersPath() const { return m_f->folder->path(u"Data/DialCalls"_s); }
    // Gives "(none)" when the file can't be opened, which keeps a missing file apart from an empty
    // one in the comparisons.
    QByteArray numbersFile() const {
        QFile file(numbersPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // WriteOnly truncates, so the bytes replace whatever the file held. A short write counts as
    // failure.
    bool writeNumbers(const QByteArray& bytes) const {
        QFile file(numbersPath());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QStringList listed() {
        QStringList items;
        for (int i = 0; i < number().count(); ++i)
            items << number().itemText(i);
        return items;
    }

    // Declared before m_dialogs so that destruction, which runs in reverse order, follows the
    // order of cleanup(): the dialogs go first, then the fixture.
    std::unique_ptr<CallWindowsFixture> m_f;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

// QTest calls this before every data row, so no window or file carries over from the row before.
// When a check in here fails, the test function is skipped for that row.
void tst_Dialer::init() {
    m_f = std::make_unique<CallWindowsFixture>();
    QVERIFY(m_f->make());
    m_dialogs = std::make_unique<FakeDialogs>();
}

void tst_Dialer::cleanup() {
    m_dialogs.reset();
    m_f.reset();
}

void tst_Dialer::keypadAndTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("number");
    QTest::newRow("keys on an empty box") << QString() << u"12#"_s << u"12#"_s;
    QTest::newRow("typed, then keys") << u"555"_s << u"0*9"_s << u"5550*9"_s;
    QTest::newRow("all twelve keys") << QString() << u"1234567890*#"_s << u"1234567890*#"_s;
}

void tst_Dialer::keypadAndTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, keys);
    QFETCH(QString, number);
    // Only the star and the ladder have names of their own. Any other key falls back to "cmd" plus
    // the character, so 5 clicks cmd5.
    const QHash<QChar, QString> buttons = {{u'*', u"cmdAsterisk"_s}, {u'#', u"cmdLadder"_s}};
    // The member needs this-> here because the fetched column is also called number and hides it.
    QTest::keyClicks(this->number().lineEdit(), typed);
    for (const QChar key : keys)
        click(buttons.value(key, u"cmd"_s + key));
    QCOMPARE(this->number().currentText(), number);
}

void tst_Dialer::placesCalls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("standard call") << u"cndSend"_s << u"CallOut\r\n5551234"_s << false;
    QTest::newRow("recorded call") << u"cmdRecCall"_s << u"CallOutRec\r\n5551234"_s << true;
    QTest::newRow("the green marker: a recorded call") << u"Picture1"_s << u"CallOutRec\r\n5551234"_s << true;
}

void tst_Dialer::placesCalls() {
    QFETCH(QString, control);
    QFETCH(QString, sent);
    QFETCH(bool, recorded);
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    // Both flags start as the opposite of what is expected, and the seconds start at 9. The checks
    // below can pass only if placing the call sets each of the three.
    mf::bCallOutStandard = recorded;
    mf::bCallOutRecord = !recorded;
    mf::lCallOutSeconds = 9;
    number().setEditText(u"5551234"_s);
    click(control);
    QVERIFY(line->waitFor(sent));
    // waitFor() has seen the command arrive; comparing the whole list then shows that nothing else
    // was sent with it.
    QCOMPARE(CallWindowsFixture::texts(*line), QStringList{sent});
    QCOMPARE(mf::bCallOutStandard, !recorded);
    QCOMPARE(mf::bCallOutRecord, recorded);
    QCOMPARE(mf::lCallOutSeconds, 0);
    QCOMPARE(numbersFile(), QByteArray("5551234\r\n"));
    QCOMPARE(number().currentText(), u"5551234"_s);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_Dialer::hangsUp() {
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    // Set by hand, as no call is placed here, so that the check below can tell whether the hang-up
    // touches it.
    mf::bCallOutRecord = true;
    // Without a number the call buttons send nothing; the hang-up that follows is all that comes.
    number().setEditText(QString());
    click(u"cndSend"_s);
    click(u"cmdRecCall"_s);
    click(u"cmdEnd"_s);
    QVERIFY(line->waitFor(u"DropCall"_s));
    QCOMPARE(CallWindowsFixture::texts(*line), QStringList{u"DropCall"_s});
    // The end of the call resets the dialer, not the hang-up.
    QVERIFY(mf::bCallOutRecord);
    // Loading the dialer made the file, and the clicks without a number added nothing to it.
    QCOMPARE(numbersFile(), QByteArray());
}

void tst_Dialer::withoutTheLineService_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("standard call") << u"cndSend"_s;
    QTest::newRow("recorded call") << u"cmdRecCall"_s;
    QTest::newRow("the green marker") << u"Picture1"_s;
    QTest::newRow("hang up") << u"cmdEnd"_s;
}

// With no line controller connected, a click must change nothing but the status text: the stored
// number stays alone in the file, and the seconds keep the 9 set here.
void tst_Dialer::withoutTheLineService() {
    QFETCH(QString, control);
    QVERIFY(writeNumbers("5559876\r\n"));
    mf::lCallOutSeconds = 9;
    number().setEditText(u"5551234"_s);
    click(control);
    QCOMPARE(dialer().StatusText(), mdlTrans::sTrans(900));
    QCOMPARE(numbersFile(), QByteArray("5559876\r\n"));
    QVERIFY(!mf::bCallOutStandard && !mf::bCallOutRecord);
    QCOMPARE(mf::lCallOutSeconds, 9);
}

void tst_Dialer::dialledNumbers_data() {
    // An empty optional means that no file is written at all, which differs from a file without
    // content.
    QTest::addColumn<std::optional<QByteArray>>("before");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("dialled");
    QTest::addColumn<QStringList>("after");
    const QStringList seven = numbersFrom(1, 7);
    QTest::newRow("no file yet") << std::optional<QByteArray>() << QStringList() << u"5551234"_s
                                 << QStringList{u"5551234"_s};
    // seven[4] is 5550005. It moves to the front and the other six keep their order, so the list
    // stays at seven.
    QTest::newRow("the fifth goes to the head")
        << std::optional(lines(seven)) << seven << seven[4]
        << QStringList{seven[4], seven[0], seven[1], seven[2], seven[3], seven[5], seven[6]};
    const QStringList thirty = numbersFrom(1, 30);
    // 5559999 goes in front and mid(0, 29) keeps 5550001 to 5550029. 5550030, the last line, drops
    // out and the list stays at thirty.
    QTest::newRow("a new number past thirty: the oldest goes")
        << std::optional(lines(thirty)) << thirty << u"5559999"_s
        << QStringList{u"5559999"_s} + thirty.mid(0, 29);
    // The load skips the blank line and takes a bare LF as a line end, but still offers 5551234
    // twice. The repeat goes only when the next call saves the list, and the first occurrence
    // keeps its place.
    QTest::newRow("edited by hand: each number once, no blank lines")
        << std::optional(QByteArray("5551234\r\n\r\n5559876\n5551234\r\n"))
        << QStringList{u"5551234"_s, u"5559876"_s, u"5551234"_s} << u"5550000"_s
        << QStringList{u"5550000"_s, u"5551234"_s, u"5559876"_s};
    // Numbers are compared exactly: Ann doesn't replace ann, and the leading blank of " 5551234"
    // survives both load and save.
    QTest::newRow("letter case and blanks count")
        << std::optional(QByteArray("ann\r\n 5551234\r\n")) << QStringList{u"ann"_s, u" 5551234"_s}
        << u"Ann"_s << QStringList{u"Ann"_s, u"ann"_s, u" 5551234"_s};
}

void tst_Dialer::dialledNumbers() {
    QFETCH(std::optional<QByteArray>, before);
    QFETCH(QStringList, offered);
    QFETCH(QString, dialled);
    QFETCH(QStringList, after);
    if (before)
        QVERIFY(writeNumbers(*before));
    // The load offers the numbers, the newest in the box; a missing file is made empty.
    QCOMPARE(listed(), offered);
    QCOMPARE(number().currentText(), offered.value(0));
    // Loading leaves an existing file byte for byte as it was, even one edited by hand; only a
    // call rewrites it.
    QCOMPARE(numbersFile(), before.value_or(QByteArray()));

    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    number().setEditText(dialled);
    click(u"cndSend"_s);
    // Read straight after the click, before any wait, so the list must be saved within the click
    // itself.
    QCOMPARE(numbersFile(), lines(after));
    QCOMPARE(listed(), after);
    QCOMPARE(number().currentText(), dialled);
    QVERIFY(line->waitFor(u"CallOut\r\n"_s + dialled));
}

void tst_Dialer::unsavedNumbersAreReported_data() {
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("a folder in its place") << true << QStringList();
    QTest::newRow("no room to write it") << false << QStringList{u"5559876"_s};
}

void tst_Dialer::unsavedNumbersAreReported() {
    QFETCH(bool, folderInItsPlace);
    QFETCH(QStringList, offered);
    // A folder under the file's name can be neither read nor written as a file, hence the empty
    // list offered in that row.
    if (folderInItsPlace)
        QVERIFY(QDir().mkpath(numbersPath()));
    else
        QVERIFY(writeNumbers(lines(offered)));
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    QCOMPARE(listed(), offered);
    number().setEditText(u"5551234"_s);
    {
        // The file may be read but no longer be written: nothing bigger than its bytes fits.
        const FileSizeLimit limit(folderInItsPlace ? RLIM_INFINITY : 12);
        // The file holds 9 bytes and the new list would need 18, so a limit of 12 stops the save.
        // Only the click runs inside this block; the limit is lifted again before the checks.
        click(u"cmdRecCall"_s);
    }
    // The number typed is dialled all the same, and the user is told.
    QVERIFY(line->waitFor(u"CallOutRec\r\n5551234"_s));
    QCOMPARE(CallWindowsFixture::texts(*line), QStringList{u"CallOutRec\r\n5551234"_s});
    QVERIFY(mf::bCallOutRecord);
    QCOMPARE(number().currentText(), u"5551234"_s);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].prompt,
             mf::FillPlaceholder(mdlTrans::sTrans(901), QDir(numbersPath()).absolutePath()));
    // The failed save must leave the earlier list whole, neither cut short nor emptied.
    if (!folderInItsPlace)
        QCOMPARE(numbersFile(), lines(offered));
}

void tst_Dialer::followsTheDialledCall_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("standard call") << u"cndSend"_s << false;
    QTest::newRow("recorded call") << u"cmdRecCall"_s << true;
}

void tst_Dialer::followsTheDialledCall() {
    QFETCH(QString, control);
    QFETCH(bool, recorded);
    using namespace ChannelProtocol;
    // These are the same two settings under which dialledCallEndsWithItsDialerClosed() gets a
    // balloon for an ordinary call, so the missing balloon at the end is due to the call having
    // been dialled here.
    mf::bDCViewCD = true;
    mf::lCallDisplayStyleDiconnect = 1;
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    number().setEditText(u"5551234"_s);
    click(control);

    m_f->on107(Tapi_Dialing, {u"0"_s});
    QCOMPARE(dialer().StatusText(), u"Dialling 5551234"_s);
    QVERIFY(!callButtonsEnabled());
    m_f->on107(Tapi_Connected, {u"0"_s});
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].prompt, mdlTrans::sTrans(370));
    // The timer runs only for a recorded call, where it moves the status text on. That text needs
    // a running event loop, so the recorded row polls for up to five seconds.
    QCOMPARE(dialer().Timer1.isActive(), recorded);
    if (recorded)
        QTRY_COMPARE_WITH_TIMEOUT(dialer().StatusText(), u"Recording 0:00:01"_s, 5000);
    else
        QCOMPARE(dialer().StatusText(), u"Connected"_s);

    m_f->on110(Tapi_Idle, {u"0"_s, recorded ? u"4"_s : u"1"_s});
    QCOMPARE(dialer().StatusText(), u"Ready"_s);
    QVERIFY(callButtonsEnabled());
    QVERIFY(!dialer().Timer1.isActive());
    QVERIFY(!mf::bCallOutStandard && !mf::bCallOutRecord);
    QCOMPARE(mf::lCallOutSeconds, 0);
    // A call placed here is counted and blinks, but is not announced.
    QCOMPARE(mf::lNewCallsCount, 1);
    QVERIFY(m_f->main->log.contains(u"blink"_s));
    QVERIFY(m_f->main->entries(u"balloon"_s).isEmpty());
}

void tst_Dialer::dialledCallEndsWithItsDialerClosed() {
    using namespace ChannelProtocol;
    mf::bDCViewCD = true;
    mf::lCallDisplayStyleDiconnect = 1;
    std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    number().setEditText(u"5551234"_s);
    click(u"cmdRecCall"_s);
    m_f->on107(Tapi_Dialing, {u"0"_s});
    m_f->on107(Tapi_Connected, {u"0"_s});
    // The user closes the dialer while the call runs.
    delete &dialer();
    QVERIFY(!m_f->windows->DialerLoaded());
    m_f->on110(Tapi_Idle, {u"0"_s, u"4"_s});
    QVERIFY(!mf::bCallOutStandard && !mf::bCallOutRecord);
    QVERIFY(m_f->main->entries(u"balloon"_s).isEmpty());
    // The next call is nobody's dialled call: its end is announced.
    m_f->on107(Tapi_Incomming, {u"0"_s, u"False"_s});
    // A balloon here also shows that the mark of a dialled call was cleared with that call and
    // doesn't silence the next one.
    m_f->on110(Tapi_Idle, {u"0"_s, u"2"_s});
    QCOMPARE(m_f->main->entries(u"balloon"_s).size(), 1);
}

void tst_Dialer::opensModal_data() {
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<QString>("shown");
    QTest::newRow("with a caller's number") << std::optional(u"5550000"_s) << u"5550000"_s;
    QTest::newRow("without: the newest dialled") << std::optional<QString>() << u"5559876"_s;
}

void tst_Dialer::opensModal() {
    QFETCH(std::optional<QString>, given);
    QFETCH(QString, shown);
    QVERIFY(writeNumbers("5559876\r\n5551234\r\n"));
    QString seen;
    bool loaded = false;
    // ShowDialer() returns only once the window is closed, so the check is queued beforehand and
    // runs in the modal event loop. It has to close the dialer itself, and it keeps what it saw in
    // locals because the window is gone afterwards.
    QTimer::singleShot(0, this, [&] {
        auto* open = qobject_cast<frmDialer*>(QApplication::activeModalWidget());
        QVERIFY(open);
        loaded = m_f->windows->DialerLoaded();
        seen = open->cmbCallNumber->currentText();
        open->close();
    });
    m_f->windows->ShowDialer(given);
    // A failed check in the lambda only leaves the lambda. loaded then stays false, and this line
    // ends the test.
    QVERIFY(loaded);
    QCOMPARE(seen, shown);
    // Closed, it is unloaded: the next opening reads the numbers afresh.
    QVERIFY(!m_f->windows->DialerLoaded());
}

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(tst_Dialer)
#include "tst_Dialer.moc"
