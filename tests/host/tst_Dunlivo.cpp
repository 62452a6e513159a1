/*
 * Runs the Dunlivo program as a real process in a program folder made for each test, and judges it
 * from outside by its channels, journal, stored settings, state file and exit. A test stores its
 * settings before the start, since they decide whether and how the program runs. It then starts
 * the program directly or through ServiceControlManager, waits until the channels answer, and
 * sends commands as the desktop program would. Journal lines arrive later than the channels, so
 * they are polled for while the program runs.
 */
#include <csignal>

#include <QProcess>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "ProgramFolder.h"
#include "ProgramLogs.h"
#include "ServiceControl.h"
#include "SettingValues.h"
#include "StandInSystemctl.h"

using namespace Qt::StringLiterals;
using namespace platform::service;
using e2e::DunlivoProcess;
using e2e::journalMessages;
using e2e::setSetting;
using e2e::settingValue;

namespace {

// Runs means loaded until told to unload; EndsSilently leaves neither error output nor a journal
// line; ServiceMessage writes one text to both and ends.
enum class Outcome { Runs, EndsSilently, ServiceMessage };

const QString ServiceName = u"Dunlivo"_s;
// Milliseconds, as an upper limit for each wait: a condition that is met earlier ends the wait
// earlier.
constexpr int Deadline = 10000;

} // namespace

class tst_Dunlivo final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runAsProcSetting_data();
    void runAsProcSetting();
    void secondInstanceEnds();
    void unloadIsAWholeText();
    void serviceThroughTheServiceLayer();
    void serviceAsItsUserUnitStartsIt();
    void startJournal_data();
    void startJournal();

private:
    // The main form's channel (105) takes connections.
    bool listening();
    // The line service installed as the desktop program installs it, in service mode.
    bool installService(ServiceControlManager& scm);

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<e2e::ChannelSender> m_desktop;
};

void tst_Dunlivo::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_desktop = std::make_unique<e2e::ChannelSender>();
}

void tst_Dunlivo::cleanup() {
    // The sender is dropped first and the folder last, because the state file read in between lies
    // inside the folder.
    m_desktop.reset();
    // A service the layer started is not our child: end it when a failed test left it running.
    if (const std::optional<StateRecord> state = readStateFile(statePath(m_folder->root(), ServiceName)))
        if (processAlive(state->pid))
            ::kill(static_cast<pid_t>(state->pid), SIGKILL);
    m_folder.reset();
}

bool tst_Dunlivo::listening() {
    return m_desktop->reachable(ChannelProtocol::ProcessChannel);
}

// The setting has to be stored for the program to accept a start as a service. If storing it
// fails, the service is not created and the caller sees false; createService reports success as 0.
bool tst_Dunlivo::installService(ServiceControlManager& scm) {
    ServiceConfig config;
    config.name = ServiceName;
    config.displayName = ServiceName;
    config.account = u"LocalSystem"_s;
    config.binaryPath = DunlivoProcess::executable();
    return setSetting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s) &&
           scm.createService(config) == 0;
}

void tst_Dunlivo::runAsProcSetting_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");

    const QStringList none;
    const QStringList gc{u"-gc"_s};
    // A missing value, an empty one and the "2" of the last row all let the program run, so just
    // "0" and "1" have a meaning of their own here.
    QTest::newRow("missing") << false << QString() << none << Outcome::Runs;
    QTest::newRow("missing, -gc") << false << QString() << gc << Outcome::Runs;
    QTest::newRow("empty") << true << QString() << none << Outcome::Runs;
    QTest::newRow("0") << true << u"0"_s << none << Outcome::EndsSilently;
    // With "0" stored, -gc lets the program run only as the sole argument, in lower case and
    // without a blank. The three rows after this one each break one of those conditions.
    QTest::newRow("0, -gc") << true << u"0"_s << gc << Outcome::Runs;
    QTest::newRow("0, -GC") << true << u"0"_s << QStringList{u"-GC"_s} << Outcome::EndsSilently;
    QTest::newRow("0, -gc and more") << true << u"0"_s << QStringList{u"-gc"_s, u"x"_s}
                                     << Outcome::EndsSilently;
    QTest::newRow("0, -gc blank") << true << u"0"_s << QStringList{u"-gc "_s} << Outcome::EndsSilently;
    // With "1" stored, a direct start is turned down whether or not -gc is given.
    QTest::newRow("1") << true << u"1"_s << none << Outcome::ServiceMessage;
    QTest::newRow("1, -gc") << true << u"1"_s << gc << Outcome::ServiceMessage;
    QTest::newRow("other value") << true << u"2"_s << none << Outcome::Runs;
}

