// The Events set in the Events window of the desktop program (its windows in the test's own process),
// then a call through the real line service it starts and the simulated line: the caller shown as the
// style chosen, and the sounds chosen played on the null sound device as the call comes in and ends.
#include <csignal>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include "Forms.h"
#include "LinkFakes.h"
#include "ModalWindow.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "WaveFixtures.h"
#include "frmEvents.h"
#include "frmMain.h"
#include "frmMessenger.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// Milliseconds. A polled wait ends as soon as its condition holds, so this limit costs time only
// in a run that fails.
constexpr int Deadline = 20000;

} // namespace

class tst_EventsE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callShowsAndSoundsAsSet_data();
    void callShowsAndSoundsAsSet();

private:
    // Ann rings twice and leaves a message through linesim; empty when the call ran through, else what
    // went wrong.
    QString callFromAnn() const;

    // Must outlast m_forms: cleanup takes the windows down first, then asks the folder for a
    // leftover line service, and only then drops the folder.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<Forms> m_forms;
    QStringList m_trayLog;
};

// The rows run in one process, so the static call and service state is set back here, not just the
// folder and the tray log. The folder comes first because the sounds and the translation file are
// found through it.
void tst_EventsE2E::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    QVERIFY(m_folder->prepareMessageTaking());
    // Bell is chosen by no row; it is there so that the lists offer more than the two sounds the
    // call should play.
    for (const QString& name : {u"Bell"_s, u"Chime"_s, u"Gong"_s})
        QVERIFY(e2e::writeTone(m_folder->path(u"Sound/"_s + name + u".wav"_s), 0.2));
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\English.txt"_s), 0);
    mdlFunctions::bAppExiting = false;
    resetCallState();
    NTServiceControl::bRunAsProc = false;
    m_trayLog.clear();
}

// runningProgram gives 0 when nothing runs, and the test on pid matters: kill with 0 would signal
// the test's own process group.
void tst_EventsE2E::cleanup() {
    m_forms.reset();
    // A line service that outlived a failed test is not left running.
    if (const qint64 pid = m_folder->runningProgram(u"Dunlivo"_s))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    m_folder.reset();
}

