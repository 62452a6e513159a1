#include <csignal>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelControl.h"
#include "ChannelProtocol.h"
#include "Journal.h"
#include "RegistryRoutines.h"
#include "ServiceControl.h"

using namespace Qt::StringLiterals;
using namespace platform::service;

namespace {

enum class Outcome { Runs, EndsSilently, ServiceMessage };

const QString ServiceName = u"Dunlivo"_s;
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
    void startJournal_data();
    void startJournal();

private:
    void set(const QString& subkey, const QString& name, const QString& value);
    QString setting(const QString& subkey, const QString& name);
    void start(QProcess& process, const QStringList& arguments);
    bool listening();
    bool sendProcessCommand(const QString& text);
    QStringList journal() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    std::unique_ptr<channels::ChannelControl> m_udiProc;
};

void tst_Dunlivo::init() {
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/line service XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    qunsetenv("VELLUMOR_SERVICE");
    QDir folder(m_dir->path());
    QVERIFY(folder.mkpath(u"Journal"_s));
    QVERIFY(folder.mkpath(u"Trans"_s));
    QVERIFY(QFile::copy(QStringLiteral(ENGLISH_TXT), folder.filePath(u"Trans/English.txt"_s)));
    m_program = folder.filePath(ServiceName);
    QVERIFY(QFile::copy(QStringLiteral(VELLUMOR_PROGRAM_DIR "/Dunlivo"), m_program));
    QVERIFY(QFile::setPermissions(m_program, QFile::permissions(m_program) | QFile::ExeOwner));
    set(u"Properties\\TabLog"_s, u"chkLogSys"_s, u"1"_s);
    m_udiProc = std::make_unique<channels::ChannelControl>(channels::ChannelControl::Role::Sending,
                                                           ChannelProtocol::ProgramVellumor.toString());
}

void tst_Dunlivo::cleanup() {
    m_udiProc.reset();
    // A service the layer started is not our child: end it when a failed test left it running.
    if (const std::optional<StateRecord> state = readStateFile(statePath(m_dir->path(), ServiceName)))
        if (processAlive(state->pid))
            ::kill(static_cast<pid_t>(state->pid), SIGKILL);
}

void tst_Dunlivo::set(const QString& subkey, const QString& name, const QString& value) {
    QVERIFY(RegistryRoutines(subkey).SetRegistryValue(name, value));
}

QString tst_Dunlivo::setting(const QString& subkey, const QString& name) {
    return RegistryRoutines(subkey).GetRegistryValue(name).toString();
}

void tst_Dunlivo::start(QProcess& process, const QStringList& arguments) {
    process.start(m_program, arguments);
    QVERIFY(process.waitForStarted());
}

bool tst_Dunlivo::listening() {
    return m_udiProc->Connect(ChannelProtocol::ProcessChannel);
}

bool tst_Dunlivo::sendProcessCommand(const QString& text) {
    return listening() && m_udiProc->Send(text);
}

QStringList tst_Dunlivo::journal() const {
    QFile file(common::journalFile(QDate::currentDate(), u"_Sys.txt"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts))
        messages << line.section(u" : "_s, 1);
    return messages;
}

void tst_Dunlivo::runAsProcSetting_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");

    const QStringList none;
    const QStringList gc{u"-gc"_s};
    QTest::newRow("missing") << false << QString() << none << Outcome::Runs;
    QTest::newRow("missing, -gc") << false << QString() << gc << Outcome::Runs;
    QTest::newRow("empty") << true << QString() << none << Outcome::Runs;
    QTest::newRow("0") << true << u"0"_s << none << Outcome::EndsSilently;
    QTest::newRow("0, -gc") << true << u"0"_s << gc << Outcome::Runs;
    QTest::newRow("0, -GC") << true << u"0"_s << QStringList{u"-GC"_s} << Outcome::EndsSilently;
    QTest::newRow("0, -gc and more") << true << u"0"_s << QStringList{u"-gc"_s, u"x"_s}
                                     << Outcome::EndsSilently;
    QTest::newRow("0, -gc blank") << true << u"0"_s << QStringList{u"-gc "_s} << Outcome::EndsSilently;
    QTest::newRow("1") << true << u"1"_s << none << Outcome::ServiceMessage;
    QTest::newRow("1, -gc") << true << u"1"_s << gc << Outcome::ServiceMessage;
    QTest::newRow("other value") << true << u"2"_s << none << Outcome::Runs;
}