void tst_Dunlivo::runAsProcSetting() {
    QFETCH(bool, stored);
    QFETCH(QString, value);
    QFETCH(QStringList, arguments);
    QFETCH(Outcome, outcome);
    // The value column is an empty QString both for a missing and for an empty setting; this flag
    // tells the two apart by storing nothing for the first.
    if (stored)
        QVERIFY(setSetting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, value));

    DunlivoProcess dunlivo;
    QVERIFY(dunlivo.startWithArguments(arguments));
    // A program that runs does not end by itself and has to be sent UNLOAD; in the other outcomes
    // the wait below covers an end of its own accord.
    if (outcome == Outcome::Runs) {
        QVERIFY(dunlivo.waitLoaded(Deadline));
        // The channels are joined first; the journal lines follow later in the start-up.
        QTRY_VERIFY_WITH_TIMEOUT(!journalMessages().isEmpty(), Deadline);
        QVERIFY(dunlivo.sendProcessCommand(u"UNLOAD"_s));
    }
    // Kept rather than checked here: the outcomes without a message must end well, while a start
    // that is turned down is asked only for a normal exit status.
    const bool endedWell = dunlivo.waitEnded(Deadline);
    QVERIFY(!dunlivo.isRunning());
    QCOMPARE(dunlivo.process().exitStatus(), QProcess::NormalExit);
    const QString errors = dunlivo.errorOutput();
    if (outcome == Outcome::ServiceMessage) {
        QCOMPARE(errors, u"This program must be started as a service.\n"_s);
        // Nothing was loaded: the journal holds the message and nothing else.
        QCOMPARE(journalMessages(), QStringList{u"Main->This program must be started as a service.(0)"_s});
    } else {
        QCOMPARE(errors, QString());
        QVERIFY(endedWell);
    }
    if (outcome == Outcome::EndsSilently)
        QVERIFY(journalMessages().isEmpty());
}

