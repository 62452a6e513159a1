#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "Journal.h"
#include "ServiceControl.h"
#include "ServiceFiles.h"
#include "StandInSystemctl.h"
#include "UserUnit.h"

using namespace Qt::StringLiterals;
using namespace platform::service;

namespace {

// Also the file name given to the copied testee, so the program, its descriptor and its state file
// are all looked up by this one name.
const QString Name = u"Dunlivo"_s;

// The start and service type keep their defaults, which installStartStopRemove reads back as
// automatic start and own process.
ServiceConfig dunlivoConfig(const QString& account) {
    ServiceConfig config;
    config.name = Name;
    config.displayName = Name;
    config.description = u"Brivane - Vellumor Service"_s;
    config.account = account;
    return config;
}

} // namespace

// Qt Test runs the slots in the order declared; one ending in _data supplies the rows for the slot
// of the same name. The members are rebuilt by init() before each row, so no test depends on an
// earlier one.
class tst_ServiceControl final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void installStartStopRemove();
    void notInstalled();
    void stopPendingUntilTheServiceReportsStopped();
    void endedServiceReadsStopped();
    void startWithoutProgram();
    void hostRefusesOutsideManager_data();
    void hostRefusesOutsideManager();
    void userUnitStartsTheServiceAtBoot_data();
    void userUnitStartsTheServiceAtBoot();
    void withoutUserManagerNoUnit_data();
    void withoutUserManagerNoUnit();

private:
    QByteArray descriptorBytes() const;
    qint64 statePid() const;
    static qint64 statePidIn(const QString& folder);

    // A blank in the folder's name: the program must still be found and started.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Normally the path of m_dir, but withoutUserManagerNoUnit can move it to a subfolder;
    // descriptorBytes() and statePid() follow it.
    QString m_folder;
    // Where the user manager's units go, and what is said of them.
    std::unique_ptr<e2e::StandInSystemctl> m_systemctl;
    // One "source->text" entry for each journal line, appended by the callback that init()
    // installs.
    QStringList m_journal;
};

// Qt Test calls this before every test function and again before every data row. The environment
// is set on the test process itself because the children it starts inherit it.
void tst_ServiceControl::init() {
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/service test XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->path();
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_folder));
    qunsetenv("VELLUMOR_SERVICE");
    const QString program = m_folder + u'/' + Name;
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    // Adds the owner's execute bit to whatever the copy has, so that the program can be started.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    // What the service's program reads from the installer's environment, and nothing of the test run's.
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        // keys() returns a separate list, so variables can be unset while it is walked.
        if (name.startsWith(u"VELLUMOR_"_s) && name != u"VELLUMOR_HOME"_s)
            qunsetenv(name.toLatin1().constData());
    }
    // Has to follow the loop, which would otherwise remove it again. The unit test expects to find
    // it in the ExecStart line.
    qputenv("VELLUMOR_SOUND", "null");
    m_systemctl.reset();
    m_systemctl = std::make_unique<e2e::StandInSystemctl>();
    QVERIFY(m_systemctl->isValid());
    m_journal.clear();
    common::setSystemJournal(
        [this](const QString& source, const QString& text, qint32) { m_journal << source + u"->"_s + text; });
}

// Empty when the file cannot be opened, so a caller must rule out an empty result before comparing
// two readings.
QByteArray tst_ServiceControl::descriptorBytes() const {
    QFile file(descriptorPath(m_folder, Name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 tst_ServiceControl::statePid() const {
    return statePidIn(m_folder);
}

// Takes the folder as an argument because userUnitStartsTheServiceAtBoot installs outside
// m_folder. Gives 0 when no state record can be read.
qint64 tst_ServiceControl::statePidIn(const QString& folder) {
    const std::optional<StateRecord> record = readStateFile(statePath(folder, Name));
    return record ? record->pid : 0;
}

void tst_ServiceControl::installStartStopRemove() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u".\\ann"_s)), 0);
    const QByteArray installed = descriptorBytes();
    QVERIFY(!installed.isEmpty());

    // The second installation names another account, so if it overwrote the descriptor the byte
    // comparison below would show it.
    QCOMPARE_NE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QCOMPARE(descriptorBytes(), installed);

    ServiceConfig config;
    QCOMPARE(scm.queryServiceConfig(Name, &config), 0);
    QCOMPARE(config.displayName, Name);
    QCOMPARE(config.account, u".\\ann"_s);
    QCOMPARE(config.startType, SERVICE_AUTO_START);
    QCOMPARE(config.serviceType, SERVICE_WIN32_OWN_PROCESS);
    // Installed but not yet started reads as stopped, whereas a service that is not installed
    // reads as 0.
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);

    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE_NE(scm.startService(Name), 0);
    // The testee's handler returns at once for controls other than stop and shutdown, so this one
    // is accepted without ending the service.
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_INTERROGATE), 0);

    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
    QCOMPARE_NE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);

    // Started again after a stop, then removed while it runs: remove stops it.
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    // Taken before the removal, so that the process can still be checked once the service is no
    // longer known.
    const qint64 pid = statePid();
    QCOMPARE(scm.deleteService(Name), 0);
    QCOMPARE(scm.queryServiceStatus(Name), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
    QCOMPARE_NE(scm.queryServiceConfig(Name), 0);
}

