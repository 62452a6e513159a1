#include <QFile>
#include <QSysInfo>
#include <QTest>

#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "ServiceControl.h"
#include "ServiceFiles.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace service = platform::service;

// The desktop program's calls into the service layer for the line service's system service, against
// the real layer and a stand-in service program.
class tst_NTServiceControl final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingInstalled();
    void installStartStopRemove();
    void accountDomainStep_data();
    void accountDomainStep();
    void createRefusedByTheLayer();

private:
    std::optional<service::ServiceConfig> installed() const;

    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

// The executable bit is added to whatever permissions the copy came with, because the layer has to
// run this file. sAppPath is static and would otherwise still name the previous test's folder.
void tst_NTServiceControl::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    const QString program = m_folder->path(u"Dunlivo"_s);
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    NTServiceControl::sAppPath = m_folder->root() + u'/';
}

void tst_NTServiceControl::cleanup() {
    // The result is ignored because a test may leave nothing installed, which gives an error code.
    // The wait for state 0 comes before the folder is deleted, as the descriptor and the service's
    // program are inside it.
    NTServiceControl::RemoveNTService();
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), 0, 10000);
    m_folder.reset();
}

// Reads the descriptor again at each call, so a check after a refused second installation sees the
// file as it is by then.
std::optional<service::ServiceConfig> tst_NTServiceControl::installed() const {
    return service::readDescriptor(service::descriptorPath(m_folder->root(), u"Dunlivo"_s));
}

void tst_NTServiceControl::nothingInstalled() {
    // For the state, 0 means that no service exists and differs from SERVICE_STOPPED. For the
    // other calls 0 means success, so an absent service has to give them an error code.
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
    QCOMPARE(NTServiceControl::QueryServiceInstalled(), service::ErrorServiceDoesNotExist);
    QCOMPARE(NTServiceControl::StartNTService(), service::ErrorServiceDoesNotExist);
    QCOMPARE(NTServiceControl::StopNTService(), service::ErrorServiceDoesNotExist);
    QCOMPARE(NTServiceControl::RemoveNTService(), service::ErrorServiceDoesNotExist);
}

void tst_NTServiceControl::installStartStopRemove() {
    QString account = u"LocalSystem"_s;
    // The account is passed as a variable because the call may rewrite it. LocalSystem has to come
    // back unchanged, without a computer name in front.
    QCOMPARE(NTServiceControl::InstallNTService(account, u"secret"_s), 0);
    QCOMPARE(account, u"LocalSystem"_s);
    const std::optional<service::ServiceConfig> config = installed();
    QVERIFY(config);
    QCOMPARE(config->name, u"Dunlivo"_s);
    QCOMPARE(config->displayName, u"Dunlivo"_s);
    QCOMPARE(config->description, u"Brivane - Vellumor Service"_s);
    QCOMPARE(config->account, u"LocalSystem"_s);
    QCOMPARE(config->binaryPath, m_folder->path(u"Dunlivo"_s));
    QCOMPARE(config->startType, service::SERVICE_AUTO_START);
    QCOMPARE(config->serviceType, service::SERVICE_WIN32_OWN_PROCESS);
    QCOMPARE(config->errorControl, service::SERVICE_ERROR_NORMAL);
    // The password is never written anywhere.
    QFile descriptor(service::descriptorPath(m_folder->root(), u"Dunlivo"_s));
    QVERIFY(descriptor.open(QIODevice::ReadOnly));
    QVERIFY(!descriptor.readAll().contains("secret"));

    QCOMPARE(NTServiceControl::QueryServiceInstalled(), 0);
    QCOMPARE(NTServiceControl::GetNTServiceState(), service::SERVICE_STOPPED);
    // A second creation fails and changes nothing.
    QString other = u"ann"_s;
    QCOMPARE(NTServiceControl::InstallNTService(other, {}), service::ErrorServiceExists);
    QCOMPARE(installed()->account, u"LocalSystem"_s);

    QCOMPARE(NTServiceControl::StartNTService(), 0);
    // The state is polled for up to ten seconds, since a start or stop may complete after its call
    // has returned 0.
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_RUNNING, 10000);
    QCOMPARE(NTServiceControl::StopNTService(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_STOPPED, 10000);
    QCOMPARE(NTServiceControl::StopNTService(), service::ErrorServiceNotActive);

    // Removing a running service stops it first.
    QCOMPARE(NTServiceControl::StartNTService(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_RUNNING, 10000);
    QCOMPARE(NTServiceControl::RemoveNTService(), 0);
    // Compared without polling: the service must already be stopped and gone when RemoveNTService
    // returns.
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
    QVERIFY(NTServiceControl::QueryServiceInstalled() != 0);
}

void tst_NTServiceControl::accountDomainStep_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("used");
    // A bare name gets the computer's name in front, or a dot if the computer has none: on a host
    // called "desk", "ann" becomes "desk\ann". Names that already hold a backslash stay as typed.
    const QString domain = QSysInfo::machineHostName().isEmpty() ? u"."_s : QSysInfo::machineHostName();
    QTest::newRow("bare name") << u"ann"_s << domain + u"\\ann"_s;
    QTest::newRow("this computer") << u".\\ann"_s << u".\\ann"_s;
    QTest::newRow("domain") << u"office\\ann"_s << u"office\\ann"_s;
}

void tst_NTServiceControl::accountDomainStep() {
    QFETCH(QString, typed);
    QFETCH(QString, used);
    QString account = typed;
    QCOMPARE(NTServiceControl::InstallNTService(account, {}), 0);
    QCOMPARE(account, used);
    // The completed name must reach both the caller's variable and the stored descriptor.
    QCOMPARE(installed()->account, used);
}

void tst_NTServiceControl::createRefusedByTheLayer() {
    // A file where the layer keeps its descriptors: nothing can be installed.
    QFile blocker(service::serviceFolder(m_folder->root()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString account = u"LocalSystem"_s;
    QVERIFY(NTServiceControl::InstallNTService(account, {}) != 0);
    QVERIFY(NTServiceControl::QueryServiceInstalled() != 0);
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_NTServiceControl)
#include "tst_NTServiceControl.moc"
