#include <csignal>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ServiceControl.h"
#include "ServiceFiles.h"

using namespace Qt::StringLiterals;
using namespace platform::service;

namespace {

const QString Name = u"Dunlivo"_s;

ServiceConfig dunlivoConfig(const QString& account) {
    ServiceConfig config;
    config.name = Name;
    config.displayName = Name;
    config.description = u"Brivane - Vellumor Service"_s;
    config.account = account;
    return config;
}

} // namespace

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

private:
    QByteArray descriptorBytes() const;
    qint64 statePid() const;

    // A blank in the folder's name: the program must still be found and started.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void tst_ServiceControl::init() {
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/service test XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->path();
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_folder));
    qunsetenv("VELLUMOR_SERVICE");
    const QString program = m_folder + u'/' + Name;
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
}

QByteArray tst_ServiceControl::descriptorBytes() const {
    QFile file(descriptorPath(m_folder, Name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 tst_ServiceControl::statePid() const {
    const std::optional<StateRecord> record = readStateFile(statePath(m_folder, Name));
    return record ? record->pid : 0;
}

void tst_ServiceControl::installStartStopRemove() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u".\\ann"_s)), 0);
    const QByteArray installed = descriptorBytes();
    QVERIFY(!installed.isEmpty());

    QCOMPARE_NE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QCOMPARE(descriptorBytes(), installed);

    ServiceConfig config;
    QCOMPARE(scm.queryServiceConfig(Name, &config), 0);
    QCOMPARE(config.displayName, Name);
    QCOMPARE(config.account, u".\\ann"_s);
    QCOMPARE(config.startType, SERVICE_AUTO_START);
    QCOMPARE(config.serviceType, SERVICE_WIN32_OWN_PROCESS);
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);

    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE_NE(scm.startService(Name), 0);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_INTERROGATE), 0);

    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
    QCOMPARE_NE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);

    // Started again after a stop, then removed while it runs: remove stops it.
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    const qint64 pid = statePid();
    QCOMPARE(scm.deleteService(Name), 0);
    QCOMPARE(scm.queryServiceStatus(Name), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
    QCOMPARE_NE(scm.queryServiceConfig(Name), 0);
}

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
    QFile hold(m_folder + u"/hold-stop"_s);
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();

    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOP_PENDING, 10000);
    QCOMPARE_NE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QCOMPARE_NE(scm.startService(Name), 0);

    QVERIFY(hold.remove());
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
}

void tst_ServiceControl::endedServiceReadsStopped() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    const qint64 pid = statePid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // Its last report said running, but nothing runs: stopped, and it can be started again.
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), ErrorServiceNotActive);
    QCOMPARE(scm.startService(Name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE(scm.controlService(Name, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_STOPPED, 10000);
}

void tst_ServiceControl::startWithoutProgram() {
    ServiceControlManager scm(m_folder);
    QCOMPARE(scm.createService(dunlivoConfig(u"LocalSystem"_s)), 0);
    QVERIFY(QFile::remove(m_folder + u'/' + Name));
    QCOMPARE(scm.startService(Name), ErrorFileNotFound);
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);
}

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
    host.start(m_folder + u'/' + Name, {});
    QVERIFY(host.waitForStarted());
    if (!accepted) {
        QVERIFY(host.waitForFinished(10000));
        QCOMPARE(host.exitCode(), 3);
        QVERIFY(!QFile::exists(statePath(m_folder, Name)));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(Name), SERVICE_RUNNING, 10000);
    QCOMPARE(statePid(), host.processId());
    host.terminate();
    QVERIFY(host.waitForFinished(10000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QCOMPARE(scm.queryServiceStatus(Name), SERVICE_STOPPED);
}

QTEST_GUILESS_MAIN(tst_ServiceControl)
#include "tst_ServiceControl.moc"