// The status query has no error code to give and answers 0; the other calls report that the
// service does not exist. The refused start must not leave a state file behind.
void tst_ServiceControl::notInstalled() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.queryServiceStatus(Name), 0);
    QCOMPARE(scm.queryServiceConfig(Name), ErrorServiceDoesNotExist);
    QCOMPARE(scm.startService(Name), ErrorServiceDoesNotExist);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), ErrorServiceDoesNotExist);
    QCOMPARE(scm.deleteService(Name), ErrorServiceDoesNotExist);
    QVERIFY(!QFile::exists(statePath(m_folder, Name)));
}

void tst_ServiceControl::stopPendingUntilTheServiceReportsStopped() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    // Only the file's existence counts. It must be there before the stop is sent, because the
    // testee looks for it as soon as it has been told to stop.
    QFile hold(m_folder + u"/hold-stop"_s);
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();

    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOP_PENDING, 10000);
    // While the stop is pending, both another stop and a new start are refused.
    QCOMPARE_NE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QCOMPARE_NE(scm.startService(Name), 0);

    // The testee checks for the file every 20 ms; once it is gone, it reports stopped and ends.
    QVERIFY(hold.remove());
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
}

void tst_ServiceControl::endedServiceReadsStopped() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    const qint64 pid = statePid();
    // A pid of 0 would make kill() signal the test's own process group.
    QVERIFY(pid > 0);
    // SIGKILL cannot be caught, so the testee gets no chance to report that it stopped.
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // Its last report said running, but nothing runs: stopped, and it can be started again.
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), ErrorServiceNotActive);
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
}

// The program vanishes after installation, so the missing file is noticed at start, and the failed
// start leaves the service stopped.
void tst_ServiceControl::startWithoutProgram() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QVERIFY(QFile::remove(m_folder + u'/' + Name));
    QCOMPARE(scm.startService(Name), ErrorFileNotFound);
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);
}

// The host is accepted only when the service is installed and the variable names the expected
// dispatcher; either one alone is not enough.
void tst_ServiceControl::hostRefusesOutsideManager_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("dispatcher");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain start") << false << QByteArray() << false;
    QTest::newRow("variable, not installed") << false << QByteArray("Qelvo") << false;
    QTest::newRow("installed, no variable") << true << QByteArray() << false;
    QTest::newRow("installed, other dispatcher") << true << QByteArray("Other") << false;
    QTest::newRow("installed and variable") << true << QByteArray("Qelvo") << true;
}

