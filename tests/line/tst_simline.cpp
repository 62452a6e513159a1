/*
 * Runs a Tapi control in the test process and plays the far end of its simulated line through a
 * LineCaller on a local socket, then compares the signals the owner gets with the text events the
 * caller reads. Commands are handled in the order sent, so a test often sends a harmless later
 * command and waits for its effect to know that an earlier one is done. Audio is read and written
 * straight through a LineAudioPort, with sample counts instead of time. The later tests have
 * several controls, or a bare QLocalServer, compete for the one socket path. Sockets and signals
 * need a turning event loop, so a step that waits must do it through a spy, waitFor or qWaitFor,
 * not by sleeping.
 */
#include <cmath>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LineAudio.h"
#include "LineCaller.h"
#include "LineText.h"
#include "Tapi.h"
#include "WaveFixtures.h"

using e2e::LineCaller;
using EzTapi::Tapi;

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data fills the
// rows for the slot of the same name, and init runs again before each test and each row.
class TestSimLine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void escapes_data();
    void escapes();
    void encodeEscapes();
    void callerIdTexts_data();
    void callerIdTexts();
    void audioIntoTheLine();
    void audioIsResampled();
    void outputLandsInOutWave();
    void reportsFromWorkerThreads();
    void oneCallerAtATime();
    void refusedOpens();
    void openingControlTakesTheSocket();
    void otherProgramHandsTheSocketOver();
    void staleSocketReplaced();
    void listingControlHoldsOnlyAnOpenLine();
    void closingHolderHandsOverAtOnce();
    void holderLettingGoIsNoticedAtOnce();

private:
    // An open line with a connected caller and an offered call whose first ring has arrived.
    std::unique_ptr<LineCaller> openWithCall(Tapi& tapi);

    // Holds the sockets and wave files of the running test. Tapi and LineCaller objects are locals
    // of the tests, so they are gone before init replaces the directory and thereby deletes the
    // old one.
    std::unique_ptr<QTemporaryDir> m_home;
};

// Gives the next test an empty home, so a socket or output wave left by the last one cannot decide
// its result. The variables belong to the whole process and must be set before a control or caller
// is made.
void TestSimLine::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
    qunsetenv("VELLUMOR_SIMLINES");
}

// Returns null when a step fails, because QVERIFY needs a void function; the tests check the
// pointer themselves. The returned caller is the live connection and must be kept for as long as
// the call is driven.
std::unique_ptr<LineCaller> TestSimLine::openWithCall(Tapi& tapi) {
    // Made before the line opens so that no ring can be missed. It ends with this function, so a
    // spy that a test makes afterwards starts from zero and does not count this first ring.
    QSignalSpy rings(&tapi, &Tapi::Ring);
    if (tapi.LineOpen(6, 6) != Tapi::Success)
        return nullptr;
    auto caller = std::make_unique<LineCaller>();
    if (caller->waitFor(QStringLiteral("OPENED 6 6")).isEmpty())
        return nullptr;
    caller->send("OFFER");
    caller->send("RING");
    if (!rings.wait(5000))
        return nullptr;
    return caller;
}

void TestSimLine::escapes_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("plain") << QByteArray("Ann Smith") << QByteArray("Ann Smith");
    QTest::newRow("controls") << QByteArray("a\\tb\\rc\\nd\\\\e") << QByteArray("a\tb\rc\nd\\e");
    // The length is given because the decoded text holds a zero byte: 0x14, 0, 'x', 0xC3 and 0xA9
    // make 5 bytes. Without it the array would stop after the first. Hex digits are taken in
    // either case.
    QTest::newRow("bytes") << QByteArray("\\x14\\x00x\\xC3\\xa9") << QByteArray("\x14\0x\xC3\xA9", 5);
    // Four sequences that cannot be decoded: an unknown letter, one hex digit instead of two, two
    // letters that are not hex, and a lone backslash at the end. They come through unchanged, with
    // nothing dropped.
    QTest::newRow("cut or unknown kept") << QByteArray("\\q\\x4\\xZZ\\") << QByteArray("\\q\\x4\\xZZ\\");
}

