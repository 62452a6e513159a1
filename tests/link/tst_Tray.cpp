/*
 * Puts the main window behind a fake tray and checks how it answers calls, clicks and line
 * reports. Apart from the checks of balloonMarkup, a test builds a new set of forms with load(),
 * then acts through FakeSysTray::last or by emitting the Received signals that the line service's
 * messages arrive on. The outcome is read from the text log the fake tray writes, from the
 * window's state and from the new-call counter. The counter and flags in mdlFunctions are globals,
 * so init() resets them before a test, while cleanup() drops the forms and then the folder.
 */
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include "ChannelProtocol.h"
#include "Forms.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "frmMain.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace mf = mdlFunctions;

namespace {

enum class Stop { LeftClick, RightClick, BalloonClick, WindowShown };

} // namespace

// QTest keeps column values by metatype, so Stop needs this to be used in addColumn and QFETCH.
// The macro specializes a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Stop)

// The main window's tray icon: blinking after calls, the clicks on the icon and on its balloons, with
// a fake tray and the line service's reports handed to the service manager.
class tst_Tray final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blinksUntilTheUserLooks_data();
    void blinksUntilTheUserLooks();
    void leftClickWhileStarting();
    void rightClickLeavesTheWindowHidden();
    void rightClickShowsTheTrayMenu();
    void trayMenuItems_data();
    void trayMenuItems();
    void lineChecksFollowTheReports_data();
    void lineChecksFollowTheReports();
    void balloonClick_data();
    void balloonClick();
    void sameIconChangesNothing();
    void balloonTextShowsItsCharacters_data();
    void balloonTextShowsItsCharacters();

private:
    frmMain& load();
    // Plays the line service's idle message. From a count of 0, one such message makes
    // lNewCallsCount 1 and starts the blinking.
    void endOfCall() {
        emit m_forms->Proc()->udiIdle.Received(
            ChannelProtocol::message(ChannelProtocol::Tapi_Idle, {u"0"_s, u"2"_s}));
    }
    // The timer is found by its object name, so renaming it in the window gives a null pointer
    // here, not a failed check.
    bool blinking(frmMain& main) const { return main.findChild<QTimer*>(u"tmrBlink"_s)->isActive(); }
    // Keeps the log entries that contain "icon", which leaves out the menu and balloon entries the
    // tests look up separately.
    QStringList icons() const { return m_trayLog.filter(u"icon"_s); }
    // The tray menu's items by key, the entry that runs each.
    QAction* trayItem(const QString& key) const {
        // Null until a menu has been shown, so tests right-click before they ask for an item.
        QMenu* menu = FakeSysTray::last->shownMenu;
        return menu ? menu->findChild<QAction*>(key) : nullptr;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    QStringList m_trayLog;
    // What the tray menu asked to open, written by the fake handlers that load() installs.
    QStringList m_opened;
};

void tst_Tray::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // A result other than 0 ends init() with a failure, and the test's body is then not run.
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    mf::bAppExiting = false;
    mf::bIdleHandled = false;
    mf::bEndActionsDone = false;
    // Tests compare the count with absolute values, such as 1 after one call, so a leftover from
    // an earlier test would break them.
    mf::lNewCallsCount = 0;
    NTServiceControl::bRunAsProc = false;
    m_trayLog.clear();
    m_opened.clear();
}

void tst_Tray::cleanup() {
    // The forms go first, so the program folder still exists while the windows are being
    // destroyed.
    m_forms.reset();
    m_folder.reset();
}

// The returned window belongs to m_forms, so the reference holds until cleanup() or another
// load().
frmMain& tst_Tray::load() {
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    parts.launcher = std::make_shared<FakeLauncher>();
    m_forms = std::make_unique<Forms>(std::move(parts));
    // The windows the tray menu opens, as fakes.
    CommandWindows& windows = m_forms->Windows();
    windows.contactList = [this] { m_opened << u"contacts"_s; };
    windows.properties = [this](const QString& page) { m_opened << u"properties "_s + page; };
    windows.answeringMode = [this] { m_opened << u"answering mode"_s; };
    frmMain& main = m_forms->Main();
    // Drops what the tray logged while the window was being built, so that a test sees just the
    // entries its own actions cause.
    m_trayLog.clear();
    return main;
}

void tst_Tray::blinksUntilTheUserLooks_data() {
    QTest::addColumn<Stop>("stop");
    // Tells whether the call is still counted after the blinking stops.
    QTest::addColumn<bool>("counted");
    QTest::newRow("left click") << Stop::LeftClick << false;
    QTest::newRow("right click") << Stop::RightClick << false;
    QTest::newRow("balloon click") << Stop::BalloonClick << false;
    QTest::newRow("window shown") << Stop::WindowShown << true;
}