void tst_ServiceControl::hostRefusesOutsideManager() {
    QFETCH(bool, installed);
    QFETCH(QByteArray, dispatcher);
    QFETCH(bool, accepted);

    ServiceControlManager scm(m_folder);
    if (installed)
        QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"VELLUMOR_SERVICE"_s);
    if (!dispatcher.isEmpty())
        environment.insert(u"VELLUMOR_SERVICE"_s, QString::fromLatin1(dispatcher));
    host.setProcessEnvironment(environment);
    // Started directly instead of through the manager, and without arguments, since the testee
    // exits with 4 if it gets any.
    host.start(m_folder + u'/' + Name, {});
    QVERIFY(host.waitForStarted());
    if (!accepted) {
        QVERIFY(host.waitForFinished(10000));
        // The testee returns 3 when the dispatcher refuses it. That happens before serviceMain
        // runs, so no state is written.
        QCOMPARE(host.exitCode(), 3);
        QVERIFY(!QFile::exists(statePath(m_folder, Name)));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE(statePid(), host.processId());
    // Sends SIGTERM. A normal exit with 0 shows that it was handled as a stop: serviceMain
    // returned and the dispatcher reported success, where an unhandled signal would have counted
    // as a crash.
    host.terminate();
    QVERIFY(host.waitForFinished(10000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);
}

void tst_ServiceControl::userUnitStartsTheServiceAtBoot_data() {
    QTest::addColumn<QString>("name");    // the program folder's own name
    QTest::addColumn<QString>("written"); // as it stands in a command line's quoted word
    // As it stands in the Description line: the percent sign is doubled here too, but quotes,
    // dollar and backslash stay single, and a line break becomes a blank.
    QTest::addColumn<QString>("described");
    QTest::newRow("plain") << u"vellumor"_s << u"vellumor"_s << u"vellumor"_s;
    QTest::newRow("blanks and quotes")
        << u"Ann's \"calls\" folder"_s << u"Ann's \\\"calls\\\" folder"_s << u"Ann's \"calls\" folder"_s;
    // Neither a specifier nor a variable is read into it, and the backslash is the folder's.
    QTest::newRow("percent, dollar and backslash")
        << u"100% $HOME \\ net"_s << u"100%% $$HOME \\\\ net"_s << u"100%% $HOME \\ net"_s;
    QTest::newRow("line break") << u"two\nlines"_s << u"two\\x0alines"_s << u"two lines"_s;
}

// Follows a unit through its life: created and enabled at installation, its command line run as a
// real process, left alone by a refused second installation, and removed with the service.
void tst_ServiceControl::userUnitStartsTheServiceAtBoot() {
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(QString, described);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    // The base path must need no escaping, because the expected lines join it unchanged to the
    // escaped folder name. m_dir would not do, as its name holds a blank.
    QVERIFY2(!base.path().contains(QRegularExpression(u"[^A-Za-z0-9/._-]"_s)), qPrintable(base.path()));
    const QString folder = base.filePath(name);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), folder + u'/' + Name));

    ServiceControlManager scm(folder);
    QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    // One unit, named for this folder alone, enabled.
    const QString unit = userunit::unitName(folder, Name);
    QVERIFY2(QRegularExpression(u"^dunlivo-[0-9a-f]{16}\\.service$"_s).match(unit).hasMatch(),
             qPrintable(unit));
    // The same service name in another folder must give another unit name, so that two
    // installations do not share a unit.
    QCOMPARE_NE(userunit::unitName(base.filePath(u"other"_s), Name), unit);
    QCOMPARE(m_systemctl->units(), QStringList{unit});
    QCOMPARE(m_systemctl->calls(), QStringList{u"--user enable "_s + unit});
    const QByteArray text = m_systemctl->unitText(unit);
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    // The folder's program, in the folder, as the manager's own start runs it, written as systemd reads
    // a command line.
    const QString inFolder = base.path() + u'/' + written;
    QVERIFY2(lines.contains(u"ExecStart=/usr/bin/env \"VELLUMOR_HOME="_s + inFolder +
                            u"\" \"VELLUMOR_SOUND=null\" \"VELLUMOR_SERVICE=Qelvo\" \""_s + inFolder +
                            u"/Dunlivo\""_s),
             text.constData());
    QVERIFY(lines.contains(u"Description=Brivane - Vellumor Service ("_s + base.path() + u'/' + described +
                           u')'));
    // Its own stop (SIGTERM, a clean end) is no failure to restart after; at boot it is wanted.
    for (const QString& line : {u"Type=exec"_s, u"Restart=on-failure"_s, u"WantedBy=default.target"_s})
        QVERIFY2(lines.contains(line), qPrintable(line));

    // Started by those words, the service runs in its folder and stops as the manager's own start does.
    QStringList command = e2e::StandInSystemctl::execStart(text);
    // The words are env, three variable assignments and the program. The next check compares with
    // the unescaped folder name, so escaping and reading back must cancel out.
    QCOMPARE(command.size(), 5);
    QCOMPARE(command.at(1), u"VELLUMOR_HOME="_s + folder);
    QProcess service;
    // The argument list is passed by reference, so start() sees it without its first word
    // whichever argument is evaluated first.
    service.start(command.takeFirst(), command);
    QVERIFY(service.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    // env replaces itself with the program it runs, so the pid known to QProcess is the service's
    // own.
    QCOMPARE(statePidIn(folder), service.processId());
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);

    // Installed again: nothing changes.
    QCOMPARE(scm.createService(dunlivoConfig(u".\\ann"_s)), ErrorServiceExists);
    // Still the single enable call: the refused installation did not touch the unit.
    QCOMPARE(m_systemctl->calls().size(), 1);

    // Removed, the unit goes with the service.
    QCOMPARE(scm.deleteService(Name), 0);
    QCOMPARE(m_systemctl->calls(), (QStringList{u"--user enable "_s + unit, u"--user disable "_s + unit,
                                                u"--user daemon-reload"_s}));
    QCOMPARE(m_systemctl->units(), QStringList());
    QVERIFY(!QFile::exists(serviceFolder(folder) + u"/Dunlivo.unit"_s));

    // What systemd itself makes of the text, where its checker is at hand.
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    // Placed after the other checks, so a machine without the tool still runs all of those before
    // the row is marked as skipped.
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");
    QTemporaryDir check;
    QFile copy(check.filePath(unit));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(text) == text.size());
    copy.close();
    QVERIFY(QDir().mkpath(check.filePath(u"runtime"_s)));
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the checker a runtime folder of its own instead of the one of the user's session.
    environment.insert(u"XDG_RUNTIME_DIR"_s, check.filePath(u"runtime"_s));
    verify.setProcessEnvironment(environment);
    // Warnings on the error channel then arrive in the same text, which must be empty: a unit that
    // passes with a warning fails the test as well.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {u"verify"_s, u"--user"_s, copy.fileName()});
    QVERIFY(verify.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(verify.readAll());
    if (said.contains(u"Failed to initialize manager"_s))
        QSKIP("systemd-analyze cannot load units here");
    QVERIFY2(verify.exitCode() == 0 && said.trimmed().isEmpty(), qPrintable(said));
}