void TestSimLine::escapes() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, decoded);
    QCOMPARE(EzTapi::LineText::decodeEscapes(text), decoded);
}

// Encoding works on characters and decoding on UTF-8 bytes, hence the conversions for the way
// back. Only the backslash and the control characters are escaped here; é passes as it is.
void TestSimLine::encodeEscapes() {
    const QString text = QStringLiteral("a\\b\tc\rd\ne") + QChar(0x14) + QStringLiteral("é");
    const QString encoded = EzTapi::LineText::encodeEscapes(text);
    QCOMPARE(encoded, QStringLiteral("a\\\\b\\tc\\rd\\ne\\x14é"));
    QCOMPARE(QString::fromUtf8(EzTapi::LineText::decodeEscapes(encoded.toUtf8())), text);
}

// An escaped tab parts number and name just as a raw one does, and only the first tab counts: in
// "controls kept" the second stays inside the name. Spaces at either end of the name are kept as
// well.
void TestSimLine::callerIdTexts_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("tab") << QByteArray("CID 5551234\tAnn") << QStringLiteral("5551234")
                         << QStringLiteral("Ann");
    QTest::newRow("escaped tab") << QByteArray("CID 5551234\\tAnn") << QStringLiteral("5551234")
                                 << QStringLiteral("Ann");
    QTest::newRow("number only") << QByteArray("CID 5551234") << QStringLiteral("5551234") << QString();
    // Control characters reach the owner raw: cleaning them is the line service's business.
    QTest::newRow("controls kept") << QByteArray("CID 555\\x14\\r\\n\t A\\tB\\\\ ")
                                   << QStringLiteral("555\x14\r\n") << QStringLiteral(" A\tB\\ ");
    // The first é arrives as two escaped bytes and the second as two raw ones. Both come out right
    // only if the escapes are undone on the bytes before these are read as UTF-8.
    QTest::newRow("utf-8 bytes") << QByteArray("CID 1\tJos\\xC3\\xA9 \xC3\xA9") << QStringLiteral("1")
                                 << QStringLiteral("José é");
}

void TestSimLine::callerIdTexts() {
    QFETCH(QByteArray, command);
    QFETCH(QString, number);
    QFETCH(QString, name);
    Tapi tapi;
    QSignalSpy ids(&tapi, &Tapi::CallerID);
    const auto callerPtr = openWithCall(tapi);
    QVERIFY(callerPtr);
    LineCaller& caller = *callerPtr;
    caller.send(command);
    QVERIFY(ids.wait(5000));
    // The signal carries the name first and the number second, the reverse of their order in the
    // command.
    QCOMPARE(ids.at(0).at(0).toString(), name);
    QCOMPARE(ids.at(0).at(1).toString(), number);
}

