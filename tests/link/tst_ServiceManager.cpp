/*
 * Loads the desktop program's frmProc in a temporary program folder and checks what it joins,
 * starts, sends and shows. Fakes stand for the main window and the process launcher and keep logs,
 * while the service and the far channel ends run as real processes, so most results are polled for
 * with a time limit. The service settings, mode flags and translation live in process-wide
 * variables. Each test therefore starts from init, which sets the ones it relies on, and ends in
 * cleanup, which removes any installed service before the folder goes.
 */
#include <csignal>

#include <unistd.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "OtherUser.h"
#include "ProgramFolder.h"
#include "ServiceFiles.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace service = platform::service;

namespace {

const QString General = u"Properties\\TabGeneral"_s;
// Serves both as the line service's name on the channels and as the file name of its program in
// the folder.
const QString Dunlivo = u"Dunlivo"_s;

// Starts a real process for each start of the line service, one that stays until it is killed.
class SleeperLauncher final : public process::Launcher {
public:
    // Without this a sleeper could outlast the test by up to ten minutes, the 600 seconds it is
    // given.
    ~SleeperLauncher() override {
        for (const qint64 pid : std::as_const(pids))
            ::kill(pid_t(pid), SIGKILL);
    }
    // The requested program and arguments are ignored. One pid is recorded for each call, so the
    // size of the list counts the starts and its last entry is the newest process.
    process::StartResult start(const QString&, const QStringList&) override {
        process::StartResult result = process::startProgram(u"sleep"_s, {u"600"_s});
        pids.append(result.pid);
        return result;
    }
    QList<qint64> pids;
};

// Gives 0 when the state file yields no record. Two different values before and after an action
// show that the service was restarted in between.
qint64 servicePid(const QString& folder) {
    const std::optional<service::StateRecord> state =
        service::readStateFile(service::statePath(folder, u"Dunlivo"_s));
    return state ? state->pid : 0;
}

} // namespace

// The service manager's load in process and in service mode, its "HELLO"s, its window's service
// buttons, and the desktop program's channel ends refusing other users, against the service layer
// with a stand-in service and channel ends in processes of their own.
class tst_ServiceManager final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void processModeJoinsThenStarts();
    void helloAtLoadAndTwiceMore();
    void serviceFoundRunning_data();
    void serviceFoundRunning();
    void serviceStoppedIsLeftStopped();
    void serviceButtons();
    void systemAccountBox();
    void labelsEndWithTheirBoxes_data();
    void labelsEndWithTheirBoxes();
    void otherUsersCannotReport_data();
    void otherUsersCannotReport();
    void lineServiceThatEndsIsStartedAgain();
    void exitWhileTheLineServiceComesUp();
    void helloLeftUnansweredShowsTheLineOff();

private:
    frmProc& load();
    void installService(bool start);
    // Stand-ins for the line service's receiving ends of 108, 106 and 105, so those joins succeed.
    void standInLineService();

    // Members are destroyed in reverse order, so the window goes before the main window, whose raw
    // pointer it was given, and the folder goes last.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeMainWindow> m_main;
    // Shared with the window, so a test can still set its start hook and read the recorded starts
    // after handing it over.
    std::shared_ptr<FakeLauncher> m_launcher;
    std::unique_ptr<frmProc> m_proc;
    std::vector<std::unique_ptr<e2e::ChannelPeer>> m_peers;
};

// Runs before each data row too, so every row has its own folder, main window and launcher, and no
// settings or log entries carry over.
void tst_ServiceManager::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // The checks compare English texts, so the translation has to be loaded before a window is
    // built. A result of 0 means success.
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    NTServiceControl::sAppPath = m_folder->root() + u'/';
    // An earlier row may have left service mode on, as the rows with a running service do, so the
    // mode is put back here.
    NTServiceControl::bRunAsProc = false;
    mdlFunctions::bLoading = false;
    m_main = std::make_unique<FakeMainWindow>();
    m_launcher = std::make_shared<FakeLauncher>();
}

