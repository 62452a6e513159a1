/*
 * Feeds the line service's reports straight into the service manager's channel ends and checks
 * what comes out at the faked main window, tray and call controls. Each test starts from a freshly
 * loaded frmProc, known global options and empty logs, then emits a report and compares the log
 * entries, the call status or the stored settings. Reports of one call build on each other: the
 * incoming call comes first, then the caller, then the end, which counts the unheard calls from
 * the records on disk. A call must therefore be listed there before its end is reported.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "ChannelPeer.h"
#include "AppPaths.h"
#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "LinkFakes.h"
#include "ProgramFolder.h"
#include "RecordFile.h"
#include "RegionalFormat.h"
#include "frmMessenger.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlModemState.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace mf = mdlFunctions;

namespace {

const QString Incoming = u"Events\\TabInCommingCall"_s;

// Keyword and fields are joined by the protocol's own function, with CR LF between them; the mail
// requests further down use another separator.
QString report(QStringView keyword, const QStringList& fields) {
    return ChannelProtocol::message(keyword, fields);
}

// Eight fields in a fixed order. The sixth says whether the caller is shown, the seventh gives the
// display style and the eighth asks for the call controller, which stays off here.
QString callerId(const QString& name, const QString& number, const QString& contact,
                 const QString& picture = {}, const QString& show = u"True"_s, const QString& style = {}) {
    return report(ChannelProtocol::Tapi_CID,
                  {u"0"_s, name, number, contact, picture, show, style, u"False"_s});
}

// Exactly as the faked main window logs it, so the blanks count: in the texts passed in, name and
// number stand two blanks apart.
QString balloon(const QString& title, const QString& text) {
    return u"balloon 1 30000: "_s + title + u" | "_s + text;
}

// A call as the line service lists it when the call ends: its record in the day's folder, first in
// Recent Calls; readMark "0" for a call not heard yet. Its record number, 0 when it was not written.
int listCall(const QString& readMark = u"0"_s, QDate day = QDate::currentDate()) {
    // Without the folders there is nowhere to write, and 0 tells the caller so. The tests check
    // for a number above 0 before they go on.
    if (!QDir().mkpath(common::programPath(u"\\Data\\Log"_s)) || !common::makeDayFolder(day))
        return 0;
    // Each call listed is the same one from Ann; only its day, time and read mark differ.
    common::CallRecord call;
    call.CallType = u"2"_s;
    call.CallerName = u"Ann"_s;
    call.CallerNumber = u"5551234"_s;
    call.CallDate = common::shortDate(day);
    call.CallTime = common::longTime(QTime::currentTime());
    call.Length = u"0:00:12"_s;
    call.LineNumber = u"0"_s;
    call.ReadMark = readMark;
    return common::RecordFile::append(call.encode(), common::dayFolderKey(day), 30);
}

} // namespace

// The service manager's reactions to the line service's reports, with the main window, the tray and
// the call controls faked and the reports handed to its channel ends.
class tst_Reports final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statusTexts_data();
    void statusTexts();
    void mailProgressOnlyInTheMainWindow();
    void lineStatus_data();
    void lineStatus();
    void lineClosedUntilItsDeviceIsThere_data();
    void lineClosedUntilItsDeviceIsThere();
    void incomingCall_data();
    void incomingCall();
    void callerTextsArePlainOnTheCard();
    void contactPicture_data();
    void contactPicture();
    void endOfCallActsOnce_data();
    void endOfCallActsOnce();
    void endOfCallNotification_data();
    void endOfCallNotification();
    void countOfEndedCalls();
    void callerOptionsLastUntilTheCallEnds();
    void dialledCalls_data();
    void dialledCalls();
    void mailRequest_data();
    void mailRequest();
    void unloadMeExits();
    void refreshAfterRemoteAccess();

private:
    // Emitting the channel end's own signal stands in for a text from another process. The
    // handlers run before emit returns, so the tests can mostly check results on the next line
    // without waiting.
    void on107(const QString& text) { emit m_proc->udiIn.Received(text); }
    void on109(const QString& text) { emit m_proc->uDiCallerID.Received(text); }
    void on110(const QString& text) { emit m_proc->udiIdle.Received(text); }
    void on111(const QString& text) { emit m_proc->udiMail.Received(text); }
    QStringList balloons() const { return m_main->entries(u"balloon"_s); }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeMainWindow> m_main;
    std::shared_ptr<FakeLauncher> m_launcher;
    // Held by value and lent to frmProc by address. It is declared before m_proc, so it is
    // destroyed after it.
    FakeCallControls m_calls;
    std::unique_ptr<frmProc> m_proc;
};

// The options are globals that one test leaves behind for the next, so the ones these tests depend
// on are set here. Tests then change only what their own case needs.
void tst_Reports::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // The expected texts in this file are the English ones, so that translation has to be loaded
    // first.
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    mf::bICViewCD = true;
    // Style 1 shows a balloon and style 0 a card, for incoming and for ended calls alike.
    mf::lCallDisplayStyleIncomming = 1;
    mf::bViewLineControl_IC = false;
    mf::bWhenCallerID = false;
    mf::bDCViewCD = true;
    mf::lCallDisplayStyleDiconnect = 1;
    mf::bOnlyIfGotMessage = false;
    mf::bOpenApplication_DC = false;
    mf::bAnimate = false;
    mf::bClosePersonalAfter = false;
    resetCallState();
    // A new value at the same address, so no log or dialer setting is carried over from the test
    // before.
    m_calls = FakeCallControls();
    m_main = std::make_unique<FakeMainWindow>();
    m_launcher = std::make_shared<FakeLauncher>();
    m_proc = std::make_unique<frmProc>(m_main.get(), m_launcher);
    // Handed over before Load(), so that nothing in the load can miss them.
    m_proc->SetCallControls(&m_calls);
    m_proc->Load();
    // The load's own "HELLO" round is over for these tests.
    m_proc->tmrHello.stop();
    m_proc->lHelloCount = 0;
    // Several tests compare a whole log, so what the load itself wrote must be gone.
    m_main->log.clear();
    m_calls.log.clear();
}

// frmProc holds a plain pointer to the main window and therefore goes first.
void tst_Reports::cleanup() {
    m_proc.reset();
    m_main.reset();
    m_folder.reset();
}

// An empty status means that the report shows nothing at all. In these rows only a ring and a
// connection move the call status away from "NOTHING".
void tst_Reports::statusTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("callStatus");
    using namespace ChannelProtocol;
    QTest::newRow("disconnected") << report(Tapi_Disconnected, {u"0"_s}) << u"Disconnected"_s << u"NOTHING"_s;
    QTest::newRow("greeting") << report(PlayGreet, {u"0"_s}) << u"Connected - playing the greeting"_s
                              << u"NOTHING"_s;
    QTest::newRow("message") << report(RecMessage, {u"0"_s}) << u"Connected - recording a message"_s
                             << u"NOTHING"_s;
    QTest::newRow("legal notice") << report(PlayLegalGreet, {u"0"_s})
                                  << u"Connected - playing the legal notice"_s << u"NOTHING"_s;
    QTest::newRow("recording") << report(RecCall, {u"0"_s}) << u"Connected - recording the call"_s
                               << u"NOTHING"_s;
    QTest::newRow("digit") << report(Tapi_MonitorDigit, {u"0"_s, u"5"_s}) << u"Digit pressed : 5"_s
                           << u"NOTHING"_s;
    // The number shown is the count in the report, not one kept here: a first report that says 3
    // gives "Ring 3".
    QTest::newRow("third ring") << report(Tapi_Ring, {u"0"_s, u"3"_s, u"False"_s}) << u"Ring 3"_s
                                << u"INCOME"_s;
    QTest::newRow("connected") << report(Tapi_Connected, {u"0"_s}) << u"Connected"_s << u"ANSWERED"_s;
    // A count that is no number drops the whole report, so the call status does not become
    // "INCOME" either.
    QTest::newRow("ring without a count")
        << report(Tapi_Ring, {u"0"_s, u"x"_s, u"True"_s}) << QString() << u"NOTHING"_s;
    // Keywords match only in their exact letter case.
    QTest::newRow("keyword in other case")
        << report(u"tapi_connected", {u"0"_s}) << QString() << u"NOTHING"_s;
    QTest::newRow("unknown keyword") << report(u"Tapi_Hello", {u"0"_s}) << QString() << u"NOTHING"_s;
    QTest::newRow("empty") << QString() << QString() << u"NOTHING"_s;
}

void tst_Reports::statusTexts() {
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, callStatus);
    on107(text);
    // Every status text goes to the call controller first, then to panel 5.
    QCOMPARE(m_calls.log.filter(u"status"_s),
             status.isEmpty() ? QStringList() : QStringList{u"status "_s + status});
    QCOMPARE(m_main->entries(u"panel"_s),
             status.isEmpty() ? QStringList() : QStringList{u"panel "_s + status});
    QCOMPARE(m_proc->sCallStatus, callStatus);
}

// The text goes to the panel as it came. The call controller is about the call, so its log must
// stay empty.
void tst_Reports::mailProgressOnlyInTheMainWindow() {
    on107(report(ChannelProtocol::MAIL, {u"0"_s, u"Sending mail: 40 %"_s}));
    QCOMPARE(m_main->panel, u"Sending mail: 40 %"_s);
    QVERIFY(m_calls.log.isEmpty());
}

// Stored values are 0 for on, 1 for off and 2 for automatic. A mode of 7 in a row means that the
// report left the line mode as it was.
void tst_Reports::lineStatus_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("autoMode");
    QTest::addColumn<int>("lineMode");
    // The line closed is stored only once the line service, asked again, still reports it.
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("on") << u"0"_s << u"False"_s << u"0"_s
                        << QStringList{u"button Line On 0"_s, u"panel The line is on"_s, u"checks on"_s}
                        << false << 0 << false;
    // Storing "off" needs a second report, as one alone could pass for the owner's own choice.
    QTest::newRow("off") << u"1"_s << u"False"_s << u"1"_s
                         << QStringList{u"button Line Off 1"_s, u"panel The line is off"_s, u"checks off"_s}
                         << false << 1 << true;
    // The panel names the time of the next change: a line that is on shows the switch-off time, a
    // line that is off the switch-on time.
    QTest::newRow("automatic, on") << u"0"_s << u"True"_s << u"2"_s
                                   << QStringList{u"button Automatic 0"_s,
                                                  u"panel Automatic: the line is on until 8:00:00 AM"_s,
                                                  u"checks on"_s}
                                   << true << 0 << false;
    QTest::newRow("automatic, off") << u"1"_s << u"True"_s << u"2"_s
                                    << QStringList{u"button Automatic 1"_s,
                                                   u"panel Automatic: the line is off until 4:00:00 PM"_s,
                                                   u"checks off"_s}
                                    << true << 1 << false;
    // Another mode keeps what the window shows, but for the automatic caption.
    QTest::newRow("another mode") << u"3"_s << u"False"_s << u"1"_s << QStringList() << false << 7 << true;
    // Automatic is stored without a second report, whatever the mode. The button gets -1, as the
    // mode is neither on nor off.
    QTest::newRow("another mode, automatic")
        << u"3"_s << u"True"_s << u"2"_s << QStringList{u"button Automatic -1"_s} << true << 7 << false;
    // One unreadable field voids the whole report: nothing is shown, stored or taken over, even
    // though the other field could be read.
    QTest::newRow("unreadable mode") << u"on"_s << u"True"_s << u"untouched"_s << QStringList() << false << 7
                                     << false;
    QTest::newRow("unreadable flag") << u"0"_s << u"maybe"_s << u"untouched"_s << QStringList() << false << 7
                                     << false;
}

void tst_Reports::lineStatus() {
    QFETCH(QString, mode);
    QFETCH(QString, automatic);
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    QFETCH(bool, autoMode);
    QFETCH(int, lineMode);
    QFETCH(bool, confirmed);
    const QString lineStat = u"Properties\\TabLineStat"_s;
    // A value no report would store, so that a row can show that nothing was written.
    QVERIFY(m_folder->setting(lineStat, u"cmbLineStat"_s, u"untouched"_s));
    mdlModemState::sTimeOn = u"4:00:00 PM"_s;
    mdlModemState::sTimeOff = u"8:00:00 AM"_s;
    mdlModemState::bAutoMode = false;
    // Likewise a mode that is in none of the reports: 7 afterwards means untouched.
    mdlModemState::nLineMode = 7;
    // Must be listening before the report comes in, because the question that confirms a closed
    // line goes out on this channel.
    e2e::ChannelPeer line(u"Dunlivo"_s, ChannelProtocol::CommandChannel); // the line controller
    QVERIFY(line.waitListening());
    const QString status = report(ChannelProtocol::LineStatus, {u"0"_s, mode, automatic});
    on107(status);
    // The whole log is compared, so the order of button, panel and checks counts and no other
    // entry may turn up.
    QCOMPARE(m_main->log, shown);
    if (confirmed) {
        // The first report already shows the line closed but must not overwrite the setting. Only
        // the same report after the "HELLO" does.
        QCOMPARE(m_folder->settingValue(lineStat, u"cmbLineStat"_s), u"untouched"_s);
        QVERIFY(line.waitFor(ChannelProtocol::HELLO.toString()));
        on107(status); // the answer
    }
    QCOMPARE(m_folder->settingValue(lineStat, u"cmbLineStat"_s), stored);
    QCOMPARE(mdlModemState::bAutoMode, autoMode);
    QCOMPARE(mdlModemState::nLineMode, lineMode);
    // The line state is no call progress: the call controller hears nothing of it.
    QVERIFY(m_calls.log.isEmpty());
}

void tst_Reports::lineClosedUntilItsDeviceIsThere_data() {
    QTest::addColumn<QString>("storedBefore");
    QTest::newRow("stored on") << u"0"_s;
    QTest::newRow("stored automatic") << u"2"_s;
}

// The line is closed only until its device is there (the voice modems being looked for, the modem
// being opened, unplugged or busy): shown closed, the owner's choice stays stored, and no second
// question is asked to confirm it.
void tst_Reports::lineClosedUntilItsDeviceIsThere() {
    // Run with the line stored as on and as automatic, as both choices must survive.
    QFETCH(QString, storedBefore);
    const QString lineStat = u"Properties\\TabLineStat"_s;
    QVERIFY(m_folder->setting(lineStat, u"cmbLineStat"_s, storedBefore));
    mdlModemState::nLineMode = 0;
    e2e::ChannelPeer line(u"Dunlivo"_s, ChannelProtocol::CommandChannel); // the line controller
    QVERIFY(line.waitListening());
    // The fourth field, "True", marks the closing as a temporary one; the reports in the other
    // line tests do not have it.
    on107(report(ChannelProtocol::LineStatus, {u"0"_s, u"1"_s, u"False"_s, u"True"_s}));
    QCOMPARE(m_main->log, (QStringList{u"button Line Off 1"_s, u"panel The line is off"_s, u"checks off"_s}));
    QCOMPARE(mdlModemState::nLineMode, 1);
    // Without the mark this second report would confirm the closing and store "1".
    on107(report(ChannelProtocol::LineStatus, {u"0"_s, u"1"_s, u"False"_s, u"True"_s}));
    QCOMPARE(m_folder->settingValue(lineStat, u"cmbLineStat"_s), storedBefore);
    // Proving that no question comes takes the full 500 ms each time.
    QVERIFY(!line.waitFor(ChannelProtocol::HELLO.toString(), 500));
    // Open at last: stored as ever.
    on107(report(ChannelProtocol::LineStatus, {u"0"_s, u"0"_s, u"False"_s}));
    QCOMPARE(m_folder->settingValue(lineStat, u"cmbLineStat"_s), u"0"_s);
}

// An empty card text means that no card may exist, and an empty list that no balloon may.
void tst_Reports::incomingCall_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("waitForCallerId");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("card");
    const QString title = u"Incoming call"_s;
    // The first balloon belongs to the call before anything is known of the caller, the second to
    // the caller's report.
    const QStringList both = {balloon(title, u"UNKNOWN  UNKNOWN"_s),
                              balloon(title, u"Ann  5551234 - Ann Example"_s)};
    QTest::newRow("balloon") << 1 << false << u"True"_s << both << QString();
    // Waiting drops neither balloon: it only holds the first one back until the caller's report
    // has come.
    QTest::newRow("balloon, waiting for the caller") << 1 << true << u"True"_s << both << QString();
    // The waiting matters here. The caller's report forbids showing, and nothing was shown before
    // it, so the call leaves no trace on the screen.
    QTest::newRow("caller shown nowhere") << 1 << true << u"False"_s << QStringList() << QString();
    QTest::newRow("card") << 0 << false << u"True"_s << QStringList()
                          << u"Incoming call|Ann|5551234|Ann Example"_s;
    QTest::newRow("card, waiting for the caller")
        << 0 << true << u"True"_s << QStringList() << u"Incoming call|Ann|5551234|Ann Example"_s;
}

void tst_Reports::incomingCall() {
    QFETCH(int, style);
    QFETCH(bool, waitForCallerId);
    QFETCH(QString, show);
    QFETCH(QStringList, expected);
    QFETCH(QString, card);
    mf::lCallDisplayStyleIncomming = style;
    mf::bWhenCallerID = waitForCallerId;
    using namespace ChannelProtocol;
    // Reports that the call is to be recorded. The two rings after it say "False", which gives the
    // value checked below.
    on107(report(Tapi_Incomming, {u"0"_s, u"True"_s}));
    on107(report(Tapi_Ring, {u"0"_s, u"1"_s, u"False"_s}));
    on107(report(Tapi_Ring, {u"0"_s, u"2"_s, u"False"_s}));
    // Waiting for the caller: nothing is shown before the caller's report.
    QCOMPARE(balloons().isEmpty() && !m_proc->Messenger(), waitForCallerId);
    QCOMPARE(m_proc->sCallStatus, u"INCOME"_s);
    // The ring's record flag is the last one taken.
    QVERIFY(!m_proc->bRecCall);
    // The style goes into the report as well, because a caller's own style replaces the general
    // one.
    on109(callerId(u"Ann"_s, u"5551234"_s, u"Ann Example"_s, {}, show, QString::number(style)));

    QCOMPARE(balloons(), expected);
    // Null when the call was shown in a balloon or not at all, so the labels are read only behind
    // the check.
    frmMessenger* shown = m_proc->Messenger();
    QCOMPARE(shown != nullptr, !card.isEmpty());
    if (shown) {
        QCOMPARE((QStringList{shown->lblTitle->text(), shown->lblCallerName->text(),
                              shown->lblCallerNumber->text(), shown->lblContact->text()}
                      .join(u'|')),
                 card);
    }
    // The call controller is made once and gets the caller; the caller is the last status text.
    QCOMPARE(m_calls.log.count(u"made"_s), 1);
    QVERIFY(m_calls.log.contains(u"caller Ann|5551234|Ann Example"_s));
    // The panel shows name and number with one blank and without the contact, unlike the balloon.
    QCOMPARE(m_main->panel, u"Ann 5551234"_s);
    QCOMPARE(m_proc->sCallStatus, u"INCOME"_s);
}

// Name, number and contact come from outside. A QLabel left to detect the format would render such
// texts as rich text, so the tags have to stay visible characters.
void tst_Reports::callerTextsArePlainOnTheCard() {
    mf::lCallDisplayStyleIncomming = 0;
    on107(report(ChannelProtocol::Tapi_Incomming, {u"0"_s, u"False"_s}));
    on109(callerId(u"<b>Ann</b>"_s, u"<i>555</i>"_s, u"<a href=x>Ann</a>"_s, {}, u"True"_s, u"0"_s));
    frmMessenger* card = m_proc->Messenger();
    QVERIFY(card);
    for (const QLabel* label : {card->lblCallerName, card->lblCallerNumber, card->lblContact})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(card->lblCallerName->text(), u"<b>Ann</b>"_s);
    QCOMPARE(card->lblCallerNumber->text(), u"<i>555</i>"_s);
    QCOMPARE(card->lblContact->text(), u"<a href=x>Ann</a>"_s);
}

void tst_Reports::contactPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("in the pictures folder") << u"ann.png"_s << true;
    // The name comes from a report and need not match the file's letter case, even where the file
    // system tells case apart.
    QTest::newRow("named in another case") << u"ANN.PNG"_s << true;
    QTest::newRow("outside the pictures folder") << u"..\\ann.png"_s << false;
    // No such file exists, so the card stays without a picture, yet the call controller is still
    // handed the name.
    QTest::newRow("missing") << u"bob.png"_s << false;
}

void tst_Reports::contactPicture() {
    QFETCH(QString, name);
    QFETCH(bool, shown);
    // The same picture is saved inside and outside the pictures folder. "..\ann.png" thus points
    // at a real file, and its absence from the card comes from the refused path, not from a
    // missing file.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_folder->path(u"Pics/ann.png"_s)));
    QVERIFY(picture.save(m_folder->path(u"ann.png"_s)));
    mf::lCallDisplayStyleIncomming = 0;
    on107(report(ChannelProtocol::Tapi_Incomming, {u"0"_s, u"False"_s}));
    on109(callerId(u"Ann"_s, u"5551234"_s, u"Ann Example"_s, name, u"True"_s, u"0"_s));
    QVERIFY(m_proc->Messenger());
    // A label without a picture has a null pixmap.
    QCOMPARE(!m_proc->Messenger()->imgContact->pixmap().isNull(), shown);
    // The call controller is handed the picture that is named in the pictures folder.
    QCOMPARE(m_calls.log.filter(u"picture"_s).size(), name.contains(u'\\') ? 0 : 1);
}

void tst_Reports::endOfCallActsOnce_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("actedOn110");
    QTest::newRow("telephony line") << ChannelProtocol::Tapi_Idle.toString() << true;
    // On channel 110 this keyword has no effect; the call ends only with the copy on 107.
    QTest::newRow("serial port") << ChannelProtocol::Comm_Idle.toString() << false;
}

// The end of one call is reported three times. With the telephony keyword the first copy acts, on
// 110; with the serial one the second does, on 107. Either way there is one blink, one count, one
// balloon and one refresh.
void tst_Reports::endOfCallActsOnce() {
    QFETCH(QString, keyword);
    QFETCH(bool, actedOn110);
    on107(report(ChannelProtocol::Tapi_Incomming, {u"0"_s, u"False"_s}));
    on109(callerId(u"Ann"_s, u"5551234"_s, u"Ann Example"_s));
    // Drops the balloons of the incoming call, so that the list below holds only the one for its
    // end.
    m_main->log.clear();
    m_calls.log.clear();

    // The count is taken from the listed records, so the call must be there before its end is
    // reported.
    QVERIFY(listCall() > 0);
    const QString end = report(keyword, {u"0"_s, u"2"_s});
    on110(end);
    QCOMPARE(m_main->log.contains(u"blink"_s), actedOn110);
    on107(end);
    // The second copy does nothing.
    on107(end);
    QCOMPARE(m_main->log.count(u"blink"_s), 1);
    QCOMPARE(mf::lNewCallsCount, 1);
    QCOMPARE(balloons(), QStringList{balloon(u"1 new call"_s, u"Ann  5551234 - Ann Example"_s)});
    QCOMPARE(m_main->log.count(u"refresh"_s), 1);
    QCOMPARE(m_calls.log.filter(u"status"_s), QStringList{u"status Ready"_s});
    QCOMPARE(m_proc->sCallStatus, u"NOTHING"_s);
    // After the wait the line state is asked for again, on the hello timer's ticks.
    QVERIFY(!m_proc->tmrHello.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(m_proc->tmrHello.isActive(), 10000);
}

// The second field of the end report says what was kept: "2" is a message, "3" a recorded call and
// "0" nothing. A report without that field counts as nothing kept.
void tst_Reports::endOfCallNotification_data() {
    QTest::addColumn<bool>("onlyMessages");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("shown");
    QTest::newRow("any call, nothing kept") << false << u"0"_s << true;
    QTest::newRow("messages only, nothing kept") << true << u"0"_s << false;
    QTest::newRow("messages only, a message") << true << u"2"_s << true;
    QTest::newRow("messages only, a recorded call") << true << u"3"_s << true;
    QTest::newRow("messages only, no type") << true << QString() << false;
}

void tst_Reports::endOfCallNotification() {
    QFETCH(bool, onlyMessages);
    QFETCH(QString, type);
    QFETCH(bool, shown);
    mf::bOnlyIfGotMessage = onlyMessages;
    mf::lCallDisplayStyleDiconnect = 0;
    // Brings up the main window at the end of a call, even in the rows where the notification is
    // held back.
    mf::bOpenApplication_DC = true;
    on107(report(ChannelProtocol::Tapi_Incomming, {u"0"_s, u"False"_s}));
    QVERIFY(listCall() > 0);
    on110(type.isEmpty() ? report(ChannelProtocol::Tapi_Idle, {u"0"_s})
                         : report(ChannelProtocol::Tapi_Idle, {u"0"_s, type}));
    // The call counts and blinks whether it is shown or not.
    QCOMPARE(m_main->log.count(u"blink"_s), 1);
    QVERIFY(m_main->log.contains(u"show"_s));
    const frmMessenger* card = m_proc->Messenger();
    // The title is compared as well, since a card may also be up for an incoming call. No caller
    // was reported, so the name on it is "UNKNOWN".
    QCOMPARE(card && card->lblTitle->text() == u"1 new call", shown);
    if (shown)
        QCOMPARE(card->lblCallerName->text(), u"UNKNOWN"_s);
}

void tst_Reports::countOfEndedCalls() {
    // Each call ends listed in Recent Calls; the title counts the calls there not heard yet, as the
    // folders do, whether or not the owner looked at the tray meanwhile.
    const QDate day = QDate::currentDate();
    // One call from its first report to its end. A QVERIFY that fails in here leaves only the
    // lambda, but the failure is recorded all the same.
    const auto call = [this, day](const QString& readMark) {
        on107(report(ChannelProtocol::Tapi_Incomming, {u"0"_s, u"False"_s}));
        on107(report(ChannelProtocol::Tapi_Ring, {u"0"_s, u"1"_s, u"False"_s}));
        QVERIFY(listCall(readMark, day) > 0);
        on110(report(ChannelProtocol::Tapi_Idle, {u"0"_s, u"2"_s}));
    };
    call(u"0"_s);
    call(u"0"_s);
    // The user looked (the tray was clicked): the calls not heard are still there.
    mf::lNewCallsCount = 0;
    // The third title says 3 although the counter was just set to 0: the number is read from the
    // records, not added up.
    call(u"0"_s);
    // The first call heard meanwhile (played in the main window), then a call that leaves nothing new.
    QVERIFY(
        common::RecordFile::setMark(common::dayFolderKey(day), 1, common::CallRecord::ReadMarkField, u"1"));
    // Three calls were unheard, one has been marked as heard, and this one is listed as heard
    // already, so the title says 2.
    call(u"1"_s);
    // Incoming calls give balloons too, so only those with " new call" are taken. From "balloon 1
    // 30000: 1 new call | ..." the two cuts leave "1 new call".
    QStringList titles;
    for (const QString& entry : balloons())
        if (entry.contains(u" new call"_s))
            titles << entry.section(u": "_s, 1).section(u" |"_s, 0, 0);
    QCOMPARE(titles, (QStringList{u"1 new call"_s, u"2 new calls"_s, u"3 new calls"_s, u"2 new calls"_s}));
}

// A caller's own options overwrite the globals for one call. At its end the globals are read from
// the stored settings again, so those are written first, with values opposite to the caller's.
void tst_Reports::callerOptionsLastUntilTheCallEnds() {
    QVERIFY(m_folder->setting(Incoming, u"chkICViewCD"_s, u"1"_s));
    QVERIFY(m_folder->setting(Incoming, u"cmbCallDisplayStyleIncomming"_s, u"1"_s));
    QVERIFY(m_folder->setting(Incoming, u"chkViewLineControl_IC"_s, u"0"_s));
    // Not a number: the global keeps what it holds.
    QVERIFY(m_folder->setting(Incoming, u"chkWhenCallerID"_s, u"sometimes"_s));
    mf::bWhenCallerID = false;
    on107(report(ChannelProtocol::Tapi_Incomming, {u"0"_s, u"False"_s}));
    // This caller's own options: not shown, in a card, with the call controller.
    on109(report(ChannelProtocol::Tapi_CID,
                 {u"0"_s, u"Ann"_s, u"5551234"_s, {}, {}, u"False"_s, u"0"_s, u"True"_s}));
    QVERIFY(!mf::bICViewCD);
    QCOMPARE(mf::lCallDisplayStyleIncomming, 0);
    QVERIFY(mf::bViewLineControl_IC);
    // The end of the call is what triggers the reading back; each of the three overwritten options
    // must return to its stored value.
    on110(report(ChannelProtocol::Tapi_Idle, {u"0"_s, u"0"_s}));
    QVERIFY(mf::bICViewCD);
    QCOMPARE(mf::lCallDisplayStyleIncomming, 1);
    QVERIFY(!mf::bViewLineControl_IC);
    QVERIFY(!mf::bWhenCallerID);
}

// The two kinds of dialled call differ at the moment of connection: a standard one only shows
// "Connected", a recorded one starts the dialer's timer.
void tst_Reports::dialledCalls_data() {
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QStringList>("connected");
    QTest::newRow("standard") << false << QStringList{u"ready"_s, u"dialer Connected"_s};
    QTest::newRow("recorded") << true << QStringList{u"ready"_s, u"dialer timer on"_s};
}

void tst_Reports::dialledCalls() {
    QFETCH(bool, recorded);
    QFETCH(QStringList, connected);
    // Makes the faked call controls report an open dialer; without it the texts would go to the
    // general status.
    m_calls.dialer = true;
    (recorded ? mf::bCallOutRecord : mf::bCallOutStandard) = true;
    // A value to recognise later: the end of a recorded call sets it to 0, while a standard call
    // leaves the 12.
    mf::lCallOutSeconds = 12;
    // Both flags start out true, and the end reported further down must still be acted on.
    mf::bEndActionsDone = true;
    mf::bIdleHandled = true;
    using namespace ChannelProtocol;
    on107(report(Tapi_Dialing, {u"0"_s}));
    QCOMPARE(m_calls.log, (QStringList{u"dialer buttons off"_s, u"dialer Dialling 5550100"_s}));
    // The general status is not the dialer's.
    QVERIFY(m_main->entries(u"panel"_s).isEmpty());
    m_calls.log.clear();
    on107(report(Tapi_Connected, {u"0"_s}));
    // Only the first two entries count here; what follows them in the log is left open.
    QCOMPARE(m_calls.log.mid(0, 2), connected);
    m_calls.log.clear();
    // A call dialled here ends without a notification, but counts, blinks and resets the dialer.
    on110(report(Tapi_Idle, {u"0"_s, recorded ? u"4"_s : u"1"_s}));
    QVERIFY(balloons().isEmpty());
    QCOMPARE(m_main->log.count(u"blink"_s), 1);
    QVERIFY(!mf::bCallOutStandard);
    QVERIFY(!mf::bCallOutRecord);
    QCOMPARE(mf::lCallOutSeconds, recorded ? 0 : 12);
    // The timer stops before the dialer shows "Ready" and its buttons come back, so the next
    // number can be dialled only after the old call is wound up.
    QCOMPARE(m_calls.log.mid(0, 3),
             (QStringList{u"dialer timer off"_s, u"dialer Ready"_s, u"dialer buttons on"_s}));
}

// An empty list means that the request is dropped. It needs the exact keyword and all the fields;
// "no attachment" has to be said with "NOFILE", not by leaving the field out.
void tst_Reports::mailRequest_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("queued");
    const QChar sep = ChannelProtocol::MailSeparator;
    // The body holds a CR LF of its own. That is why the fields are split at the mail separator,
    // and why the row that joins them by CR LF is refused.
    const QStringList mail = {u"ann@example.com"_s, u"Call from Ann"_s, u"Ann called.\r\nTwice."_s,
                              u"NOFILE"_s};
    QTest::newRow("whole, no attachment")
        << ChannelProtocol::mailText(ChannelProtocol::SendMail, mail) << mail;
    QTest::newRow("attachment") << ChannelProtocol::mailText(ChannelProtocol::SendMail, mail.mid(0, 3)
                                                                                            << u"/a b.wav"_s)
                                << (mail.mid(0, 3) << u"/a b.wav"_s);
    QTest::newRow("no attachment field")
        << ChannelProtocol::mailText(ChannelProtocol::SendMail, mail.mid(0, 3)) << QStringList();
    QTest::newRow("recipient only") << u"SendMail"_s + sep + u"ann@example.com"_s << QStringList();
    QTest::newRow("fields by CR LF") << ChannelProtocol::message(ChannelProtocol::SendMail, mail)
                                     << QStringList();
    // This spelling is the one used towards the mail program; on this channel it is not a request.
    QTest::newRow("other keyword") << ChannelProtocol::mailText(u"SENDMAIL", mail) << QStringList();
}

void tst_Reports::mailRequest() {
    QFETCH(QString, text);
    QFETCH(QStringList, queued);
    // Set up before the report, since the signal is emitted while the report is being handled.
    QSignalSpy requests(m_proc.get(), &frmProc::MailRequested);
    on111(text);
    QCOMPARE(requests.size(), queued.isEmpty() ? 0 : 1);
    if (!queued.isEmpty()) {
        // The signal's arguments are gathered in order and must equal the fields sent, so a
        // swapped or altered field shows.
        QStringList got;
        for (const QVariant& field : requests.first())
            got << field.toString();
        QCOMPARE(got, queued);
    }
}

void tst_Reports::unloadMeExits() {
    on107(ChannelProtocol::UnLoad_Me.toString());
    // Once the report's own handling has returned.
    QVERIFY(!m_main->log.contains(u"exit"_s));
    // The exit waits for the event loop, which this polling keeps running. Leaving at once would
    // pull down the service manager in the middle of its own handler.
    QTRY_VERIFY_WITH_TIMEOUT(m_main->log.contains(u"exit"_s), 5000);
}

void tst_Reports::refreshAfterRemoteAccess() {
    // The refresh arrives in the field that otherwise holds a pressed digit. It must be caught
    // before the digit is shown, hence the check that "reload" is the only entry and that no
    // status text went out.
    on107(report(ChannelProtocol::Tapi_MonitorDigit, {u"0"_s, ChannelProtocol::DoRefresh.toString()}));
    QCOMPARE(m_main->log, QStringList{u"reload"_s});
    QVERIFY(m_calls.log.isEmpty());
}

// The include after this line has to stay: the class with Q_OBJECT is defined in this source file,
// so its generated code must be compiled in here.
QTEST_MAIN(tst_Reports)
#include "tst_Reports.moc"