void TestSimLine::audioIntoTheLine() {
    Tapi tapi;
    const auto callerPtr = openWithCall(tapi);
    QVERIFY(callerPtr);
    LineCaller& caller = *callerPtr;
    auto port = LineAudioPort::forWaveId(tapi.LineGetID(Tapi::WaveInClass));
    QVERIFY(port);

    // Filled with 123 so that the zeros found afterwards must have been written by the port: with
    // nothing to play, it fills the whole buffer with silence.
    std::vector<int16_t> silenceBefore(400, 123);
    port->readInput(silenceBefore.data(), 400);
    QVERIFY(std::all_of(silenceBefore.begin(), silenceBefore.end(), [](int16_t v) { return v == 0; }));

    std::vector<int16_t> said(1600);
    // A sawtooth from -10000 in steps of 37 that wraps below 10000: sample 540 is 9980 and sample
    // 541 is -9983. No value occurs twice among the 1600, so a lost, doubled or shifted sample
    // breaks the comparison.
    for (size_t i = 0; i < said.size(); ++i)
        said[i] = static_cast<int16_t>(int(i) * 37 % 20000 - 10000);
    const QString path = m_home->filePath(QStringLiteral("said.wav"));
    QVERIFY(e2e::writeWave(path, said));

    // The ring that follows tells when the line has taken the audio (commands run in order).
    QSignalSpy rings(&tapi, &Tapi::Ring);
    caller.send("AUDIO " + path.toUtf8());
    caller.send("RING");
    QVERIFY(rings.wait(5000));
    QVERIFY(caller.events().filter(QStringLiteral("ERROR")).isEmpty());

    // The 2400 samples are read as 1000 and then 1400, so the cut falls inside the audio. The
    // second read must go on at sample 1000, deliver the last 600 and fill the other 800 with
    // zeros over the initial ones.
    std::vector<int16_t> heard(said.size() + 800, 1);
    port->readInput(heard.data(), 1000);
    port->readInput(heard.data() + 1000, static_cast<int>(heard.size()) - 1000);
    QVERIFY(std::equal(said.begin(), said.end(), heard.begin()));
    QVERIFY(std::all_of(heard.begin() + static_cast<long>(said.size()), heard.end(),
                        [](int16_t v) { return v == 0; }));

    // A new call forgets the last caller's words.
    caller.send("AUDIO " + path.toUtf8());
    // The audio is left unread when the caller hangs up, so there is something for the next call
    // to forget.
    caller.send("HANGUP");
    QSignalSpy idle(&tapi, &Tapi::Idle);
    // This spy is made after the command was sent, so nothing that turns the event loop may come
    // between the two, or the signal could be gone before the wait begins.
    QVERIFY(QSignalSpy(&tapi, &Tapi::Disconnected).wait(5000));
    // The hangup alone leaves the call in place. It has to be dropped and go idle before the line
    // accepts another offer.
    QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
    QVERIFY(idle.wait(5000));
    caller.send("OFFER");
    caller.send("RING");
    QVERIFY(rings.wait(5000));
    port->readInput(heard.data(), 800);
    QVERIFY(std::all_of(heard.begin(), heard.begin() + 800, [](int16_t v) { return v == 0; }));
}

void TestSimLine::audioIsResampled() {
    Tapi tapi;
    const auto callerPtr = openWithCall(tapi);
    QVERIFY(callerPtr);
    LineCaller& caller = *callerPtr;
    // One second of a 16 kHz stereo tone becomes about 8000 mono samples.
    std::vector<int16_t> stereo(2 * 16000);
    // Both channels carry the same tone, so mixing them by averaging keeps the peak near 10000,
    // while adding them would double it and fail the last check.
    for (int i = 0; i < 16000; ++i)
        stereo[2 * i] = stereo[2 * i + 1] =
            static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 16000.0));
    const QString path = m_home->filePath(QStringLiteral("tone.wav"));
    QVERIFY(e2e::writeWave(path, stereo, 16000, 2));
    QSignalSpy rings(&tapi, &Tapi::Ring);
    caller.send("AUDIO " + path.toUtf8());
    caller.send("RING");
    QVERIFY(rings.wait(5000));

    std::vector<int16_t> heard(9000);
    LineAudioPort::forWaveId(1000)->readInput(heard.data(), static_cast<int>(heard.size()));
    // Searches from the end for the last sample louder than 100. The distance to rend is that
    // sample's index plus one: a last loud sample at 7998 gives 7999, and a silent buffer gives 0.
    // The range allowed below leaves room for a tone that ends near a zero crossing and for the
    // resampler's edges.
    auto lastSound = std::find_if(heard.rbegin(), heard.rend(), [](int16_t v) { return std::abs(v) > 100; });
    const long soundLength = heard.rend() - lastSound;
    QVERIFY2(soundLength > 7900 && soundLength <= 8010, qPrintable(QString::number(soundLength)));
    const int16_t peak = *std::max_element(heard.begin(), heard.end());
    QVERIFY2(peak > 9000 && peak < 11000, qPrintable(QString::number(peak)));
}