// The order matters: the window goes first, while its main window still exists, then the peers,
// then the service, and at the end the folder that holds the service's program and state file.
void tst_ServiceManager::cleanup() {
    // A failed check leaves a test function at once, so the right-to-left rows cannot be relied on
    // to reset this themselves.
    mdlTrans::bRTL = false;
    m_proc.reset();
    m_peers.clear();
    // Left behind when serviceButtons fails halfway. With the file in place the service would stay
    // in its pending stop and the wait below would run out.
    QFile::remove(m_folder->path(u"hold-stop"_s));
    NTServiceControl::RemoveNTService();
    // Removal may finish later than the call, so the state is polled until it reads 0. Tests that
    // installed nothing get through here without a wait.
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), 0, 15000);
    m_main.reset();
    m_folder.reset();
}

frmProc& tst_ServiceManager::load() {
    // The window is stored in the member before Load runs, because a start hook called during Load
    // reads its channel ends through m_proc.
    m_proc = std::make_unique<frmProc>(m_main.get(), m_launcher);
    m_proc->Load();
    return *m_proc;
}

// Puts the test service's program in the folder under the line service's name, then registers it
// for LocalSystem with an empty password. It is left stopped unless a start is asked for.
void tst_ServiceManager::installService(bool start) {
    const QString program = m_folder->path(Dunlivo);
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    // The other permissions are kept and the owner's execute bit is added, without which the copy
    // could not be started.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    QString account = QString::fromUtf16(NTServiceControl::LocalSystem);
    QCOMPARE(NTServiceControl::InstallNTService(account, {}), 0);
    if (start) {
        QCOMPARE(NTServiceControl::StartNTService(), 0);
        // A start call that returns 0 does not yet mean a running service, so the state is polled
        // for up to 15 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_RUNNING, 15000);
    }
}

// Each peer is waited for until it listens, so a load that follows finds all three ends ready. The
// peers stay in m_peers until cleanup.
void tst_ServiceManager::standInLineService() {
    for (const int channel :
         {ChannelProtocol::CommandChannel, ChannelProtocol::SpeechChannel, ChannelProtocol::ProcessChannel}) {
        m_peers.push_back(std::make_unique<e2e::ChannelPeer>(Dunlivo, channel));
        QVERIFY(m_peers.back()->waitListening());
    }
}

void tst_ServiceManager::processModeJoinsThenStarts() {
    QStringList joinedAtStart;
    bool loadingAtStart = false;
    // The hook takes its snapshot at the moment of the start, since after the load it could no
    // longer be told whether joining or starting came first.
    m_launcher->onStart = [&] {
        loadingAtStart = mdlFunctions::bLoading;
        const frmProc& proc = *m_proc;
        // A receiving end is listed when it really listens, so one that failed to join would be
        // missing from the comparison below.
        for (const channels::ChannelControl* end :
             {&proc.udiIn, &proc.uDiCallerID, &proc.udiIdle, &proc.udiMail})
            if (end->isListening())
                joinedAtStart << QString::number(end->channel());
        // Nothing listens on these three channels in this test, so the sending ends are listed by
        // their channel number without asking whether they are connected.
        for (const channels::ChannelControl* end : {&proc.udiOut, &proc.uDiTTS, &proc.udiProc})
            joinedAtStart << QString::number(end->channel());
    };
    load();
    // Every channel end is joined before the line service's program starts, with "-gc".
    QCOMPARE(m_launcher->started, QStringList{m_folder->path(u"Dunlivo -gc"_s)});
    // The sequence follows the two loops in the hook, receiving ends first. It does not show the
    // order in which the channels were joined.
    QCOMPARE(joinedAtStart,
             (QStringList{u"107"_s, u"109"_s, u"110"_s, u"111"_s, u"108"_s, u"106"_s, u"105"_s}));
    QVERIFY(loadingAtStart);
    QVERIFY(!mdlFunctions::bLoading);
    // The whole log is compared, so an extra entry or a changed order fails as well as a missing
    // one.
    QCOMPARE(m_main->log, (QStringList{u"tray added"_s, u"tip Starting the line service..."_s,
                                       u"balloon closed"_s, u"tip Vellumor 1.1"_s}));
    QCOMPARE(m_proc->sCallStatus, u"NOTHING"_s);
    QVERIFY(!NTServiceControl::bRunAsProc);
}