void tst_Tray::blinksUntilTheUserLooks() {
    QFETCH(Stop, stop);
    QFETCH(bool, counted);
    frmMain& main = load();
    endOfCall();
    QVERIFY(blinking(main));
    QCOMPARE(mf::lNewCallsCount, 1);
    // Four changes at 700 ms take about 2.8 seconds; the longer limit leaves room for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(icons().size() >= 4, 10000);
    // The icon's place is empty and full in turns, every 700 ms.
    QCOMPARE(icons().mid(0, 4),
             (QStringList{u"icon empty"_s, u"icon shown"_s, u"icon empty"_s, u"icon shown"_s}));
    // Three gaps are checked between the first four changes. The lower bound of 600 ms allows a
    // timer that fires a little early, the upper one a busy machine.
    const QList<qint64>& at = FakeSysTray::last->iconChanges;
    for (int i = 1; i < 4; ++i)
        QVERIFY2(at[i] - at[i - 1] >= 600 && at[i] - at[i - 1] < 3000,
                 qPrintable(QString::number(at[i] - at[i - 1])));

    switch (stop) {
    case Stop::LeftClick:
        FakeSysTray::last->click(frmSysTray::LeftButton);
        break;
    case Stop::RightClick:
        FakeSysTray::last->click(frmSysTray::RightButton);
        break;
    case Stop::BalloonClick:
        FakeSysTray::last->clickBalloon();
        break;
    case Stop::WindowShown:
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        break;
    }
    // Read without waiting, so the click or the showing must stop the timer before control returns
    // here.
    QVERIFY(!blinking(main));
    // Stopping always leaves the icon shown.
    QVERIFY(FakeSysTray::last->iconShown());
    // If the stop falls in the empty half of a blink, the icon has to be put back, which adds a
    // last "icon shown" entry.
    QCOMPARE(icons().constLast(), u"icon shown"_s);
    // Looking at the tray tells the count back to 0; seeing the window does not.
    QCOMPARE(mf::lNewCallsCount, counted ? 1 : 0);
}

void tst_Tray::leftClickWhileStarting() {
    frmMain& main = load();
    mf::bLoading = true;
    FakeSysTray::last->click(frmSysTray::LeftButton);
    // Put back before the first check, because a failing check returns at once and would leave the
    // flag set for later tests.
    mf::bLoading = false;
    QCOMPARE(m_trayLog.filter(u"balloon"_s),
             QStringList{u"balloon 1 30000: Vellumor 1.1 | Starting the line service..."_s});
    QVERIFY(!main.isVisible());

    // Qt counts a minimized window as visible, so isVisible() alone would not prove that the click
    // restored it.
    main.showMinimized();
    FakeSysTray::last->click(frmSysTray::LeftButton);
    QVERIFY(main.isVisible());
    QVERIFY(!main.isMinimized());
    QVERIFY(!main.isMaximized());
}

void tst_Tray::rightClickLeavesTheWindowHidden() {
    frmMain& main = load();
    endOfCall();
    FakeSysTray::last->click(frmSysTray::RightButton);
    QVERIFY(!blinking(main));
    QVERIFY(!main.isVisible());
    QCOMPARE(mf::lNewCallsCount, 0);
}

void tst_Tray::rightClickShowsTheTrayMenu() {
    frmMain& main = load();
    FakeSysTray::last->click(frmSysTray::RightButton);
    // The whole log is compared, so this also shows that a right click without a preceding call
    // changes no icon and opens no balloon.
    QCOMPARE(m_trayLog, QStringList{u"menu mnuSysTry at cursor"_s});
    QStringList items;
    for (const QAction* action : FakeSysTray::last->shownMenu->actions())
        items << action->objectName();
    // Compares the order as well as the keys, which are spelled as the menu has them.
    QCOMPARE(items, (QStringList{u"stExit"_s, u"st4"_s, u"srContacts"_s, u"st3"_s, u"stProporties"_s,
                                 u"srAnsweringMode"_s, u"st2"_s, u"stCloseLine"_s, u"stOpenLine"_s, u"st1"_s,
                                 u"stShow"_s}));
    // A left click shows the window, and no menu.
    m_trayLog.clear();
    FakeSysTray::last->click(frmSysTray::LeftButton);
    QVERIFY(main.isVisible());
    QVERIFY(m_trayLog.filter(u"menu"_s).isEmpty());
}

void tst_Tray::trayMenuItems_data() {
    // Each row expects exactly one effect: a window opened, the main window shown, or the program
    // left.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("exited");
    QTest::newRow("stShow") << u"stShow"_s << QString() << true << false;
    QTest::newRow("stExit") << u"stExit"_s << QString() << false << true;
    QTest::newRow("srContacts") << u"srContacts"_s << u"contacts"_s << false << false;
    QTest::newRow("stProporties") << u"stProporties"_s << u"properties 1"_s << false << false;
    QTest::newRow("srAnsweringMode") << u"srAnsweringMode"_s << u"answering mode"_s << false << false;
}