void TestSimLine::outputLandsInOutWave() {
    Tapi tapi;
    const auto callerPtr = openWithCall(tapi);
    QVERIFY(callerPtr);
    LineCaller& caller = *callerPtr;
    auto port = LineAudioPort::forWaveId(tapi.LineGetID(Tapi::WaveOutClass));
    QVERIFY(port);
    std::vector<int16_t> block(800);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>(i * 10);
    // Two writes of different length within one call: the second must be appended at frame 800,
    // giving 1200. The wave is read while the call still stands, so its header has to be right
    // after each write.
    port->writeOutput(block.data(), 800);
    port->writeOutput(block.data(), 400);

    const QString outPath = m_home->filePath(QStringLiteral(".linesim/0-out.wav"));
    const e2e::WaveData kept = e2e::readWave(outPath);
    QCOMPARE(kept.rate, 8000);
    QCOMPARE(kept.channels, 1);
    QCOMPARE(kept.frames, qint64(1200));
    QVERIFY(std::equal(block.begin(), block.end(), kept.samples.begin()));
    QVERIFY(std::equal(block.begin(), block.begin() + 400, kept.samples.begin() + 800));

    // Each call keeps its own output.
    QCOMPARE(tapi.LineDrop(), int(Tapi::Success));
    QVERIFY(QSignalSpy(&tapi, &Tapi::Idle).wait(5000));
    caller.send("OFFER");
    QVERIFY(QSignalSpy(&tapi, &Tapi::InComeCall).wait(5000));
    // The old wave is already gone when the new call is announced, and the first write creates it
    // afresh. The port obtained during the first call stays usable for the second.
    QVERIFY(!QFileInfo::exists(outPath));
    port->writeOutput(block.data(), 100);
    QCOMPARE(e2e::readWave(outPath).frames, qint64(100));
}

void TestSimLine::reportsFromWorkerThreads() {
    Tapi tapi;
    const auto callerPtr = openWithCall(tapi);
    QVERIFY(callerPtr);
    LineCaller& caller = *callerPtr;
    auto port = LineAudioPort::forWaveId(1000);
    QVERIFY(port);
    // The reports come from a thread without an event loop. The join blocks the main thread until
    // they are made, so report must not wait for the main thread to handle anything, or the two
    // would hang.
    std::thread worker([port] {
        port->report(QStringLiteral("PLAY /tmp/Greets/Hello.wav"));
        port->report(QStringLiteral("SAY one\ntwo\\three"));
        port->report(QStringLiteral("SAYEND done"));
    });
    worker.join();
    QVERIFY(!caller.waitFor(QStringLiteral("SAYEND done")).isEmpty());
    // The list is cut from the PLAY line on to leave out the events of opening and ringing. It
    // also shows the order kept, and the newline and backslash of the SAY text escaped so that a
    // report stays one line.
    QCOMPARE(caller.events().mid(caller.events().indexOf(QStringLiteral("PLAY /tmp/Greets/Hello.wav"))),
             (QStringList{QStringLiteral("PLAY /tmp/Greets/Hello.wav"),
                          QStringLiteral("SAY one\\ntwo\\\\three"), QStringLiteral("SAYEND done")}));

    // A port kept past the close reports nothing and takes no harm.
    QCOMPARE(tapi.LineClose(), int(Tapi::Success));
    QVERIFY(!LineAudioPort::forWaveId(1000));
    port->report(QStringLiteral("PLAYEND x done"));
    std::vector<int16_t> samples(10, 5);
    port->readInput(samples.data(), 10);
    QCOMPARE(samples[0], int16_t(0));
}

void TestSimLine::oneCallerAtATime() {
    Tapi tapi;
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    // The first caller has to be known to be connected before the second is made, otherwise either
    // of them could be the one told that the line is busy.
    LineCaller first;
    QVERIFY(!first.waitFor(QStringLiteral("OPENED 6 6")).isEmpty());
    LineCaller second;
    QVERIFY(!second.waitFor(QStringLiteral("ERROR busy")).isEmpty());
    // The first caller still drives the line.
    QSignalSpy offered(&tapi, &Tapi::InComeCall);
    first.send("OFFER");
    QVERIFY(offered.wait(5000));
}