void tst_ServiceManager::helloAtLoadAndTwiceMore() {
    // Made before the load, so the command channel already has a listener when the window joins it
    // and the first "HELLO" is not lost.
    e2e::ChannelPeer lineService(Dunlivo, ChannelProtocol::CommandChannel);
    QVERIFY(lineService.waitListening());
    load();
    QVERIFY(lineService.waitFor(u"HELLO"_s));
    // The timer stops by itself after its last "HELLO", so its end tells when the marker can be
    // sent.
    QTRY_VERIFY_WITH_TIMEOUT(!m_proc->tmrHello.isActive(), 15000);
    // Nothing more follows: a marker sent now arrives right after the last "HELLO".
    QVERIFY(e2e::ChannelPeer::send(u"Vellumor"_s, ChannelProtocol::CommandChannel, u"MARK"_s));
    QVERIFY(lineService.waitFor(u"MARK"_s));
    const QList<e2e::ChannelPeer::Text>& got = lineService.received();
    QStringList texts;
    for (const e2e::ChannelPeer::Text& text : got)
        texts << text.text;
    QCOMPARE(texts, (QStringList{u"HELLO"_s, u"HELLO"_s, u"HELLO"_s, u"MARK"_s}));
    // One at the load, then one each second on the timer. Arrival times carry the peer's own
    // scheduling delays on a loaded machine, so the bounds leave room for them.
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = got[i].arrivedMs - got[i - 1].arrivedMs;
        QVERIFY2(gap >= 400 && gap < 5000, qPrintable(QString::number(gap)));
    }
    // Two gaps of 400 ms would each pass the check above but add up to 800 ms, so the whole span,
    // nominally 2000 ms, gets a stricter lower bound.
    const qint64 span = got[2].arrivedMs - got[0].arrivedMs;
    QVERIFY2(span >= 1500, qPrintable(QString::number(span)));
    QCOMPARE(m_proc->lHelloCount, 0);
}

void tst_ServiceManager::serviceFoundRunning_data() {
    QTest::addColumn<bool>("channelsHeld");
    QTest::newRow("channels joined") << false;
    QTest::newRow("a channel held by another process") << true;
}

void tst_ServiceManager::serviceFoundRunning() {
    QFETCH(bool, channelsHeld);
    installService(true);
    // With the sending ends answered for, the report channel is the one whose join is made to
    // fail, and just in the row that holds it.
    standInLineService();
    std::unique_ptr<e2e::ChannelPeer> holder;
    if (channelsHeld) {
        // Another live process holds the desktop program's receiving end of the report channel.
        holder = std::make_unique<e2e::ChannelPeer>(u"Vellumor"_s, ChannelProtocol::ReportChannel);
        QVERIFY(holder->waitListening());
    }
    // Set to "0" first, so the "1" read after the load must have been written by it.
    QVERIFY(m_folder->setting(General, u"ChkRunAsProc"_s, u"0"_s));
    const qint64 before = servicePid(m_folder->root());
    QVERIFY(before > 0);

    QElapsedTimer loading;
    loading.start();
    load();
    // The running service puts the desktop program in service mode; it starts no process.
    QCOMPARE(m_folder->settingValue(General, u"ChkRunAsProc"_s), u"1"_s);
    QVERIFY(NTServiceControl::bRunAsProc);
    QVERIFY(m_launcher->started.isEmpty());
    // In the held row the service has been stopped and started again, so it may still be coming up
    // when the load returns.
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_RUNNING, 15000);
    const qint64 after = servicePid(m_folder->root());
    if (channelsHeld) {
        // Stopped, the channels joined, four seconds, started again.
        QVERIFY(m_main->log.contains(u"panel Starting the line service..."_s));
        QVERIFY(after != before);
        QVERIFY(loading.elapsed() >= 4000);
        // The holder still has the report channel, so the restart goes ahead without that end. The
        // caller channel, checked for both rows below, is joined all the same.
        QVERIFY(!m_proc->udiIn.isListening());
    } else {
        QCOMPARE(after, before);
        QVERIFY(m_main->entries(u"panel"_s).isEmpty());
        QVERIFY(m_proc->udiIn.isListening());
    }
    QVERIFY(m_proc->uDiCallerID.isListening());
    QCOMPARE(m_proc->udiOut.channel(), ChannelProtocol::CommandChannel);
    QVERIFY(!mdlFunctions::bLoading);
}

