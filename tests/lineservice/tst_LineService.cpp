#include <sndfile.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ChannelControl.h"
#include "ChannelProtocol.h"
#include "Journal.h"
#include "RegionalFormat.h"
#include "RegistryRoutines.h"
#include "SpVoice.h"

using namespace Qt::StringLiterals;
using channels::ChannelControl;

namespace {

constexpr int Deadline = 15000;

// The far end of the simulated line: the events the line service's line reports, without their times.
class LineCaller final {
public:
    bool connectTo(const QString& path) {
        m_socket.connectToServer(path);
        return m_socket.waitForConnected(1000);
    }
    QStringList& events() {
        while (m_socket.canReadLine())
            m_events << QString::fromUtf8(m_socket.readLine()).trimmed().section(u' ', 1);
        return m_events;
    }
    int count(const QString& event) { return int(events().count(event)); }

private:
    QLocalSocket m_socket;
    QStringList m_events;
};

QString lineStatus(const QString& mode, const QString& automatic) {
    return ChannelProtocol::message(ChannelProtocol::LineStatus, {u"0"_s, mode, automatic});
}

} // namespace

class tst_LineService final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineCommands();
    void tapiInitFails();
    void voicesPublished();
    void makeWave();
    void sayAndStopSay();
    void linesimEvents();

private:
    void set(const QString& subkey, const QString& name, const QString& value);
    QString setting(const QString& subkey, const QString& name);
    void start();
    bool send(int channel, const QString& text);
    bool reported(const QString& text) { return m_reports.contains(text); }
    QString journal() const;
    QStringList soundLog() const;
    bool callerConnected();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_dunlivo;
    std::unique_ptr<ChannelControl> m_sender;
    std::unique_ptr<ChannelControl> m_reportEnd;
    QStringList m_reports;
    std::unique_ptr<LineCaller> m_caller;
};

void tst_LineService::init() {
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/line service XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    qunsetenv("VELLUMOR_SERVICE");
    qunsetenv("VELLUMOR_SIMLINES");
    QDir folder(m_dir->path());
    QVERIFY(folder.mkpath(u"Journal"_s));
    QVERIFY(folder.mkpath(u"Trans"_s));
    const QDir program(QStringLiteral(VELLUMOR_PROGRAM_DIR));
    for (const QString& name : QDir(program.filePath(u"Trans"_s)).entryList(QDir::Files))
        QVERIFY(QFile::copy(program.filePath(u"Trans/"_s + name), folder.filePath(u"Trans/"_s + name)));
    if (program.exists(u"Beep.wav"_s))
        QVERIFY(QFile::copy(program.filePath(u"Beep.wav"_s), folder.filePath(u"Beep.wav"_s)));
    const QString executable = folder.filePath(u"Dunlivo"_s);
    QVERIFY(QFile::copy(program.filePath(u"Dunlivo"_s), executable));
    QVERIFY(QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner));
    set(u"Properties\\TabLog"_s, u"chkLogSys"_s, u"1"_s);

    const QString desktop = ChannelProtocol::ProgramVellumor.toString();
    m_sender = std::make_unique<ChannelControl>(ChannelControl::Role::Sending, desktop);
    m_reportEnd = std::make_unique<ChannelControl>(ChannelControl::Role::Receiving, desktop);
    QVERIFY(m_reportEnd->Connect(ChannelProtocol::ReportChannel));
    m_reports.clear();
    connect(m_reportEnd.get(), &ChannelControl::Received, this,
            [this](const QString& text) { m_reports << text; });
    m_caller = std::make_unique<LineCaller>();
}

void tst_LineService::cleanup() {
    if (m_dunlivo.state() != QProcess::NotRunning) {
        send(ChannelProtocol::ProcessChannel, u"UNLOAD"_s);
        if (!m_dunlivo.waitForFinished(Deadline))
            m_dunlivo.kill();
        m_dunlivo.waitForFinished();
    }
    m_caller.reset();
    m_sender.reset();
    m_reportEnd.reset();
    qunsetenv("VELLUMOR_SIMLINES");
}

void tst_LineService::set(const QString& subkey, const QString& name, const QString& value) {
    QVERIFY(RegistryRoutines(subkey).SetRegistryValue(name, value));
}

