#include <QFile>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "ServiceFiles.h"
#include "VellumorProcess.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString Root;

// The two ways the maintenance switches are run: by the desktop session, or from a terminal or a
// script with no display at all (no platform named, none to connect to).
void addDisplayRows() {
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("on the session's display") << QStringList();
    QTest::newRow("without a display")
        << QStringList{u"QT_QPA_PLATFORM="_s, u"DISPLAY="_s, u"WAYLAND_DISPLAY="_s};
}

} // namespace

// The desktop program as a process: its maintenance switches, one instance, and an orderly end when
// the session ends it.
class tst_Vellumor final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondInstanceEndsAtOnce();
    void exitSwitchAsksTheRunningProgram_data() { addDisplayRows(); }
    void exitSwitchAsksTheRunningProgram();
    void exitSwitchEndsTheRunningProgram();
    void uninstallSwitchRemovesTheService_data() { addDisplayRows(); }
    void uninstallSwitchRemovesTheService();
    void endOfSessionExitsInOrder();
    void localSocketsWithoutQtNetwork();

private:
    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

void tst_Vellumor::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // A later run: no welcome balloons and their waits.
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    NTServiceControl::sAppPath = m_folder->root() + u'/';
}

void tst_Vellumor::cleanup() {
    m_folder.reset();
}

void tst_Vellumor::secondInstanceEndsAtOnce() {
    e2e::VellumorProcess first;
    QVERIFY(first.start());
    QVERIFY(first.waitLoaded());

    e2e::VellumorProcess second;
    QVERIFY(second.start());
    QVERIFY(second.waitEnded(10000));
    QVERIFY(first.isRunning());
    QVERIFY(first.stop());
}

void tst_Vellumor::exitSwitchAsksTheRunningProgram() {
    // Stands in for a running desktop program's receiving end of the report channel.
    e2e::ChannelTap reports(ChannelProtocol::ReportChannel);
    QVERIFY(reports.isListening());
    QFETCH(QStringList, environment);
    e2e::VellumorProcess asking;
    QVERIFY(asking.start({u"-uia"_s}, environment));
    QCOMPARE(reports.waitFor(ChannelProtocol::UnLoad_Me.toString(), 15000), u"UnLoad_Me"_s);
    QVERIFY(asking.waitEnded());
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), QString());
}

void tst_Vellumor::exitSwitchEndsTheRunningProgram() {
    e2e::VellumorProcess running;
    QVERIFY(running.start({u"-st"_s}));
    QVERIFY(running.waitLoaded());
    // Its report channel is joined once its load has run.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder->path(u".channels/107.Vellumor"_s)), 15000);

    e2e::VellumorProcess asking;
    QVERIFY(asking.start({u"-uia"_s}));
    QVERIFY(asking.waitEnded());
    // The running program exits in order, by itself.
    QVERIFY(running.waitEnded(15000));
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), u"0"_s);
}

void tst_Vellumor::uninstallSwitchRemovesTheService() {
    const QString program = m_folder->path(u"Dunlivo"_s);
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    QString account = u"LocalSystem"_s;
    QCOMPARE(NTServiceControl::InstallNTService(account, {}), 0);
    QCOMPARE(NTServiceControl::StartNTService(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), platform::service::SERVICE_RUNNING,
                              10000);

    QFETCH(QStringList, environment);
    e2e::VellumorProcess removing;
    QVERIFY(removing.start({u"-uis"_s}, environment));
    QVERIFY(removing.waitEnded(30000));
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
    QVERIFY(NTServiceControl::QueryServiceInstalled() != 0);
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), QString());
}

void tst_Vellumor::endOfSessionExitsInOrder() {
    e2e::VellumorProcess program;
    QVERIFY(program.start());
    QVERIFY(program.waitLoaded());
    QVERIFY(program.stop());
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), u"0"_s);
    QCOMPARE(m_folder->settingValue(Root, u"lState"_s), u"0"_s);
    QCOMPARE(m_folder->settingValue(Root, u"lWidth"_s), u"12870"_s);
}

void tst_Vellumor::localSocketsWithoutQtNetwork() {
    QVERIFY(m_folder->prepareMessageTaking());
    e2e::VellumorProcess program;
    QVERIFY(program.start());
    QVERIFY(program.waitLoaded());
    // The window is up, the channels are joined, the line service runs with its line.
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->runningProgram(u"Dunlivo"_s) != 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder->path(u".channels/107.Vellumor"_s)), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder->path(u".linesim/0.sock"_s)), 15000);
    // Its local sockets take Qt Core alone: Qt Network and its Kerberos, GSSAPI and proxy libraries
    // are not mapped.
    QFile maps(u"/proc/%1/maps"_s.arg(program.process().processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("libQt6Network"), "Qt Network is mapped");
    QVERIFY(!mapped.contains("libgssapi"));
    QVERIFY(!mapped.contains("libproxy"));
    QVERIFY(program.stop());
}

QTEST_GUILESS_MAIN(tst_Vellumor)
#include "tst_Vellumor.moc"