QString tst_EventsE2E::callFromAnn() const {
    QProcess linesim;
    linesim.start(e2e::ProgramFolder::programDir() + u"/linesim"_s,
                  {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann"_s, u"--rings"_s, u"2"_s,
                   u"--say"_s, m_folder->path(u"message.wav"_s), u"--timeout"_s, u"60"_s});
    // qWaitFor keeps the event loop turning, which a blocking waitForFinished would not. The
    // program's windows live in this process and have to handle the call while linesim runs.
    if (!linesim.waitForStarted() ||
        !QTest::qWaitFor([&] { return linesim.state() == QProcess::NotRunning; }, 90000))
        return u"linesim did not run its call"_s;
    // An exit code means something only after a normal exit, so a crashed linesim counts as a
    // failure whatever its code.
    if (linesim.exitStatus() == QProcess::NormalExit && linesim.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(linesim.readAllStandardOutput() + linesim.readAllStandardError());
}

void tst_EventsE2E::callShowsAndSoundsAsSet_data() {
    QTest::addColumn<int>("style");
    QTest::newRow("call card") << 0;
    QTest::newRow("tray balloon") << 1;
}

void tst_EventsE2E::callShowsAndSoundsAsSet() {
    QFETCH(int, style);
    Forms::Parts parts;
    // The fake tray writes into m_trayLog, which the test reads after the call. It has to be in
    // parts before Forms is built from them.
    parts.makeSysTray = FakeSysTray::factory(m_trayLog);
    m_forms = std::make_unique<Forms>(std::move(parts));
    frmMain& main = m_forms->Main();
    QTRY_COMPARE_WITH_TIMEOUT(main.PanelText(frmMain::LinePanel), u"The line is on"_s, Deadline);

    frmEvents& events = *m_forms->Events();
    // Takes the control by name, first as a check box, then as a list. QFAIL leaves only this
    // lambda: the failure is recorded, but the code after the call still runs.
    const auto set = [&events](const QString& name, const QString& text) {
        if (auto* box = events.findChild<QCheckBox*>(name))
            box->setChecked(text == u"1");
        else if (auto* list = events.findChild<QComboBox*>(name))
            list->setCurrentIndex(list->findText(text));
        else
            QFAIL(qPrintable(name));
    };
    // The second function works on the window while Open is still running, and its click on OK is
    // what lets Open return.
    QVERIFY(withModal(
        u"frmEvents"_s, [&events] { events.Open(); },
        [&](QWidget&) {
            const QString shown = style == 0 ? u"Call card"_s : u"Tray balloon"_s;
            for (const auto& [name, value] :
                 QList<std::pair<QString, QString>>{{u"chkViewCD_IC"_s, u"1"_s},
                                                    {u"cmbCallDisplayStyleIncomming"_s, shown},
                                                    {u"chkPlayIn_IC"_s, u"1"_s},
                                                    {u"CmbPlayWhen_IC"_s, u"Chime.wav"_s},
                                                    {u"chkViewCD_DC"_s, u"1"_s},
                                                    {u"cmbCallDisplayStyleDiconnect"_s, shown},
                                                    {u"chkPlayIn_DC"_s, u"1"_s},
                                                    {u"CmbPlayWhen_DC"_s, u"Gong.wav"_s},
                                                    {u"chkAnimate"_s, u"0"_s}})
                set(name, value);
            events.cmdOk()->click();
        }));

    const QString called = callFromAnn();
    QVERIFY2(called.isEmpty(), qPrintable(called));
    frmProc& proc = *m_forms->Proc();
    // Polled, because linesim can be done before the program has counted the ended call.
    QTRY_COMPARE_WITH_TIMEOUT(mdlFunctions::lNewCallsCount, 1, Deadline);

    // The two styles exclude each other: with the card no such balloon may appear, and with the
    // balloon there may be no card.
    const QStringList balloons = m_trayLog.filter(u"balloon 1 30000"_s);
    if (style == 0) {
        QVERIFY(balloons.isEmpty());
        const frmMessenger* card = proc.Messenger();
        QVERIFY(card);
        QCOMPARE(card->lblTitle->text(), u"1 new call"_s);
        QCOMPARE(card->lblCallerName->text(), u"Ann"_s);
        QCOMPARE(card->lblCallerNumber->text(), u"5551234"_s);
    } else {
        QVERIFY(!proc.Messenger());
        QVERIFY2(balloons.contains(u"balloon 1 30000: Incoming call | Ann  5551234"_s),
                 qPrintable(balloons.join(u'|')));
        QVERIFY2(balloons.contains(u"balloon 1 30000: 1 new call | Ann  5551234"_s),
                 qPrintable(balloons.join(u'|')));
    }

    // The line service played the incoming call's sound, then the ended call's.
    const QString chime = u"PLAY "_s + m_folder->path(u"Sound/Chime.wav"_s);
    const QString gong = u"PLAY "_s + m_folder->path(u"Sound/Gong.wav"_s);
    // The ended call's sound is the last one expected, so once it is logged the list can be read
    // without another wait.
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->soundLog().contains(gong), Deadline);
    const QStringList played = m_folder->soundLog().filter(u"PLAY "_s);
    // indexOf gives -1 for a sound that was not played, which would pass as earlier than any
    // other; hence the separate test for 0 or more.
    QVERIFY2(played.indexOf(chime) >= 0 && played.indexOf(chime) < played.indexOf(gong),
             qPrintable(played.join(u'|')));

    // Leaving the program must also end the line service it started; runningProgram falls to 0
    // when that process is gone.
    main.ExitApp();
    QTRY_COMPARE_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s), 0, Deadline);
}

QTEST_MAIN(tst_EventsE2E)
#include "tst_EventsE2E.moc"