QString tst_LineService::setting(const QString& subkey, const QString& name) {
    return RegistryRoutines(subkey).GetRegistryValue(name).toString();
}

void tst_LineService::start() {
    // Without ChkRunAsProc the service runs as a process.
    m_dunlivo.setProcessChannelMode(QProcess::ForwardedChannels);
    m_dunlivo.start(m_dir->filePath(u"Dunlivo"_s), {u"-gc"_s});
    QVERIFY(m_dunlivo.waitForStarted());
    // The speech channel is joined first and the line controller last: wait for what the test needs.
    QTRY_VERIFY_WITH_TIMEOUT(m_sender->Connect(ChannelProtocol::SpeechChannel), Deadline);
}

bool tst_LineService::send(int channel, const QString& text) {
    return m_sender->Connect(channel) && m_sender->Send(text);
}

QString tst_LineService::journal() const {
    QFile file(common::journalFile(QDate::currentDate(), u"_Sys.txt"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList tst_LineService::soundLog() const {
    QFile file(m_dir->filePath(u".sound.log"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool tst_LineService::callerConnected() {
    // One caller at a time: connect once the line listens.
    const QString socket = m_dir->filePath(u".linesim/0.sock"_s);
    if (!QTest::qWaitFor([&] { return QFile::exists(socket); }, Deadline))
        return false;
    return m_caller->connectTo(socket);
}

void tst_LineService::lineCommands() {
    set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"1"_s);
    start();
    QTRY_VERIFY_WITH_TIMEOUT(m_sender->Connect(ChannelProtocol::CommandChannel), Deadline);
    QVERIFY(callerConnected());
    QTRY_COMPARE_WITH_TIMEOUT(m_caller->events(), QStringList{u"CLOSED"_s}, Deadline);

    QVERIFY(send(ChannelProtocol::CommandChannel, u"HELLO"_s));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"False"_s)), Deadline);

    m_reports.clear();
    QVERIFY(send(ChannelProtocol::CommandChannel, u"ON"_s));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"0"_s, u"False"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(m_caller->count(u"OPENED 6 6"_s), 1, Deadline);

    m_reports.clear();
    QVERIFY(send(ChannelProtocol::CommandChannel, u"OFF"_s));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"False"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(m_caller->count(u"CLOSED"_s), 2, Deadline);

    // A window around now, its ends in both time forms: the next tick opens the line.
    m_reports.clear();
    const QTime now = QTime::currentTime();
    const QString from = common::longTime(now.addSecs(-3600));
    const QString to = now.addSecs(3600).toString(u"H:mm"_s);
    QVERIFY(send(ChannelProtocol::CommandChannel, u"AUTO\r\n"_s + from + u"\r\n"_s + to));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"True"_s)), Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"0"_s, u"True"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(m_caller->count(u"OPENED 6 6"_s), 2, Deadline);
    // Automatic mode is not stored by the line service.
    QCOMPARE(setting(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s), u"1"_s);

    // The unload closes the line and reports it.
    m_reports.clear();
    QVERIFY(send(ChannelProtocol::ProcessChannel, u"UNLOAD"_s));
    QVERIFY(m_dunlivo.waitForFinished(Deadline));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"True"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(m_caller->count(u"CLOSED"_s), 3, Deadline);
}

void tst_LineService::tapiInitFails() {
    qputenv("VELLUMOR_SIMLINES", "");
    set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
    set(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    start();
    QTRY_VERIFY_WITH_TIMEOUT(journal().contains(u" : ->Can't Init Tapi->"_s), Deadline);

    QVERIFY(send(ChannelProtocol::ProcessChannel, u"CLOSE_WEB"_s));
    QTRY_COMPARE_WITH_TIMEOUT(setting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s),
                              u"0"_s, Deadline);
    const QString wave = m_dir->filePath(u"spoken.wav"_s);
    QVERIFY(send(ChannelProtocol::SpeechChannel, u"MakeWave\r\nStill here\r\n"_s + wave));
    QTRY_VERIFY_WITH_TIMEOUT(QFile(wave).size() > 44, Deadline);

    // No line controller: nobody takes the commands of 108.
    QVERIFY(!m_sender->Connect(ChannelProtocol::CommandChannel));
    QVERIFY(!journal().contains(u"OpenLine:"_s));
}