void tst_ServiceManager::serviceStoppedIsLeftStopped() {
    installService(false);
    QVERIFY(m_folder->setting(General, u"ChkRunAsProc"_s, u"1"_s));
    // Both the stored setting and the flag ask for service mode, so the load has to take the
    // service path although the service is stopped.
    NTServiceControl::bRunAsProc = true;
    // Nothing listens on the command channel: a join fails, but a stopped service is not started.
    load();
    QCOMPARE(NTServiceControl::GetNTServiceState(), service::SERVICE_STOPPED);
    // This text shows that the load did reach the failed join. Without it, a service left stopped
    // could also mean that the path was not taken.
    QVERIFY(m_main->log.contains(u"panel Starting the line service..."_s));
    QVERIFY(m_launcher->started.isEmpty());
    for (const channels::ChannelControl* end :
         {&m_proc->udiIn, &m_proc->uDiCallerID, &m_proc->udiIdle, &m_proc->udiMail})
        QVERIFY(end->isListening());
}

void tst_ServiceManager::serviceButtons() {
    frmProc& proc = load();
    auto* install = proc.findChild<QPushButton*>(u"cmdInstall"_s);
    auto* start = proc.findChild<QPushButton*>(u"cmdStart"_s);
    auto* account = proc.findChild<QLineEdit*>(u"txtAccount"_s);
    auto* password = proc.findChild<QLineEdit*>(u"txtPassword"_s);
    auto* system = proc.findChild<QCheckBox*>(u"chkSystem"_s);
    QVERIFY(install && start && account && password && system);
    // Compares the text and the enabled state of both buttons in one go, so a poll cannot pass on
    // a half-updated pair.
    const auto shows = [&](const QString& installText, bool installOn, const QString& startText,
                           bool startOn) {
        return install->text() == installText && install->isEnabled() == installOn &&
               start->text() == startText && start->isEnabled() == startOn;
    };
    // The refresh follows the service every second.
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"Install Service"_s, true, u"Start Service"_s, false), 5000);
    QVERIFY(system->isEnabled());

    const QString program = m_folder->path(Dunlivo);
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    password->setText(u"secret"_s);
    install->click();
    // The query gives 0 for an installed service and something else otherwise, the reverse of a
    // truth value.
    QCOMPARE(NTServiceControl::QueryServiceInstalled(), 0);
    QVERIFY(password->text().isEmpty());
    // Checked without a wait, so the click itself has to refresh the buttons. Waiting for the next
    // timed refresh would be too late.
    QVERIFY(shows(u"Uninstall Service"_s, true, u"Start Service"_s, true));
    QVERIFY(!account->isEnabled() && !system->isEnabled());

    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"Uninstall Service"_s, false, u"Stop Service"_s, true), 15000);
    // A service that takes its time to stop: both buttons wait.
    QFile hold(m_folder->path(u"hold-stop"_s));
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(!install->isEnabled() && !start->isEnabled() &&
                                 NTServiceControl::GetNTServiceState() == service::SERVICE_STOP_PENDING,
                             15000);
    QVERIFY(hold.remove());
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"Uninstall Service"_s, true, u"Start Service"_s, true), 15000);
    install->click();
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"Install Service"_s, true, u"Start Service"_s, false), 15000);
    QVERIFY(NTServiceControl::QueryServiceInstalled() != 0);
    // The buttons never change the mode.
    QVERIFY(!NTServiceControl::bRunAsProc);
}

