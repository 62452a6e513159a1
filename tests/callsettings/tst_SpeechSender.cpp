/*
 * Runs SpeechSender's commands against listening peers and compares what arrives with the expected
 * text. For each data row init() makes a new folder and two sending controls and binds them to
 * m_speech; the test then starts the peers, joins the speech channel and sends. One peer stands
 * for the process channel, whose presence decides whether a command goes out at all, the other
 * receives the command itself.
 */
#include <QTest>

#include "ChannelControl.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "ProgramFolder.h"
#include "SpeechSender.h"

using namespace Qt::StringLiterals;
using gui::SpeechSender;
using Role = channels::ChannelControl::Role;

// The desktop program's speech commands, received by a stand-in for the line service in a process of
// its own: sent on 106 only while 105 can be joined, each text on one line.
class tst_SpeechSender final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandsReachTheLineService_data();
    void commandsReachTheLineService();
    void nothingWithoutTheLineService();

private:
    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<channels::ChannelControl> m_udiProc;
    std::unique_ptr<channels::ChannelControl> m_uDiTTS;
    SpeechSender m_speech;
};

void tst_SpeechSender::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_udiProc = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    m_uDiTTS = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    m_speech.Bind(m_udiProc.get(), m_uDiTTS.get());
}

void tst_SpeechSender::cleanup() {
    // m_speech lives for the whole run while the controls last for one test, so its pointers are
    // cleared before the controls are destroyed.
    m_speech.Bind(nullptr, nullptr);
    m_uDiTTS.reset();
    m_udiProc.reset();
    m_folder.reset();
}

void tst_SpeechSender::commandsReachTheLineService_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("received");
    QTest::newRow("Say") << u"Say"_s << u"Hello there"_s << u"Say\r\nHello there"_s;
    // A \r\n pair counts as one break: \r\n, \n and \r each become a single space, so four pieces
    // arrive as one line after the command.
    QTest::newRow("Say, lines joined")
        << u"Say"_s << u"one\r\ntwo\nthree\rfour"_s << u"Say\r\none two three four"_s;
    QTest::newRow("StopSay") << u"StopSay"_s << QString() << u"StopSay"_s;
    // Voice and rate follow as lines of their own. A break left inside the text would put "lines"
    // where the voice 1 belongs.
    QTest::newRow("TestTTSSay, voice 1 at rate -3")
        << u"TestTTSSay"_s << u"Two\nlines"_s << u"TestTTSSay\r\nTwo lines\r\n1\r\n-3"_s;
    // The second line of the text looks like a path, but joined to the first it stays text, and
    // the file argument remains the third line.
    QTest::newRow("MakeWave, lines joined") << u"MakeWave"_s << u"Hello\r\n/tmp/other.wav"_s
                                            << u"MakeWave\r\nHello /tmp/other.wav\r\n/g/tmpTTSGreet.wav"_s;
}

void tst_SpeechSender::commandsReachTheLineService() {
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, received);
    e2e::ChannelPeer process(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    e2e::ChannelPeer speech(u"Dunlivo"_s, ChannelProtocol::SpeechChannel);
    QVERIFY(process.waitListening());
    QVERIFY(speech.waitListening());
    QVERIFY(m_uDiTTS->Connect(ChannelProtocol::SpeechChannel));
    bool sent = false;
    if (command == u"Say")
        sent = m_speech.Say(text);
    else if (command == u"StopSay")
        sent = m_speech.StopSay();
    else if (command == u"TestTTSSay")
        sent = m_speech.TestSay(text, 1, -3);
    else
        sent = m_speech.MakeWave(text, u"/g/tmpTTSGreet.wav"_s);
    QVERIFY(sent);
    QVERIFY(speech.waitFor(received));
    QCOMPARE(speech.received().size(), 1);
    // The join test sends nothing on 105.
    QVERIFY(process.received().isEmpty());
}

void tst_SpeechSender::nothingWithoutTheLineService() {
    // The speech channel is there, the line service's process channel is not.
    e2e::ChannelPeer speech(u"Dunlivo"_s, ChannelProtocol::SpeechChannel);
    QVERIFY(speech.waitListening());
    // With the speech channel joined, the refusals below cannot come from a missing speech
    // receiver.
    QVERIFY(m_uDiTTS->Connect(ChannelProtocol::SpeechChannel));
    QVERIFY(!m_speech.Say(u"lost"_s));
    QVERIFY(!m_speech.MakeWave(u"lost"_s, u"/g/x.wav"_s));
    // Unbound: nothing either, and nothing breaks.
    SpeechSender unbound;
    QVERIFY(!unbound.StopSay());
    // A text that reaches the channel afterwards arrives first: the two above never went.
    e2e::ChannelPeer process(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(process.waitListening());
    QVERIFY(m_speech.StopSay());
    QVERIFY(speech.waitFor(u"StopSay"_s));
    QCOMPARE(speech.received().size(), 1);
}

QTEST_GUILESS_MAIN(tst_SpeechSender)
#include "tst_SpeechSender.moc"