void TestSimLine::refusedOpens() {
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("CLOSED")).isEmpty());
    // Taken while the line is closed; the refused command after it shows it has been read.
    caller.send("REFUSE 2");
    caller.send("REFUSE two");
    QVERIFY(!caller.waitFor(QStringLiteral("ERROR REFUSE: not a count")).isEmpty());

    // The count of 2 survives the malformed command after it and is used up by any open, whatever
    // its arguments: 4 8 and 6 6 fail, the third succeeds and adds no REFUSED event.
    QCOMPARE(tapi.LineOpen(4, 8), int(Tapi::DeviceUnavailable));
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::DeviceUnavailable));
    QVERIFY(!tapi.LineIsOpen());
    QCOMPARE(tapi.LineOpen(4, 8), int(Tapi::Success));
    QVERIFY(!caller.waitFor(QStringLiteral("OPENED 4 8")).isEmpty());
    QCOMPARE(caller.events().filter(QStringLiteral("REFUSED")),
             QStringList({QStringLiteral("REFUSED 4 8"), QStringLiteral("REFUSED 6 6")}));
}

void TestSimLine::openingControlTakesTheSocket() {
    // The service has two controls: one only initialises, the other opens the line and must be reachable.
    Tapi initOnly;
    QCOMPARE(initOnly.LineInitialize(), int(Tapi::Success));
    Tapi line;
    QCOMPARE(line.LineInitialize(), int(Tapi::Success));
    {
        LineCaller caller;
        QVERIFY(!caller.waitFor(QStringLiteral("CLOSED")).isEmpty());
    }
    QCOMPARE(line.LineOpen(6, 6), int(Tapi::Success));
    std::unique_ptr<LineCaller> caller;
    // The handover takes some turns of the event loop, and a caller that connects too early meets
    // the former holder. Each try therefore makes a new caller and gives it 500 ms.
    QVERIFY(QTest::qWaitFor(
        [&] {
            caller = std::make_unique<LineCaller>();
            return !caller->waitFor(QStringLiteral("OPENED 6 6"), 500).isEmpty();
        },
        5000));
    QSignalSpy offered(&line, &Tapi::InComeCall);
    caller->send("OFFER");
    QVERIFY(offered.wait(5000));

    // The holder of an open line keeps it.
    QCOMPARE(initOnly.LineOpen(2, 16), int(Tapi::Success));
    caller->send("RING");
    QVERIFY(QSignalSpy(&line, &Tapi::Ring).wait(5000));
}

void TestSimLine::otherProgramHandsTheSocketOver() {
    // Another program's closed line holds the socket; it gives it up when asked, as the control does.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".linesim"))));
    auto other = std::make_unique<QLocalServer>();
    QVERIFY(other->listen(LineCaller::socketPathFor(0)));
    QByteArray asked;
    connect(other.get(), &QLocalServer::newConnection, this, [&] {
        QLocalSocket* socket = other->nextPendingConnection();
        // The socket pointer is captured by value since the local variable is gone when data
        // arrives. The bytes are collected because a read may bring only part of the command.
        connect(socket, &QLocalSocket::readyRead, this, [&, socket] {
            asked += socket->readAll();
            if (asked.contains("YIELD\n"))
                other->close();
        });
    });

    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    QVERIFY(other->isListening()); // a live holder is left alone at initialisation
    QVERIFY(asked.isEmpty());
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QTRY_VERIFY_WITH_TIMEOUT(!other->isListening(), 5000);
    std::unique_ptr<LineCaller> caller;
    QVERIFY(QTest::qWaitFor(
        [&] {
            caller = std::make_unique<LineCaller>();
            return !caller->waitFor(QStringLiteral("OPENED 6 6"), 500).isEmpty();
        },
        5000));

    // Asked in turn while its line is open, the control keeps the socket; once closed, it lets go.
    LineCaller asker;
    asker.send("YIELD");
    QVERIFY(!asker.waitFor(QStringLiteral("ERROR busy")).isEmpty());
    QSignalSpy offered(&tapi, &Tapi::InComeCall);
    caller->send("OFFER");
    QVERIFY(offered.wait(5000));
    QVERIFY(QFileInfo::exists(LineCaller::socketPathFor(0)));
    QCOMPARE(tapi.LineClose(), int(Tapi::Success));
    // The earlier callers are still in scope, so it is the closed line that decides whether the
    // socket is given up, not the lack of a connected caller.
    LineCaller asker2;
    asker2.send("YIELD");
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(LineCaller::socketPathFor(0)), 5000);
}

