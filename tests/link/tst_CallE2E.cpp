// The desktop program's windows in the test's own process, with the line service it starts itself
// and a caller on the simulated line (linesim): the line state, a call's progress, its notifications
// and the tray's blinking, as the user sees them.
#include <csignal>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QToolBar>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "Forms.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "StoredCalls.h"
#include "WaveFileName.h"
#include "frmMain.h"
#include "frmMessenger.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

constexpr int Deadline = 20000;
const QString Caller = u"<b>Ann</b>"_s;

// True when `wanted` appears in `texts` in its order, other texts between.
bool inOrder(const QStringList& texts, const QStringList& wanted) {
    qsizetype next = 0;
    for (const QString& text : texts)
        if (next < wanted.size() && text == wanted[next])
            ++next;
    return next == wanted.size();
}

// Starts the programs it is asked to, and lets the test look first.
class SeeingLauncher final : public process::Launcher {
public:
    process::StartResult start(const QString& program, const QStringList& arguments) override {
        if (onStart)
            onStart();
        return process::Launcher::start(program, arguments);
    }
    std::function<void()> onStart;
    QStringList seen;
};

} // namespace

class tst_CallE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callThroughTheLine_data();
    void callThroughTheLine();
    void lineServiceGoneIsStartedAgain_data();
    void lineServiceGoneIsStartedAgain();
    void callInAProgramFolderOfAnyName_data();
    void callInAProgramFolderOfAnyName();

private:
    // A new program folder of that name (and six random letters), laid out and set for the calls.
    void useFolder(const QString& name);
    // A caller of that name rings twice and leaves a message through linesim; empty when the call ran
    // through, else what went wrong.
    QString callFrom(const QString& name) const;
    QString lineButton() const;
    // The call's status texts, as the call controller got them.
    QStringList statuses() const {
        QStringList texts;
        for (const QString& entry : m_calls.log)
            if (entry.startsWith(u"status "))
                texts << entry.mid(7);
        return texts;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    FakeCallControls m_calls;
    QStringList m_trayLog;
};

void tst_CallE2E::init() {
    useFolder(u"vellumor e2e"_s);
}

void tst_CallE2E::useFolder(const QString& name) {
    m_folder.reset();
    m_folder = std::make_unique<e2e::ProgramFolder>(name);
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    const e2e::ProgramFolder& f = *m_folder;
    QVERIFY(f.prepareMessageTaking());
    QVERIFY(f.setting(u"Events\\TabInCommingCall"_s, u"chkICViewCD"_s, u"1"_s));
    QVERIFY(f.setting(u"Events\\TabDisconnectCall"_s, u"chkDCViewCD"_s, u"1"_s));
    QVERIFY(f.setting(u"Events\\Advanced"_s, u"chkAnimate"_s, u"0"_s));
    QCOMPARE(mdlTrans::LoadTrans(f.root() + u"\\Trans\\English.txt"_s), 0);
    mdlFunctions::bAppExiting = false;
    mdlFunctions::lNewCallsCount = 0;
    mdlFunctions::bInCallActionsDone = false;
    mdlFunctions::bEndActionsDone = false;
    mdlFunctions::bIdleHandled = false;
    NTServiceControl::bRunAsProc = false;
    m_calls = FakeCallControls();
    m_trayLog.clear();
}

void tst_CallE2E::cleanup() {
    m_forms.reset();
    // A line service that outlived a failed test is not left running.
    if (const qint64 pid = m_folder->runningProgram(u"Dunlivo"_s))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_folder.reset();
}

QString tst_CallE2E::callFrom(const QString& name) const {
    QProcess linesim;
    linesim.start(e2e::ProgramFolder::programDir() + u"/linesim"_s,
                  {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, name, u"--rings"_s, u"2"_s,
                   u"--say"_s, m_folder->path(u"message.wav"_s), u"--timeout"_s, u"60"_s});
    if (!linesim.waitForStarted() ||
        !QTest::qWaitFor([&] { return linesim.state() == QProcess::NotRunning; }, 90000))
        return u"linesim did not run its call"_s;
    if (linesim.exitStatus() == QProcess::NormalExit && linesim.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(linesim.readAllStandardOutput() + linesim.readAllStandardError());
}

QString tst_CallE2E::lineButton() const {
    for (const QAction* button : m_forms->Main().findChild<QToolBar*>(u"cToolbar1"_s)->actions())
        if (button->data().toInt() == 0)
            return button->text();
    return {};
}

void tst_CallE2E::callThroughTheLine_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("tray balloons") << u"1"_s;
    QTest::newRow("call card") << u"0"_s;
}