void tst_ServiceManager::systemAccountBox() {
    frmProc& proc = load();
    auto* account = proc.findChild<QLineEdit*>(u"txtAccount"_s);
    auto* password = proc.findChild<QLineEdit*>(u"txtPassword"_s);
    auto* system = proc.findChild<QCheckBox*>(u"chkSystem"_s);
    QCOMPARE(account->text(), u"LocalSystem"_s);
    QVERIFY(!account->isEnabled() && !password->isEnabled());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The box is ticked after the load, so this first click clears it and opens both fields. The
    // second click ticks it again.
    system->click();
    QVERIFY(account->text().isEmpty());
    QVERIFY(account->isEnabled() && password->isEnabled());
    account->setText(u"ann"_s);
    password->setText(u"secret"_s);
    system->click();
    QCOMPARE(account->text(), u"LocalSystem"_s);
    // Ticking the box replaces the typed account name, but the password stays in its disabled
    // field.
    QCOMPARE(password->text(), u"secret"_s);
    QVERIFY(!account->isEnabled() && !password->isEnabled());
}

// Each row has two texts for one channel that differ in what they would cause, so the result shows
// which of them was taken. For example, the refused caller is Mallory and the accepted one Ann.
void tst_ServiceManager::otherUsersCannotReport_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("accepted");
    using namespace ChannelProtocol;
    QTest::newRow("reports") << ReportChannel << UnLoad_Me.toString() << message(Tapi_Disconnected, {u"0"_s});
    QTest::newRow("caller") << CallerIdChannel
                            << message(Tapi_CID,
                                       {u"0"_s, u"Mallory"_s, u"666"_s, {}, {}, u"True"_s, u"1"_s, {}})
                            << message(Tapi_CID,
                                       {u"0"_s, u"Ann"_s, u"5551234"_s, {}, {}, u"True"_s, u"1"_s, {}});
    QTest::newRow("end of call") << CallEndChannel << message(Tapi_Idle, {u"0"_s, u"2"_s})
                                 << message(Tapi_Idle, {u"0"_s, u"0"_s});
    QTest::newRow("mail") << MailRequestChannel
                          << mailText(SendMail, {u"mallory@example.com"_s, u"x"_s, u"x"_s, u"NOFILE"_s})
                          << mailText(SendMail,
                                      {u"ann@example.com"_s, u"Call"_s, u"Ann called"_s, u"NOFILE"_s});
}