// A plain file stands in the socket's place and nobody answers behind it, so initialisation may
// replace it. That CLOSED arrives proves a working socket and not merely a file at the path.
void TestSimLine::staleSocketReplaced() {
    // What a crashed program leaves behind.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".linesim"))));
    QFile stale(LineCaller::socketPathFor(0));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("CLOSED")).isEmpty());
}

void TestSimLine::listingControlHoldsOnlyAnOpenLine() {
    const QString path = LineCaller::socketPathFor(0);
    // With this use, initialising lists the devices but creates no socket. It exists only from
    // LineOpen to LineClose, so a program that merely looks at devices does not keep it from the
    // one that drives the line.
    Tapi lister(Tapi::Use::ListDevices);
    QCOMPARE(lister.LineInitialize(), int(Tapi::Success));
    QVERIFY(lister.LineDeviceCount() >= 1);
    QVERIFY(!QFileInfo::exists(path));

    // Opened for a moment, as the desktop program reads a device's serial port, then let go.
    QCOMPARE(lister.LineOpen(6, 6), int(Tapi::Success));
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("OPENED 6 6")).isEmpty());
    QCOMPARE(lister.LineClose(), int(Tapi::Success));
    QVERIFY2(!caller.waitFor(QStringLiteral("CLOSED")).isEmpty(), qPrintable(caller.events().join(u'|')));
    QVERIFY(!QFileInfo::exists(path));

    // The program that drives the line takes the socket at its initialisation.
    Tapi driver;
    QCOMPARE(driver.LineInitialize(), int(Tapi::Success));
    QVERIFY(QFileInfo::exists(path));
}

void TestSimLine::closingHolderHandsOverAtOnce() {
    Tapi holder;
    QCOMPARE(holder.LineOpen(6, 6), int(Tapi::Success));
    Tapi waiting;
    QCOMPARE(waiting.LineOpen(2, 16), int(Tapi::Success));
    // The holder keeps its open line's socket; once it closes the line the other control takes the
    // socket on the next turn of the event loop, before a caller reaches it.
    QCOMPARE(holder.LineClose(), int(Tapi::Success));
    QCoreApplication::processEvents();
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("OPENED 2 16")).isEmpty());
    // The first event heard is already the new holder's state, and it came on connection 1, so the
    // caller did not first reach the old holder and have to connect again.
    QCOMPARE(caller.received().first().text, QStringLiteral("OPENED 2 16"));
    QCOMPARE(caller.received().first().connection, 1);
}

void TestSimLine::holderLettingGoIsNoticedAtOnce() {
    // Another program holds the socket and does not give it up when asked, until it lets go by itself.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".linesim"))));
    const QString path = LineCaller::socketPathFor(0);
    auto other = std::make_unique<QLocalServer>();
    QVERIFY(other->listen(path));
    QByteArray asked;
    connect(other.get(), &QLocalServer::newConnection, this, [&] {
        QLocalSocket* socket = other->nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, this, [&, socket] { asked += socket->readAll(); });
    });

    Tapi tapi;
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QTRY_VERIFY_WITH_TIMEOUT(asked.contains("YIELD\n"), 5000);
    QVERIFY(other->isListening());
    other->close();
    QVERIFY(!QFileInfo::exists(path));
    // Taken on what the closing brings, with no time passing.
    for (int turn = 0; turn < 5 && !QFileInfo::exists(path); ++turn)
        QCoreApplication::processEvents();
    QVERIFY(QFileInfo::exists(path));
    LineCaller caller;
    QVERIFY(!caller.waitFor(QStringLiteral("OPENED 6 6")).isEmpty());
}

// Runs with a QCoreApplication and no window system, which is enough for sockets, signals and
// timers. The moc include must follow because the class with Q_OBJECT is declared in a source
// file.
QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_simline.moc"
