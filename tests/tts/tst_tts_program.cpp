/*
 * Runs the speech program as a separate process and compares its answers on the channel with what
 * the null sound device logged and which wave files appeared. init() prepares a fresh program
 * folder, a tap that collects the replies and a process that is not yet started. A test then
 * starts the program, sends it commands and waits for replies or log lines. Where the number of
 * "ENST:" answers matters, finalEndCount() is asked after the commands, because a count taken
 * earlier could miss an answer still on its way.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "ProgramFolder.h"
#include "SpeechEngine.h"
#include "TtsProcess.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;
namespace Tts = ChannelProtocol::Tts;

namespace {

// Milliseconds, as the QTRY macros take them. It bounds a hang and does not slow a passing test,
// which goes on as soon as the awaited reply or log line is there.
constexpr int Deadline = 15000;

// The tests that cut speech need it to be still under way when the next command arrives, which a
// word or two would not ensure.
const QString LongText =
    u"This announcement goes on for quite a while, long enough for a client to cut it off before the end."_s;

// The numbers stay at 0 and the format is fixed, so the tests using this differ in the text alone.
QString say(const QString& text) {
    return ChannelProtocol::ttsSay(text, 0, 0, 0, SAFT8kHz16BitMono);
}

} // namespace

// The speech program as a process, driven on channel 7 as a client speaks it. What is spoken on the
// sound card shows in the null sound device's log.
class tst_tts_program final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusedStart_data();
    void refusedStart();
    void secondInstanceEnds();
    void voicesListed();
    void withoutEngineNoVoice();
    void waveFile_data();
    void waveFile();
    void waveFileNotWritten();
    void waveFileIntoAFifo();
    void sayAnsweredOnce_data();
    void sayAnsweredOnce();
    void secondSayCutsFirst();
    void stopCutsSpeech();
    void badCommandsIgnored();
    void unloadEnds();
    void closedChannelEnds();

private:
    // Starts tts and waits until its channel takes commands.
    void startTts(const QStringList& extraEnvironment = {});
    // Once the answer to a "GVC:" sent after everything else has come, nothing more is on its way:
    // the number of "ENST:" answers so far is final.
    int finalEndCount();

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ChannelTap> m_replies;
    std::unique_ptr<TtsProcess> m_tts;
};

// The tap listens before the program runs, so even its first reply is collected. The process is
// only created here, because the tests start it with different arguments and environments.
void tst_tts_program::init() {
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_replies = std::make_unique<ChannelTap>(ChannelProtocol::SpeechHelperChannel, u"Client"_s);
    QVERIFY(m_replies->isListening());
    m_tts = std::make_unique<TtsProcess>();
}

// Taken down in the reverse order of init(): the process object goes while the tap and the folder
// it works with still exist.
void tst_tts_program::cleanup() {
    m_tts.reset();
    m_replies.reset();
    m_folder.reset();
}

void tst_tts_program::startTts(const QStringList& extraEnvironment) {
    QVERIFY(m_tts->start({u"-gc"_s}, extraEnvironment));
    QVERIFY(m_tts->waitLoaded(Deadline));
}

// Returns -1 when the request cannot be sent or stays unanswered, which no expected count equals,
// so a dead program fails the comparison too. A test calls this at most once and sends no other
// "GVC:" beside it, so the answer waited for can only belong to this request.
int tst_tts_program::finalEndCount() {
    if (!m_tts->send(Tts::GVC.toString()) ||
        m_replies->waitForPrefix(Tts::GVCS.toString(), Deadline).isEmpty())
        return -1;
    return int(m_replies->texts().count(Tts::ENST.toString()));
}

void tst_tts_program::refusedStart_data() {
    ChannelProgramProcess::addRefusedStartRows();
}

void tst_tts_program::refusedStart() {
    QFETCH(QStringList, arguments);
    // Started as it should be, it would wait for commands for ever.
    QVERIFY(m_tts->endsUnstarted(arguments, Deadline));
}

// The second program is told nothing on the channel and has to end by itself. The 0 at the end
// says more than "no speech": it also means that the first program answered, since silence would
// give -1.
void tst_tts_program::secondInstanceEnds() {
    startTts();
    TtsProcess second;
    QVERIFY(second.start());
    QVERIFY(second.waitEnded(Deadline));
    // The first one still serves the channel.
    QVERIFY(m_tts->isRunning());
    QCOMPARE(finalEndCount(), 0);
}

void tst_tts_program::voicesListed() {
    startTts();
    QStringList descriptions;
    // The expected list is built in the test's own process from the speech engine, so it follows
    // whatever voices the machine has.
    for (const SpObjectToken& voice : speech::SpeechEngine::instance().voices())
        descriptions.append(voice.Description);
    // With a single voice the line break between two descriptions would go untested.
    QVERIFY(descriptions.size() >= 2);
    QVERIFY(m_tts->send(Tts::GVC.toString()));
    QCOMPARE(m_replies->waitForPrefix(Tts::GVCS.toString(), Deadline),
             QString(Tts::GVCS + descriptions.join(u"\r\n"_s)));
}

void tst_tts_program::withoutEngineNoVoice() {
    // An engine data folder with nothing in it: the engine is missing.
    QVERIFY(QDir(m_folder->root()).mkpath(u"no-engine"_s));
    startTts({u"ESPEAK_DATA_PATH="_s + m_folder->path(u"no-engine"_s)});
    QVERIFY(m_tts->send(say(u"Hello"_s)));
    // Sent after the text, so that its answer being the sole reply shows the text got no "ENST:"
    // at all. That differs from an empty text with a working engine, which is answered.
    QVERIFY(m_tts->send(Tts::GVC.toString()));
    QCOMPARE(m_replies->waitForPrefix(Tts::GVCS.toString(), Deadline), Tts::GVCS.toString());
    QCOMPARE(m_replies->texts(), QStringList{Tts::GVCS.toString()});
    QVERIFY(m_folder->soundLog().isEmpty());
}

void tst_tts_program::waveFile_data() {
    QTest::addColumn<bool>("uLaw");
    QTest::addColumn<int>("encoding");
    QTest::newRow("16-bit PCM") << false << int(SF_FORMAT_PCM_16);
    QTest::newRow("mu-law after Fmt:1") << true << int(SF_FORMAT_ULAW);
}

void tst_tts_program::waveFile() {
    QFETCH(bool, uLaw);
    QFETCH(int, encoding);
    startTts();
    const QString wave = m_folder->path(u"Greets/spoken.wav"_s);
    // The format is chosen before the file is named and the text sent. Without this command the
    // file is expected in 16-bit PCM.
    if (uLaw)
        QVERIFY(m_tts->send(Tts::Fmt + u"1"_s));
    QVERIFY(m_tts->send(Tts::SFS + wave));
    QVERIFY(m_tts->send(Tts::STW + u"Your call is important to us."_s));
    QVERIFY(!m_replies->waitFor(Tts::ENST.toString(), Deadline).isEmpty());

    const WaveData contents = readWave(wave);
    QCOMPARE(contents.format, SF_FORMAT_WAV | encoding);
    QCOMPARE(contents.rate, 8000);
    QCOMPARE(contents.channels, 1);
    QVERIFY2(contents.frames > 4000, "less than half a second of speech");
    // A file of the right length could still hold silence, so at least one sample has to go beyond
    // 1000 in either direction.
    QVERIFY(std::any_of(contents.samples.begin(), contents.samples.end(),
                        [](int16_t sample) { return std::abs(int(sample)) > 1000; }));
    QCOMPARE(finalEndCount(), 1);
    // Only the file heard it.
    QVERIFY(m_folder->soundLog().isEmpty());
}

void tst_tts_program::waveFileNotWritten() {
    startTts();
    const QString emptyText = m_folder->path(u"empty.wav"_s);
    QVERIFY(m_tts->send(Tts::SFS + emptyText));
    QVERIFY(m_tts->send(Tts::STW.toString()));
    // Neither of the two folders exists, and the check on the outer one below shows that the
    // program does not create them to make room for the file.
    const QString uncreatable = m_folder->path(u"missing/folder/spoken.wav"_s);
    QVERIFY(m_tts->send(Tts::SFS + uncreatable));
    QVERIFY(m_tts->send(Tts::STW + u"Nobody hears this."_s));

    // The empty text starts nothing; the text with nowhere to go is still answered.
    QCOMPARE(finalEndCount(), 1);
    QVERIFY(!QFile::exists(emptyText));
    QVERIFY(!QFile::exists(m_folder->path(u"missing"_s)));
    QVERIFY(m_folder->soundLog().isEmpty());
}

void tst_tts_program::waveFileIntoAFifo() {
    // A FIFO nobody reads: opening it to write would wait for a reader without end.
    const QString output = m_folder->path(u"Greets/spoken.wav"_s);
    // Done before the program starts and checked for 0, so that the path really is a FIFO and not
    // an ordinary file created by the program later.
    QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    startTts();
    QVERIFY(m_tts->send(Tts::SFS + output));
    QVERIFY(m_tts->send(Tts::STW + u"Nobody hears this."_s));
    // Answered at once, and the program goes on answering.
    QVERIFY(!m_replies->waitFor(Tts::ENST.toString(), Deadline).isEmpty());
    QCOMPARE(finalEndCount(), 1);
    QVERIFY(m_folder->soundLog().isEmpty());
}

void tst_tts_program::sayAnsweredOnce_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("text") << u"Hello there"_s << QStringList{u"SAY Hello there"_s, u"SAYEND done"_s};
    // An empty text makes no sound but is answered, so a client waiting for the end is not left
    // hanging. An empty text meant for a wave file gets no answer, as waveFileNotWritten() shows.
    QTest::newRow("empty text") << QString() << QStringList();
}

void tst_tts_program::sayAnsweredOnce() {
    QFETCH(QString, text);
    QFETCH(QStringList, heard);
    startTts();
    QVERIFY(m_tts->send(say(text)));
    QVERIFY(!m_replies->waitFor(Tts::ENST.toString(), Deadline).isEmpty());
    QCOMPARE(m_folder->soundLog(), heard);
    QCOMPARE(finalEndCount(), 1);
}

void tst_tts_program::secondSayCutsFirst() {
    startTts();
    QVERIFY(m_tts->send(say(LongText)));
    // The second text must not go out before the first is being spoken, or there might be no
    // running speech to cut and no "purged" entry to find.
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->soundLog().contains(u"SAY "_s + LongText), Deadline);
    QVERIFY(m_tts->send(say(u"Second."_s)));
    QTRY_COMPARE_WITH_TIMEOUT(m_replies->texts().count(Tts::ENST.toString()), 2, Deadline);
    // The order counts as much as the entries: the first speech has ended as purged before the
    // second begins, so the two do not overlap.
    QCOMPARE(m_folder->soundLog(),
             QStringList({u"SAY "_s + LongText, u"SAYEND purged"_s, u"SAY Second."_s, u"SAYEND done"_s}));
    QCOMPARE(finalEndCount(), 2);
}

void tst_tts_program::stopCutsSpeech() {
    startTts();
    QVERIFY(m_tts->send(say(LongText)));
    QTRY_VERIFY_WITH_TIMEOUT(m_folder->soundLog().contains(u"SAY "_s + LongText), Deadline);
    // One answer is expected in all, for the text and the stop together.
    QVERIFY(m_tts->send(Tts::Stp.toString()));
    QVERIFY(!m_replies->waitFor(Tts::ENST.toString(), Deadline).isEmpty());
    QCOMPARE(m_folder->soundLog(), QStringList({u"SAY "_s + LongText, u"SAYEND purged"_s}));
    QCOMPARE(finalEndCount(), 1);
}

void tst_tts_program::badCommandsIgnored() {
    startTts();
    // In turn: a name cut short, no fields, three fields where say() supplies five, a word in
    // place of a number, a number too large for a double, an index far below zero, letters for a
    // device, a name in the wrong case, and a very long text without a command.
    for (const QString& command :
         {u"S"_s, u"Say:"_s, u"Say:Hi\r\n0\r\n0"_s, u"Say:Hi\r\n0\r\nfast\r\n0\r\n6"_s, u"SRT:1e400"_s,
          u"SVC:-99999"_s, u"DEV:zz"_s, u"say:Hi\r\n0\r\n0\r\n0\r\n6"_s, QString(200000, u'x')})
        QVERIFY(m_tts->send(command));
    // The request behind this count is sent after the bad commands, so its answer also shows that
    // the program got past them.
    QCOMPARE(finalEndCount(), 0);
    QVERIFY(m_folder->soundLog().isEmpty());
    QVERIFY(m_tts->isRunning());
    // Nothing of it went to a journal.
    QVERIFY(QDir(m_folder->path(u"Journal"_s)).isEmpty());
}

void tst_tts_program::unloadEnds() {
    startTts();
    QVERIFY(m_tts->stop(Deadline));
    QVERIFY(!QFile::exists(m_folder->path(u".channels/7.tts"_s)));
}

// No command is sent here. Losing the channel has to be enough to end the program, so that it does
// not outlive its client.
void tst_tts_program::closedChannelEnds() {
    startTts();
    m_tts->leaveChannel();
    QVERIFY(m_tts->waitEnded(Deadline));
}

QTEST_GUILESS_MAIN(tst_tts_program)
#include "tst_tts_program.moc"