void tst_ServiceManager::otherUsersCannotReport() {
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    QFETCH(int, channel);
    QFETCH(QString, refused);
    QFETCH(QString, accepted);
    // Set before the load so that the caller and end-of-call texts have effects that show in the
    // log, where a wrongly taken text could be noticed.
    mdlFunctions::bICViewCD = true;
    mdlFunctions::lCallDisplayStyleIncomming = 1;
    mdlFunctions::bDCViewCD = true;
    mdlFunctions::lCallDisplayStyleDiconnect = 1;
    mdlFunctions::bOnlyIfGotMessage = true;
    mdlFunctions::bWhenCallerID = false;
    mdlFunctions::bIdleHandled = false;
    mdlFunctions::bEndActionsDone = false;
    frmProc& proc = load();
    QSignalSpy mails(&proc, &frmProc::MailRequested);
    // The load itself logs a "balloon closed" entry. It is cleared so that the counts below start
    // from nothing.
    m_main->log.clear();

    // The socket's name is the channel number followed by the receiver's name, so the report
    // channel's end is .channels/107.Vellumor in the program folder.
    const QString socket = m_folder->path(u".channels/"_s) + QString::number(channel) + u".Vellumor"_s;
    QCOMPARE(e2e::sendAsNobody(socket, refused), e2e::OtherUserSend::Refused);

    // The line service's own text on the same channel is taken; the refused one left nothing.
    QVERIFY(e2e::ChannelPeer::send(Dunlivo, channel, accepted));
    switch (channel) {
    case ChannelProtocol::ReportChannel:
        QTRY_COMPARE_WITH_TIMEOUT(m_main->panel, u"Disconnected"_s, 10000);
        // Lets waiting events run first, so that an exit still queued from the refused text would
        // be in the log by the next check.
        QTest::qWait(0);
        QVERIFY(!m_main->log.contains(u"exit"_s));
        break;
    case ChannelProtocol::CallerIdChannel:
        QTRY_COMPARE_WITH_TIMEOUT(m_main->entries(u"balloon"_s).size(), 1, 10000);
        QVERIFY(m_main->entries(u"balloon"_s).constFirst().endsWith(u"Ann  5551234"_s));
        break;
    case ChannelProtocol::CallEndChannel:
        // The refused end of a message would have been shown and acted on instead.
        QTRY_COMPARE_WITH_TIMEOUT(m_main->log.count(u"blink"_s), 1, 10000);
        QVERIFY(m_main->entries(u"balloon"_s).isEmpty());
        break;
    default:
        // Had the refused mail been taken, it would have come first, giving a second signal or
        // mallory's address in the first one.
        QTRY_COMPARE_WITH_TIMEOUT(mails.size(), 1, 10000);
        QCOMPARE(mails.first().first().toString(), u"ann@example.com"_s);
    }
}

void tst_ServiceManager::labelsEndWithTheirBoxes_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void tst_ServiceManager::labelsEndWithTheirBoxes() {
    QFETCH(bool, rightToLeft);
    // Set before the window is built, because the positions are read straight after the
    // constructor, with no Load and no layout change in between.
    mdlTrans::bRTL = rightToLeft;
    frmProc window;
    const int margin = 8;
    for (const char* pair : {"Account", "Password"}) {
        const QLabel* text = window.findChild<QLabel*>(u"lbl"_s + QLatin1String(pair));
        const QRect label = text->geometry();
        const QRect box = window.findChild<QLineEdit*>(u"txt"_s + QLatin1String(pair))->geometry();
        // The edge a reader starts from: both at the window's margin.
        if (rightToLeft) {
            // QRect's right edge is the last pixel inside, hence the 1. In a window 400 wide the
            // box ends at 391, which leaves the 8 pixels from 392 to 399 free.
            QCOMPARE(box.right(), window.width() - 1 - margin);
            QCOMPARE(label.right(), box.right());
            // Qt mirrors a plain right alignment in right-to-left widgets. The absolute flag
            // prevents that, so it has to be set together with the right alignment.
            QCOMPARE(text->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                     Qt::AlignRight | Qt::AlignAbsolute);
        } else {
            QCOMPARE(box.left(), margin);
            QCOMPARE(label.left(), box.left());
        }
    }
}