void tst_Dunlivo::secondInstanceEnds() {
    DunlivoProcess first;
    QVERIFY(first.start());
    QVERIFY(first.waitLoaded(Deadline));

    // Started once the first has loaded, so that it meets a running instance and does not race it.
    // It must end without error output, and the journal must hold a single opening line.
    DunlivoProcess second;
    QVERIFY(second.start());
    QVERIFY(second.waitEnded(Deadline));
    QCOMPARE(second.errorOutput(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(journalMessages().count(u"->Opening Vellumor 1.1 Process(0)"_s), 1, Deadline);

    QVERIFY(first.isRunning());
    QVERIFY(first.stop(Deadline));
}

void tst_Dunlivo::unloadIsAWholeText() {
    // Stored as "1" so that the change to "0" made by CLOSE_WEB can be seen from here.
    QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start());
    QVERIFY(dunlivo.waitLoaded(Deadline));

    // The first line alone would be a valid command. The text is compared whole, so the extra
    // field makes it an unknown one and the program stays up.
    QVERIFY(dunlivo.sendProcessCommand(u"UNLOAD\r\nx"_s));
    // Handled after the text above: once its effect shows, the first text has been handled too.
    QVERIFY(dunlivo.sendProcessCommand(u"CLOSE_WEB"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        settingValue(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s), u"0"_s, Deadline);
    QVERIFY(dunlivo.isRunning());
    QVERIFY(listening());

    QVERIFY(dunlivo.stop(Deadline));
}

void tst_Dunlivo::serviceThroughTheServiceLayer() {
    // Declared before the manager, so it is destroyed after it and is there for each call the
    // manager makes.
    const e2e::StandInSystemctl systemctl;
    QVERIFY(systemctl.isValid());
    ServiceControlManager scm(m_folder->root());
    QVERIFY(installService(scm));

    // A result of 0 says that the request was accepted. The running state and the open channel are
    // waited for separately.
    QCOMPARE(scm.startService(ServiceName), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(journalMessages().count(u"->Opening Vellumor 1.1 Process(0)"_s), 1, Deadline);

    // As a service, UNLOAD only unloads the forms; the process waits for the stop.
    QVERIFY(m_desktop->send(ChannelProtocol::ProcessChannel, u"UNLOAD"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!listening(), Deadline);
    QCOMPARE(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING);

    QCOMPARE(scm.controlService(ServiceName, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_STOPPED, Deadline);

    // Started again and stopped while its forms are loaded.
    QCOMPARE(scm.startService(ServiceName), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);
    // Read while the service runs, as the number is needed after the stop to see that the process
    // itself has gone and not just its recorded state.
    const qint64 pid = readStateFile(statePath(m_folder->root(), ServiceName))->pid;
    QCOMPARE(scm.controlService(ServiceName, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_STOPPED, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), Deadline);
    QVERIFY(!listening());
    // One opening line for each of the two starts; after the first start the count was 1.
    QCOMPARE(journalMessages().count(u"->Opening Vellumor 1.1 Process(0)"_s), 2);
}

void tst_Dunlivo::serviceAsItsUserUnitStartsIt() {
    // As the user manager starts the line service at boot: the program as its unit's command names it,
    // with nobody writing its state before it runs.
    const e2e::StandInSystemctl systemctl;
    QVERIFY(systemctl.isValid());
    ServiceControlManager scm(m_folder->root());
    QVERIFY(installService(scm));
    QCOMPARE(systemctl.units().size(), 1);
    QStringList command = e2e::StandInSystemctl::execStart(systemctl.unitText(systemctl.units().first()));
    // Checked before takeFirst, which must not be called on an empty list.
    QVERIFY2(command.size() >= 4, qPrintable(command.join(u' ')));
    QProcess service;
    // start takes the list by reference, so it sees the arguments without the program name that
    // takeFirst removed, in whichever order the two are evaluated.
    service.start(command.takeFirst(), command);
    QVERIFY(service.waitForStarted());
    // A line service, reporting into the folder's state, reached by the desktop program.
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING, Deadline);
    // Nobody but the started program could have recorded this process number, since the manager
    // did not start it.
    QCOMPARE(readStateFile(statePath(m_folder->root(), ServiceName))->pid, service.processId());
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);

    // The desktop program's stop is a clean end, which the unit does not restart after.
    QCOMPARE(scm.controlService(ServiceName, SERVICE_CONTROL_STOP), 0);
    QVERIFY(service.waitForFinished(Deadline));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
    QCOMPARE(scm.queryServiceStatus(ServiceName), SERVICE_STOPPED);
    QVERIFY(!listening());
    // Deleting the service has to take its unit away too, which the empty list then confirms.
    QCOMPARE(scm.deleteService(ServiceName), 0);
    QCOMPARE(systemctl.units(), QStringList());
}

void tst_Dunlivo::startJournal_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("written");
    // Only "1" turns the journal on; an empty flag counts as off, like "0".
    QTest::newRow("on") << u"1"_s << true;
    QTest::newRow("off") << u"0"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_Dunlivo::startJournal() {
    QFETCH(QString, flag);
    QFETCH(bool, written);
    QVERIFY(setSetting(u"Properties\\TabLog"_s, u"chkLogSys"_s, flag));
    DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start());
    QVERIFY(dunlivo.waitLoaded(Deadline));
    // The program is stopped before the journal is read, so no line can still be on its way. That
    // matters most for the rows that expect none.
    QVERIFY(dunlivo.stop(Deadline));

    const QStringList lines = journalMessages();
    // Asks whether a journal was written at all, which is stricter than finding no messages in it.
    if (!written) {
        QVERIFY(!e2e::journalWritten());
        return;
    }
    // The opening line, then the outcome of the telephony start ("Init Tapi->" or "Can't Init Tapi->").
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join(u'|')));
    QCOMPARE(lines[0], u"->Opening Vellumor 1.1 Process(0)"_s);
    QVERIFY2(lines[1].startsWith(u"->Init Tapi->"_s) || lines[1].startsWith(u"->Can't Init Tapi->"_s),
             qPrintable(lines[1]));
    QVERIFY(lines[1].endsWith(u"(0)"_s));
}

QTEST_GUILESS_MAIN(tst_Dunlivo)
#include "tst_Dunlivo.moc"