void tst_CallE2E::callThroughTheLine() {
    QFETCH(QString, style);
    const bool card = style == u"0";
    QVERIFY(m_folder->setting(u"Events\\TabInCommingCall"_s, u"cmbCallDisplayStyleIncomming"_s, style));
    QVERIFY(m_folder->setting(u"Events\\TabDisconnectCall"_s, u"cmbCallDisplayStyleDiconnect"_s, style));

    // The main window's load starts the line service in process mode.
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    frmProc& proc = *m_forms->Proc();
    proc.SetCallControls(&m_calls);
    qint64 lineService = 0;
    QTRY_VERIFY_WITH_TIMEOUT((lineService = m_folder->runningProgram(u"Dunlivo"_s)) != 0, Deadline);
    QFile commandLine(u"/proc/%1/cmdline"_s.arg(lineService));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QCOMPARE(commandLine.readAll().split('\0').mid(1, 1), QList<QByteArray>{"-gc"});

    // Its line state reaches the status bar and the line button.
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);
    QCOMPARE(lineButton(), u"Line On"_s);
    // The caller: two rings, the caller's name and number after the first, a message after the
    // beep, then the hang-up.
    const QString called = callFrom(Caller);
    QVERIFY2(called.isEmpty(), qPrintable(called));
    QTRY_VERIFY_WITH_TIMEOUT(statuses().contains(u"Ready"_s), Deadline);

    // The call's progress in order, the caller among it; the end acted on once.
    QVERIFY2(inOrder(statuses(), {u"Incoming call"_s, u"Ring 1"_s, u"Ring 2"_s, u"Connected"_s,
                                  u"Connected - playing the greeting"_s, u"Connected - recording a message"_s,
                                  u"Ready"_s}),
             qPrintable(statuses().join(u'|')));
    // The caller comes on a channel of its own, so its place among the others is not fixed.
    QVERIFY2(statuses().contains(Caller + u" 5551234"_s), qPrintable(statuses().join(u'|')));
    QCOMPARE(mdlFunctions::lNewCallsCount, 1);
    QCOMPARE(proc.sCallStatus, u"NOTHING"_s);

    const QStringList balloons = m_trayLog.filter(u"balloon 1 30000"_s);
    if (card) {
        QVERIFY(balloons.isEmpty());
        const frmMessenger* shown = proc.Messenger();
        QVERIFY(shown);
        QCOMPARE(shown->lblTitle->text(), u"1 new call"_s);
        // The caller's name as it came, tags and all.
        QCOMPARE(shown->lblCallerName->text(), Caller);
        QCOMPARE(shown->lblCallerName->textFormat(), Qt::PlainText);
        QCOMPARE(shown->lblCallerNumber->text(), u"5551234"_s);
    } else {
        QCOMPARE(balloons, (QStringList{u"balloon 1 30000: Incoming call | UNKNOWN  UNKNOWN"_s,
                                        u"balloon 1 30000: Incoming call | "_s + Caller + u"  5551234"_s,
                                        u"balloon 1 30000: 1 new call | "_s + Caller + u"  5551234"_s}));
    }

    // The tray blinks until the user clicks it.
    QTRY_VERIFY_WITH_TIMEOUT(m_trayLog.filter(u"icon"_s).size() >= 2, Deadline);
    QCOMPARE(m_trayLog.filter(u"icon"_s).mid(0, 2), (QStringList{u"icon empty"_s, u"icon shown"_s}));
    FakeSysTray::last->click(frmSysTray::RightButton);
    QVERIFY(!main.findChild<QTimer*>(u"tmrBlink"_s)->isActive());

    // The line state is asked for again after the call.
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);
    QCOMPARE(statuses().count(u"Ready"_s), 1);

    // The exit unloads the line service it started.
    main.ExitApp();
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

void tst_CallE2E::lineServiceGoneIsStartedAgain_data() {
    QTest::addColumn<bool>("unloaded");
    QTest::newRow("killed") << false;
    // It reports its line closed as it goes: no choice of the owner's.
    QTest::newRow("unloaded on the process channel") << true;
}