void tst_ServiceManager::lineServiceThatEndsIsStartedAgain() {
    mdlLog::bLogSys = 1;
    // Real processes are needed here because the test kills them, so the window is built by hand
    // with this launcher in place of load().
    auto launcher = std::make_shared<SleeperLauncher>();
    m_proc = std::make_unique<frmProc>(m_main.get(), launcher);
    m_proc->Load();
    QCOMPARE(launcher->pids.size(), 1);
    QCOMPARE(m_main->panel, QString());
    // Ended as by kill -9: the line shows as off at once, and another is started.
    for (int restarts = 1; restarts <= 3; ++restarts) {
        // Checked before the kill, since kill with a pid of 0 or less signals a whole group of
        // processes, the test's own among them.
        QVERIFY(launcher->pids.last() > 0);
        ::kill(pid_t(launcher->pids.last()), SIGKILL);
        // The first start counts as one, so the three rounds wait for 2, 3 and 4 recorded pids.
        QTRY_COMPARE_WITH_TIMEOUT(launcher->pids.size(), 1 + restarts, 10000);
        QCOMPARE(m_main->panel, mdlTrans::sTrans(871));
        QVERIFY(m_main->log.contains(u"button Line Off 1"_s));
    }
    // Once while it stays away; each start is journalled.
    QCOMPARE(
        m_folder->journalText().count(u"LineService->The line service does not answer: the line is off"_s),
        1);
    QCOMPARE(m_folder->journalText().count(u"LineService->The line service is started again"_s), 3);
    // No more than three starts a minute.
    ::kill(pid_t(launcher->pids.last()), SIGKILL);
    // Four starts are on record, the first and three restarts. A fifth within three seconds of the
    // last kill would break the limit.
    QVERIFY(!QTest::qWaitFor([&] { return launcher->pids.size() > 4; }, 3000));
    // The owner's choice of line state stays.
    QCOMPARE(m_folder->settingValue(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s), u"0"_s);
}

void tst_ServiceManager::exitWhileTheLineServiceComesUp() {
    auto launcher = std::make_shared<SleeperLauncher>();
    m_proc = std::make_unique<frmProc>(m_main.get(), launcher);
    m_proc->Load();
    QCOMPARE(launcher->pids.size(), 1);
    const pid_t started = pid_t(launcher->pids.last());
    // The exit's "UNLOAD" reaches nobody: the process has not joined its channel yet.
    QVERIFY(!m_proc->udiProc.Send(ChannelProtocol::UNLOAD.toString()));
    m_proc->EndStartedLineService();
    // Signal 0 delivers nothing and just asks whether the pid exists. A process that has ended but
    // has not been waited for still exists in this sense, so it must be reaped as well.
    QVERIFY2(QTest::qWaitFor([&] { return ::kill(started, 0) != 0; }, 10000),
             "the line service started for this run is still running after the exit");
}

void tst_ServiceManager::helloLeftUnansweredShowsTheLineOff() {
    mdlLog::bLogSys = 1;
    e2e::ChannelPeer lineService(Dunlivo, ChannelProtocol::CommandChannel);
    QVERIFY(lineService.waitListening());
    // The line service's report that serves as its answer to "HELLO". It is sent twice, once to
    // show the line on and once to bring it back.
    const QString lineOn =
        ChannelProtocol::message(ChannelProtocol::LineStatus, {u"0"_s, u"0"_s, u"False"_s});
    load();
    // The first "HELLO" is answered, the next ones are not.
    QVERIFY(lineService.waitFor(u"HELLO"_s));
    QVERIFY(e2e::ChannelPeer::send(Dunlivo, ChannelProtocol::ReportChannel, lineOn));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->panel, mdlTrans::sTrans(814), 10000);
    // The peer keeps listening but sends no further answer, so the change comes from the missing
    // replies and not from a broken connection. The long limit leaves room for the remaining
    // "HELLO"s.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->panel, mdlTrans::sTrans(871), 20000);
    QVERIFY(m_folder->journalText().contains(
        u"LineService->The line service does not answer: the line is off"_s));
    // Something holds the command channel: starting another line service would not help.
    QCOMPARE(m_launcher->started.size(), 1);
    // Asked again, it answers: the line shows as it is.
    QVERIFY(e2e::ChannelPeer::send(Dunlivo, ChannelProtocol::ReportChannel, lineOn));
    // The panel showed the line-off text just before, so seeing this text again proves that the
    // second report was acted on.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->panel, mdlTrans::sTrans(814), 10000);
    QVERIFY(m_folder->journalText().contains(u"LineService->The line service answers again"_s));
}

// Supplies the main function with an application object, which the widgets need. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_ServiceManager)
#include "tst_ServiceManager.moc"
