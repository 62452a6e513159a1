/*
 * Exercises the running program from outside: a test starts the process in a program folder of its
 * own, sends text commands on numbered channels and watches what comes back. Results are read from
 * channel reports, line events, the journal, the sound log, the registry and wave files. They
 * arrive asynchronously, so most checks poll up to a common deadline. The fixture is rebuilt
 * around each test, but the test itself calls start(), because settings and the caller must be in
 * place before the process runs.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "ProgramFolder.h"
#include "ProgramLogs.h"
#include "RegionalFormat.h"
#include "RegistryRoutines.h"
#include "SettingValues.h"
#include "SpVoice.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

// Milliseconds. An upper limit, not a delay: the polling macros go on as soon as their condition
// holds, so a larger value slows only failing runs.
constexpr int Deadline = 15000;

// Builds the whole expected report, since reported() compares complete texts. In these tests mode
// "1" goes with a closed line and "0" with an open one; automatic is the word "True" or "False".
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
    void start(const QStringList& environment = {});
    bool send(int channel, const QString& text) { return m_desktop->send(channel, text); }
    // Reports on 107 since the last forgetReports().
    bool reported(const QString& text) const { return m_reports->texts().mid(m_forgotten).contains(text); }
    // Moves the start index and keeps the texts: after 3 reports, reported() looks from the fourth
    // on. Call it before sending, or the answer itself may be skipped; without it, an equal status
    // from an earlier step would satisfy the next wait.
    void forgetReports() { m_forgotten = m_reports->texts().size(); }

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ChannelTap> m_reports;
    qsizetype m_forgotten = 0;
    std::unique_ptr<ChannelSender> m_desktop;
    std::unique_ptr<DunlivoProcess> m_dunlivo;
};

void tst_LineService::init() {
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // Listening begins before the process exists, so its earliest reports are caught too. The new
    // tap starts empty, hence the index goes back to 0.
    m_reports = std::make_unique<ChannelTap>(ChannelProtocol::ReportChannel);
    QVERIFY(m_reports->isListening());
    m_forgotten = 0;
    m_desktop = std::make_unique<ChannelSender>();
    m_dunlivo = std::make_unique<DunlivoProcess>();
}

// One test object serves all test functions, so the members must be released here. The process
// goes first, while the channels and the folder it works with still exist.
void tst_LineService::cleanup() {
    m_dunlivo.reset();
    m_desktop.reset();
    m_reports.reset();
    m_folder.reset();
}

void tst_LineService::start(const QStringList& environment) {
    QVERIFY(m_dunlivo->start(environment));
    // The speech channel is joined first and the line controller last: wait for what the test needs.
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->reachable(ChannelProtocol::SpeechChannel), Deadline);
}

void tst_LineService::lineCommands() {
    QVERIFY(setSetting(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"1"_s));
    LineCaller caller;
    start();
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->reachable(ChannelProtocol::CommandChannel), Deadline);
    QVERIFY(caller.waitConnected(Deadline));
    QTRY_COMPARE_WITH_TIMEOUT(caller.events(), QStringList{u"CLOSED"_s}, Deadline);

    // HELLO asks for the status without changing it: the line is still closed.
    QVERIFY(send(ChannelProtocol::CommandChannel, u"HELLO"_s));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"False"_s)), Deadline);

    forgetReports();
    QVERIFY(send(ChannelProtocol::CommandChannel, u"ON"_s));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"0"_s, u"False"_s)), Deadline);
    // Event counts run through the whole test, so each step expects one more than before. CLOSED
    // stands at 1 from the connection, reaches 2 after OFF and 3 after the unload.
    QTRY_COMPARE_WITH_TIMEOUT(caller.events().count(u"OPENED 6 6"_s), 1, Deadline);

    forgetReports();
    QVERIFY(send(ChannelProtocol::CommandChannel, u"OFF"_s));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"False"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(caller.events().count(u"CLOSED"_s), 2, Deadline);

    // A window around now, its ends in both time forms: the next tick opens the line.
    forgetReports();
    // At 14:30 the window is 13:30 to 15:30. QTime wraps at midnight, so at 0:20 it runs from
    // 23:20 to 1:20 and its start is the later clock time.
    const QTime now = QTime::currentTime();
    const QString from = common::longTime(now.addSecs(-3600));
    const QString to = now.addSecs(3600).toString(u"H:mm"_s);
    QVERIFY(send(ChannelProtocol::CommandChannel, u"AUTO\r\n"_s + from + u"\r\n"_s + to));
    // Two reports are expected: automatic mode is on while the line is still closed, then the line
    // is open.
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"True"_s)), Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"0"_s, u"True"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(caller.events().count(u"OPENED 6 6"_s), 2, Deadline);
    // Automatic mode is not stored by the line service.
    QCOMPARE(settingValue(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s), u"1"_s);

    // The unload closes the line and reports it.
    forgetReports();
    QVERIFY(send(ChannelProtocol::ProcessChannel, u"UNLOAD"_s));
    QVERIFY(m_dunlivo->waitEnded(Deadline));
    QTRY_VERIFY_WITH_TIMEOUT(reported(lineStatus(u"1"_s, u"True"_s)), Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(caller.events().count(u"CLOSED"_s), 3, Deadline);
}

void tst_LineService::tapiInitFails() {
    // Stored as "1" so that the "0" written on CLOSE_WEB is a visible change.
    QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    start({u"VELLUMOR_SIMLINES="_s});
    QTRY_VERIFY_WITH_TIMEOUT(journalText().contains(u" : ->Can't Init Tapi->"_s), Deadline);

    QVERIFY(send(ChannelProtocol::ProcessChannel, u"CLOSE_WEB"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        settingValue(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s), u"0"_s, Deadline);
    const QString wave = m_folder->path(u"spoken.wav"_s);
    QVERIFY(send(ChannelProtocol::SpeechChannel, u"MakeWave\r\nStill here\r\n"_s + wave));
    // A plain PCM wave header takes 44 bytes, so a larger file holds samples. A missing file has
    // size 0 and keeps the wait going.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(wave).size() > 44, Deadline);

    // No line controller: nobody takes the commands of 108.
    QVERIFY(!m_desktop->reachable(ChannelProtocol::CommandChannel));
    QVERIFY(!journalText().contains(u"OpenLine:"_s));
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
    // Lists are compared in order: the value names must follow the order in which the engine
    // returns its voices.
    QTRY_COMPARE_WITH_TIMEOUT(settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, key), voices,
                              Deadline);
    for (const QString& name : voices) {
        // The fallback text tells an absent value from an empty one. The type is checked as well
        // because toString() would also give an empty text for an invalid variant.
        const QVariant value = settings.GetRegistryValue(name, u"missing"_s);
        QCOMPARE(value.typeId(), QMetaType::QString);
        QCOMPARE(value.toString(), QString());
    }
}

void tst_LineService::makeWave() {
    start();
    // A Windows-spelled path below the program folder, in other letter case than the folder.
    const QString wave = m_folder->root() + u"\\GREETS\\Hello.wav"_s;
    QVERIFY(
        send(ChannelProtocol::SpeechChannel, u"MakeWave\r\nHello, you have reached the line.\r\n"_s + wave));

    // The header gets its sizes when the file is closed, so frames show a complete file.
    WaveData spoken;
    // Each poll reads the file again, and the last read stays in spoken for the checks below. At
    // 8000 frames a second, 4000 frames are half a second of speech.
    QTRY_VERIFY_WITH_TIMEOUT((spoken = readWave(m_folder->path(u"Greets/Hello.wav"_s))).frames > 4000,
                             Deadline);
    QCOMPARE(spoken.rate, 8000);
    QCOMPARE(spoken.channels, 1);
    QCOMPARE(spoken.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Nothing was spoken on the sound card meanwhile.
    QVERIFY(!soundLog().join(u'\n').contains(u"SAY "_s));
}

void tst_LineService::sayAndStopSay() {
    start();
    const QString first =
        u"This is the first text, long enough to be still speaking when the next one comes."_s;
    const QString second = u"This is the second text, which is stopped before it ends."_s;

    // Stopping while nothing is spoken must leave no trace: the full log compared below begins
    // with the first SAY.
    QVERIFY(send(ChannelProtocol::SpeechChannel, u"StopSay"_s));
    QVERIFY(send(ChannelProtocol::SpeechChannel, u"Say\r\n"_s + first));
    QTRY_VERIFY_WITH_TIMEOUT(soundLog().contains(u"SAY "_s + first), Deadline);
    // Sent only once the first text is logged as started, so it interrupts that text, which is
    // then logged as purged before the second SAY.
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
    start();
    // The line must be open before the tool connects, as its first event is expected to be the
    // open state.
    QTRY_VERIFY_WITH_TIMEOUT(journalText().contains(u"OpenLine:Tapi1.LineOpen(0)->"_s), Deadline);

    QProcess linesim;
    linesim.start(ProgramFolder::programDir() + u"/linesim"_s, {u"events"_s, u"--timeout"_s, u"2"_s});
    QVERIFY(linesim.waitForStarted());
    QVERIFY(linesim.waitForFinished(Deadline));
    QCOMPARE(linesim.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(linesim.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // section() drops the first word, so only the event after it is compared. The emptiness test
    // comes first because first() needs an element.
    QVERIFY2(!lines.isEmpty() && lines.first().section(u' ', 1) == u"OPENED 6 6"_s,
             qPrintable(lines.join(u'|')));
}

// Runs with a core application, which gives the event loop without a display. The class is
// declared in a source file, so its moc output has to be included here.
QTEST_GUILESS_MAIN(tst_LineService)
#include "tst_LineService.moc"