void tst_Tray::trayMenuItems() {
    QFETCH(QString, key);
    QFETCH(QString, opened);
    QFETCH(bool, shown);
    QFETCH(bool, exited);
    frmMain& main = load();
    FakeSysTray::last->click(frmSysTray::RightButton);
    QAction* item = trayItem(key);
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    item->trigger();
    // Comparing the whole list also catches an item that runs its handler twice or runs a second
    // one.
    QCOMPARE(m_opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(main.isVisible(), shown);
    // Exit unloads the window but does not destroy it, as the object is still read here.
    QCOMPARE(main.IsUnloaded(), exited);
}

void tst_Tray::lineChecksFollowTheReports_data() {
    // The expected check depends on the mode alone: "0" is on and "1" is off, whether automatic is
    // "True" or "False".
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<bool>("lineOn");
    QTest::newRow("on") << u"0"_s << u"False"_s << true;
    QTest::newRow("off") << u"1"_s << u"False"_s << false;
    QTest::newRow("automatic, on") << u"0"_s << u"True"_s << true;
    QTest::newRow("automatic, off") << u"1"_s << u"True"_s << false;
}

void tst_Tray::lineChecksFollowTheReports() {
    QFETCH(QString, mode);
    QFETCH(QString, automatic);
    QFETCH(bool, lineOn);
    load();
    FakeSysTray::last->click(frmSysTray::RightButton);
    const auto checks = [this] {
        // The items are used without a null check, which relies on the right click above having
        // shown the menu.
        return QList<bool>{trayItem(u"stOpenLine"_s)->isChecked(), trayItem(u"stCloseLine"_s)->isChecked()};
    };
    // Before the first report neither is checked.
    QCOMPARE(checks(), (QList<bool>{false, false}));
    // From the state before to the one reported.
    for (const QString& before : {u"1"_s, u"0"_s}) {
        // The first report sets a known state and the second the one under test. For mode "0" this
        // covers off to on, then on to on, so a repeated report must not flip the checks.
        emit m_forms->Proc()->udiIn.Received(
            ChannelProtocol::message(ChannelProtocol::LineStatus, {u"0"_s, before, u"False"_s}));
        emit m_forms->Proc()->udiIn.Received(
            ChannelProtocol::message(ChannelProtocol::LineStatus, {u"0"_s, mode, automatic}));
        QCOMPARE(checks(), (QList<bool>{lineOn, !lineOn}));
    }
}

void tst_Tray::balloonClick_data() {
    QTest::addColumn<QString>("callStatus");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no call") << u"NOTHING"_s << true;
    QTest::newRow("ringing") << u"INCOME"_s << false;
    QTest::newRow("answered") << u"ANSWERED"_s << false;
}

void tst_Tray::balloonClick() {
    QFETCH(QString, callStatus);
    QFETCH(bool, shown);
    frmMain& main = load();
    // Set directly instead of through calls; 3 shows that the click clears the whole count and
    // does not just take one off.
    mf::lNewCallsCount = 3;
    m_forms->Proc()->sCallStatus = callStatus;
    FakeSysTray::last->clickBalloon();
    // During a call the call controller is opened instead of the main window.
    QCOMPARE(main.isVisible(), shown);
    QCOMPARE(mf::lNewCallsCount, 0);
}

void tst_Tray::sameIconChangesNothing() {
    load();
    frmSysTray& tray = *FakeSysTray::last;
    // The icon starts out shown, so the first call logs nothing. The next one empties it, the
    // repeat is ignored and the last shows it again: four calls, two entries.
    tray.IconHandle(true);
    tray.IconHandle(false);
    tray.IconHandle(false);
    tray.IconHandle(true);
    QCOMPARE(icons(), (QStringList{u"icon empty"_s, u"icon shown"_s}));
}

void tst_Tray::balloonTextShowsItsCharacters_data() {
    QTest::addColumn<QString>("text");
    // The two blanks before the number matter too: HTML folds a run of blanks into one, so the
    // markup has to preserve them.
    QTest::newRow("tags") << u"<b>Ann</b>  5551234"_s;
    QTest::newRow("ampersand") << u"Smith & Sons  5551234"_s;
    QTest::newRow("less than") << u"A<B  5551234"_s;
    QTest::newRow("plain") << u"Ann  5551234 - Ann Example"_s;
}

void tst_Tray::balloonTextShowsItsCharacters() {
    QFETCH(QString, text);
    // As a reader of markup (Qt's own balloon, a desktop's notification service) shows it.
    const QString written = balloonMarkup(text);
    // Text that does not look like markup is shown as it stands, so it must not contain escapes;
    // otherwise the reader would see "&amp;" for "&".
    const QString shown =
        Qt::mightBeRichText(written) ? QTextDocumentFragment::fromHtml(written).toPlainText() : written;
    QCOMPARE(shown, text);
}

QTEST_MAIN(tst_Tray)
#include "tst_Tray.moc"