// An empty said means that the journal must stay silent and systemctl must not be called at all.
void tst_ServiceControl::withoutUserManagerNoUnit_data() {
    QTest::addColumn<bool>("systemctl");
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<int>("startType");
    QTest::addColumn<QString>("folder"); // the program folder's own name
    QTest::addColumn<QString>("said");   // why the journal says the service does not start at boot
    QTest::newRow("no systemctl")
        << false << QByteArray() << SERVICE_AUTO_START << QString()
        << u"No user manager of systemd takes the line service (systemctl is not installed)"_s;
    QTest::newRow("no user manager") << true << QByteArray("Failed to connect to bus: No medium found")
                                     << SERVICE_AUTO_START << QString()
                                     << u"ended with 1: Failed to connect to bus: No medium found)"_s;
    // env, which starts it, would take the program for a variable.
    QTest::newRow("an equals sign in the folder")
        << true << QByteArray() << SERVICE_AUTO_START << u"a=b"_s << u"holds an equals sign (=)"_s;
    // Nothing starts such a service at boot anyway.
    QTest::newRow("started on demand")
        << true << QByteArray() << SERVICE_DEMAND_START << QString() << QString();
}

void tst_ServiceControl::withoutUserManagerNoUnit() {
    QFETCH(bool, systemctl);
    QFETCH(QByteArray, failure);
    QFETCH(int, startType);
    QFETCH(QString, folder);
    QFETCH(QString, said);
    m_systemctl.reset();
    m_systemctl = std::make_unique<e2e::StandInSystemctl>(systemctl, failure);
    QVERIFY(m_systemctl->isValid());
    // The row with an equals sign needs it in the folder's name, so the program is copied into
    // such a subfolder and VELLUMOR_HOME is pointed there.
    if (!folder.isEmpty()) {
        m_folder = m_dir->filePath(folder);
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), m_folder + u'/' + Name));
        qputenv("VELLUMOR_HOME", QFile::encodeName(m_folder));
    }
    ServiceControlManager scm(m_folder);
    ServiceConfig config = dunlivoConfig(u"LocalSystem"_s);
    config.startType = startType;
    // Installed and started as ever, once said why it does not start at boot.
    QCOMPARE(scm.createService(config), 0);
    QCOMPARE(m_systemctl->units(), QStringList());
    QVERIFY(!QFile::exists(serviceFolder(m_folder) + u"/Dunlivo.unit"_s));
    if (said.isEmpty()) {
        QCOMPARE(m_journal, QStringList());
        QCOMPARE(m_systemctl->calls(), QStringList());
    } else {
        QCOMPARE(m_journal.size(), 1);
        QVERIFY2(m_journal.first().startsWith(u"UserUnit->"_s) && m_journal.first().contains(said) &&
                     m_journal.first().contains(u"nothing starts it when the computer starts"_s),
                 qPrintable(m_journal.first()));
    }
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    // Compared after the removal instead of an empty list, because an installation whose enable
    // call failed may already have left calls behind.
    const QStringList calls = m_systemctl->calls();
    const qint64 pid = statePid();
    QCOMPARE(scm.deleteService(Name), 0);
    QCOMPARE(scm.queryServiceStatus(Name), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
    // No unit was made, so none is disabled.
    QCOMPARE(m_systemctl->calls(), calls);
    // Starting and removing the service add nothing to the journal; the reason is given once, at
    // installation.
    QCOMPARE(m_journal.size(), said.isEmpty() ? 0 : 1);
}

// Creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_ServiceControl)
#include "tst_ServiceControl.moc"