void tst_CallE2E::lineServiceGoneIsStartedAgain() {
    QFETCH(bool, unloaded);
    mdlLog::bLogSys = 1;
    // Each start of the line service, with what the status bar and the line button said then.
    auto launcher = std::make_shared<SeeingLauncher>();
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    parts.launcher = launcher;
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    launcher->onStart = [&] {
        launcher->seen << main.PanelText(frmMain::LinePanel) + u" | "_s + lineButton();
    };
    qint64 first = 0;
    QTRY_VERIFY_WITH_TIMEOUT((first = m_folder->runningProgram(u"Dunlivo"_s)) != 0, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);
    QVERIFY(launcher->seen.isEmpty()); // the first start came with the main window's load

    // Gone: the owner is not left believing the line is on, and another line service is started.
    QElapsedTimer gone;
    gone.start();
    if (unloaded) {
        frmProc& proc = *m_forms->Proc();
        QVERIFY(proc.udiProc.Connect(ChannelProtocol::ProcessChannel));
        QVERIFY(proc.udiProc.Send(ChannelProtocol::UNLOAD.toString()));
    } else {
        ::kill(pid_t(first), SIGKILL);
    }
    QTRY_COMPARE_WITH_TIMEOUT(launcher->seen.size(), 1, 10000);
    QVERIFY2(gone.elapsed() < 10000, qPrintable(QString::number(gone.elapsed())));
    QCOMPARE(launcher->seen.last(), u"The line service does not answer: the line is off. | Line Off"_s);
    QVERIFY(m_folder->journalText().contains(
        u"LineService->The line service does not answer: the line is off"_s));
    QVERIFY(m_folder->journalText().contains(u"LineService->The line service is started again"_s));

    // The new one opens the line as the owner left it, and takes the next call.
    qint64 second = 0;
    QTRY_VERIFY_WITH_TIMEOUT((second = m_folder->runningProgram(u"Dunlivo"_s)) != 0, Deadline);
    QVERIFY(second != first);
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);
    QCOMPARE(m_folder->settingValue(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s), u"0"_s);
    const QString called = callFrom(u"Ann"_s);
    QVERIFY2(called.isEmpty(), qPrintable(called));
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->callDays().size(), 1, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(
        e2e::readRecords(common::dayFolderKey(m_folder->callDays().constFirst())).records.size(), 1,
        Deadline);
    main.ExitApp();
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

void tst_CallE2E::callInAProgramFolderOfAnyName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("backslash") << u"bs\\x"_s;
    QTest::newRow("quotes and blanks") << u"a \"b\" 'c'"_s;
    QTest::newRow("shell and format marks") << u"$(echo x) %f"_s;
    QTest::newRow("letters beyond ASCII") << u"Zo\u00eb \u00dcnal"_s;
}

void tst_CallE2E::callInAProgramFolderOfAnyName() {
    QFETCH(QString, name);
    useFolder(name);
    if (QTest::currentTestFailed())
        return;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    m_forms->Proc()->SetCallControls(&m_calls);
    // The desktop program's texts come from the folder's language file, the line state from its line
    // service.
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);
    QCOMPARE(lineButton(), u"Line On"_s);

    const QString called = callFrom(u"Ann"_s);
    QVERIFY2(called.isEmpty(), qPrintable(called));
    QTRY_VERIFY_WITH_TIMEOUT(statuses().contains(u"Ready"_s), Deadline);
    QVERIFY2(statuses().contains(u"Connected - recording a message"_s), qPrintable(statuses().join(u'|')));
    // Stored with its message, and journalled.
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->callDays().size(), 1, Deadline);
    const QDate day = m_folder->callDays().constFirst();
    const QList<common::CallRecord> records = e2e::readRecords(common::dayFolderKey(day)).records;
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallerName, u"Ann"_s);
    QCOMPARE(records.first().CallType, u"2"_s);
    QVERIFY(QFileInfo(m_folder->dayFolder(day) + u'/' + common::WaveFileName(records.first())).isFile());
    QVERIFY2(m_folder->journalText().contains(u"Tapi_Idle(0)"_s), qPrintable(m_folder->journalText()));
    main.ExitApp();
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

QTEST_MAIN(tst_CallE2E)
#include "tst_CallE2E.moc"