void tst_Dunlivo::runAsProcSetting() {
    QFETCH(bool, stored);
    QFETCH(QString, value);
    QFETCH(QStringList, arguments);
    QFETCH(Outcome, outcome);
    if (stored)
        set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, value);

    QProcess dunlivo;
    start(dunlivo, arguments);
    if (outcome == Outcome::Runs) {
        QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);
        // The channels are joined first; the journal lines follow later in the start-up.
        QTRY_VERIFY_WITH_TIMEOUT(!journal().isEmpty(), Deadline);
        QVERIFY(sendProcessCommand(u"UNLOAD"_s));
    }
    QVERIFY(dunlivo.waitForFinished(Deadline));
    QCOMPARE(dunlivo.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = dunlivo.readAllStandardError();
    if (outcome == Outcome::ServiceMessage) {
        QCOMPARE(errors, QByteArray("This program must be started as a service.\n"));
        // Nothing was loaded: the journal holds the message and nothing else.
        QCOMPARE(journal(), QStringList{u"Main->This program must be started as a service.(0)"_s});
    } else {
        QCOMPARE(errors, QByteArray());
        QCOMPARE(dunlivo.exitCode(), 0);
    }
    if (outcome == Outcome::EndsSilently)
        QVERIFY(journal().isEmpty());
}

void tst_Dunlivo::secondInstanceEnds() {
    QProcess first;
    start(first, {u"-gc"_s});
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);

    QProcess second;
    start(second, {u"-gc"_s});
    QVERIFY(second.waitForFinished(Deadline));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(journal().count(u"->Opening Vellumor 1.1 Process(0)"_s), 1, Deadline);

    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(sendProcessCommand(u"UNLOAD"_s));
    QVERIFY(first.waitForFinished(Deadline));
}

void tst_Dunlivo::unloadIsAWholeText() {
    set(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    QProcess dunlivo;
    start(dunlivo, {u"-gc"_s});
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);

    QVERIFY(sendProcessCommand(u"UNLOAD\r\nx"_s));
    // Handled after the text above: once its effect shows, the first text has been handled too.
    QVERIFY(sendProcessCommand(u"CLOSE_WEB"_s));
    QTRY_COMPARE_WITH_TIMEOUT(setting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s),
                              u"0"_s, Deadline);
    QCOMPARE(dunlivo.state(), QProcess::Running);
    QVERIFY(listening());

    QVERIFY(sendProcessCommand(u"UNLOAD"_s));
    QVERIFY(dunlivo.waitForFinished(Deadline));
    QCOMPARE(dunlivo.exitCode(), 0);
}

void tst_Dunlivo::serviceThroughTheServiceLayer() {
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s);
    ServiceControlManager scm(m_dir->path());
    ServiceConfig config;
    config.name = ServiceName;
    config.displayName = ServiceName;
    config.account = u"LocalSystem"_s;
    QCOMPARE(scm.createService(config), 0);

    QCOMPARE(scm.startService(ServiceName), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(journal().count(u"->Opening Vellumor 1.1 Process(0)"_s), 1, Deadline);

    // As a service, UNLOAD only unloads the forms; the process waits for the stop.
    QVERIFY(sendProcessCommand(u"UNLOAD"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!listening(), Deadline);
    QCOMPARE(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING);

    QCOMPARE(scm.controlService(ServiceName, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_STOPPED, Deadline);

    // Started again and stopped while its forms are loaded.
    QCOMPARE(scm.startService(ServiceName), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_RUNNING, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);
    const qint64 pid = readStateFile(statePath(m_dir->path(), ServiceName))->pid;
    QCOMPARE(scm.controlService(ServiceName, SERVICE_CONTROL_STOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scm.queryServiceStatus(ServiceName), SERVICE_STOPPED, Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), Deadline);
    QVERIFY(!listening());
    QCOMPARE(journal().count(u"->Opening Vellumor 1.1 Process(0)"_s), 2);
}

void tst_Dunlivo::startJournal_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("written");
    QTest::newRow("on") << u"1"_s << true;
    QTest::newRow("off") << u"0"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_Dunlivo::startJournal() {
    QFETCH(QString, flag);
    QFETCH(bool, written);
    set(u"Properties\\TabLog"_s, u"chkLogSys"_s, flag);
    QProcess dunlivo;
    start(dunlivo, {u"-gc"_s});
    QTRY_VERIFY_WITH_TIMEOUT(listening(), Deadline);
    QVERIFY(sendProcessCommand(u"UNLOAD"_s));
    QVERIFY(dunlivo.waitForFinished(Deadline));

    const QStringList lines = journal();
    if (!written) {
        QVERIFY(!QFile::exists(common::journalFile(QDate::currentDate(), u"_Sys.txt"_s)));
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