void tst_LineService::voicesPublished() {
    const std::unique_ptr<SpVoice> voice = SpVoice::create();
    if (!voice)
        QSKIP("the speech engine is not installed");
    QStringList voices;
    const SpObjectTokens tokens = voice->GetVoices();
    for (const SpObjectToken& token : tokens.items())
        voices << token.GetDescription();
    QVERIFY(!voices.isEmpty());

    start();
    const QString key = RegistryRoutines::ProductKey() + u"\\TTS51"_s;
    RegistryRoutines settings(u"TTS51"_s);
    QTRY_COMPARE_WITH_TIMEOUT(settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key), voices,
                              Deadline);
    for (const QString& name : voices) {
        const QVariant value = settings.GetRegistryValue(name, u"missing"_s);
        QCOMPARE(value.typeId(), QMetaType::QString);
        QCOMPARE(value.toString(), QString());
    }
}

void tst_LineService::makeWave() {
    start();
    QVERIFY(QDir(m_dir->path()).mkpath(u"Greets"_s));
    // A Windows-spelled path below the program folder, in other letter case than the folder.
    const QString wave = m_dir->path() + u"\\GREETS\\Hello.wav"_s;
    QVERIFY(
        send(ChannelProtocol::SpeechChannel, u"MakeWave\r\nHello, you have reached the line.\r\n"_s + wave));

    const QByteArray path = QFile::encodeName(m_dir->filePath(u"Greets/Hello.wav"_s));
    SF_INFO info{};
    // The header gets its sizes when the file is closed, so frames show a complete file.
    const auto frames = [&] {
        info = SF_INFO{};
        SNDFILE* file = sf_open(path.constData(), SFM_READ, &info);
        if (!file)
            return sf_count_t(0);
        sf_close(file);
        return info.frames;
    };
    QTRY_VERIFY_WITH_TIMEOUT(frames() > 4000, Deadline);
    QCOMPARE(info.samplerate, 8000);
    QCOMPARE(info.channels, 1);
    QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Nothing was spoken on the sound card meanwhile.
    QVERIFY(!soundLog().join(u'\n').contains(u"SAY "_s));
}

void tst_LineService::sayAndStopSay() {
    start();
    const QString first =
        u"This is the first text, long enough to be still speaking when the next one comes."_s;
    const QString second = u"This is the second text, which is stopped before it ends."_s;

    QVERIFY(send(ChannelProtocol::SpeechChannel, u"StopSay"_s));
    QVERIFY(send(ChannelProtocol::SpeechChannel, u"Say\r\n"_s + first));
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(u"SAY "_s + first), Deadline);
    QVERIFY(send(ChannelProtocol::SpeechChannel, u"Say\r\n"_s + second));
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(u"SAY "_s + second), Deadline);
    QCOMPARE(soundLog(), (QStringList{u"SAY "_s + first, u"SAYEND purged"_s, u"SAY "_s + second}));

    QVERIFY(send(ChannelProtocol::SpeechChannel, u"StopSay"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        soundLog(),
        (QStringList{u"SAY "_s + first, u"SAYEND purged"_s, u"SAY "_s + second, u"SAYEND purged"_s}),
        Deadline);
}

void tst_LineService::linesimEvents() {
    set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
    start();
    QTRY_VERIFY_WITH_TIMEOUT(journal().contains(u"OpenLine:Tapi1.LineOpen(0)->"_s), Deadline);

    QProcess linesim;
    linesim.start(QStringLiteral(VELLUMOR_PROGRAM_DIR "/linesim"), {u"events"_s, u"--timeout"_s, u"2"_s});
    QVERIFY(linesim.waitForStarted());
    QVERIFY(linesim.waitForFinished(Deadline));
    QCOMPARE(linesim.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(linesim.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.first().section(u' ', 1) == u"OPENED 6 6"_s,
             qPrintable(lines.join(u'|')));
}

QTEST_GUILESS_MAIN(tst_LineService)
#include "tst_LineService.moc"
