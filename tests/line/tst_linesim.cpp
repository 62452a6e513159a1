/*
 * Runs the linesim program as a child process against line controls that live in the test process,
 * and checks what it prints, its exit code and the signals the control emits. The two sides meet
 * through a temporary program folder, whose path the child inherits through the environment, so
 * init must set it before a control or a child is created. The control answers on the test's own
 * thread, so the waits for linesim's progress keep the event loop running. Two tests have a second
 * control take the line over while a caller is waiting, and share the helpers that start that call
 * and see it answered.
 */
#include <vector>

#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LineAudio.h"
#include "Tapi.h"
#include "WaveFixtures.h"

using EzTapi::Tapi;

namespace {

QString linesimPath() {
    return QStringLiteral(VELLUMOR_PROGRAM_DIR "/linesim");
}

// Lines printed so far, without the time prefix.
QStringList printedEvents(const QByteArray& output) {
    // The whole output is parsed again on every call, so a line that arrived in two pieces comes
    // out right once its rest is there. "120 OPENED 6 6" gives "OPENED 6 6"; a line without a
    // leading number is marked UNTIMED, so that it fails an exact comparison instead of passing
    // unnoticed.
    QStringList events;
    static const QRegularExpression timed(QStringLiteral("^\\d+ (.*)$"));
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto match = timed.match(line);
        events << (match.hasMatch() ? match.captured(1) : QStringLiteral("UNTIMED ") + line);
    }
    return events;
}

} // namespace

class TestLinesim : public QObject {
    Q_OBJECT

private slots:
    void init();
    void eventsPrintsTheLine();
    void callRingsSaysAndHangsUp();
    void sendToClosedLineFails();
    void callFollowsTheLineToItsNewHolder();
    void callWaitsWhileTheLineIsBusyBeforeItStarts();

private:
    // linesim calling Ann's number, ringing every 0.2 s and hanging up at the answer.
    static void startCall(QProcess& linesim);
    // The line service takes the line over and answers: the caller's call ends there.
    void answeredByTheNewHolder(QProcess& linesim, const QByteArray& output);

    // Replaced by init before each test, which removes the previous folder. It outlives the
    // controls and processes a test creates, since those are local to the test function.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestLinesim::init() {
    // A missing program fails here, and a failed init skips the test, instead of leaving it to run
    // into its timeouts.
    QVERIFY(QFileInfo::exists(linesimPath()));
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", m_home->path().toUtf8());
}

void TestLinesim::eventsPrintsTheLine() {
    Tapi tapi;
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QProcess linesim;
    QByteArray output;
    connect(&linesim, &QProcess::readyReadStandardOutput, this,
            [&] { output += linesim.readAllStandardOutput(); });
    linesim.start(linesimPath(),
                  {QStringLiteral("events"), QStringLiteral("--timeout"), QStringLiteral("20")});
    // The line was opened before linesim started, so this event is told to a listener that joins
    // late. Waiting for it also proves linesim is attached; dialling earlier could lose the events
    // that follow.
    QTRY_VERIFY_WITH_TIMEOUT(printedEvents(output).contains(QStringLiteral("OPENED 6 6")), 10000);
    QCOMPARE(tapi.LineMakeCall(QStringLiteral("5551234")), int(Tapi::Success));
    QCOMPARE(tapi.LineMonitorDigits(true), int(Tapi::Success));
    // Closed with the call still up: the close itself brings DROPPED and IDLE before CLOSED, as
    // the list below expects.
    QCOMPARE(tapi.LineClose(), int(Tapi::Success));
    QTRY_VERIFY_WITH_TIMEOUT(printedEvents(output).contains(QStringLiteral("CLOSED")), 10000);
    QCOMPARE(printedEvents(output),
             (QStringList{QStringLiteral("OPENED 6 6"), QStringLiteral("DIALED 5551234"),
                          QStringLiteral("MONITOR ON"), QStringLiteral("DROPPED"), QStringLiteral("IDLE"),
                          QStringLiteral("CLOSED")}));
    // linesim would go on listening until its timeout. It is ended and waited for here, while the
    // buffer its output handler writes to still exists.
    linesim.kill();
    linesim.waitForFinished();
}

void TestLinesim::callRingsSaysAndHangsUp() {
    // Half a second of the caller's words.
    const QString sayPath = m_home->filePath(QStringLiteral("hello.wav"));
    // 4000 samples at 8000 a second make the 0.5 s that the printed lines state further down. The
    // constant value 5000 makes the words easy to recognise in the line's input.
    QVERIFY(e2e::writeWave(sayPath, std::vector<int16_t>(4000, 5000)));

    // This test plays the line service: answers at the second ring, "records" after the answer.
    Tapi tapi;
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QSignalSpy ids(&tapi, &Tapi::CallerID);
    QSignalSpy rings(&tapi, &Tapi::Ring);
    // The caller is ready to ring four times, so the answer at the second ring is what stops the
    // ringing at two.
    connect(&tapi, &Tapi::Ring, this, [&tapi](int n) {
        if (n == 2)
            tapi.LineAnswer();
    });
    QSignalSpy digits(&tapi, &Tapi::MonitorDigit);
    // Nothing is played or recorded here; the reports alone make linesim tell what the line does,
    // and their order gives the order of "heard" in the summary.
    connect(&tapi, &Tapi::Connected, this, [&tapi] {
        tapi.LineMonitorDigits(true);
        LineAudioPort::forWaveId(1000)->report(QStringLiteral("PLAY /tmp/greeting.wav"));
        LineAudioPort::forWaveId(1000)->report(QStringLiteral("SAY You have 1 call."));
        LineAudioPort::forWaveId(1000)->report(QStringLiteral("RECORD /tmp/message.wav"));
    });
    // The caller hangs up first and the line drops the call in reply, which gives the last three
    // lines of the caller's account.
    connect(&tapi, &Tapi::Disconnected, this, [&tapi] { tapi.LineDrop(); });

    QProcess linesim;
    linesim.start(linesimPath(),
                  {QStringLiteral("call"), QStringLiteral("--number"), QStringLiteral("5551234"),
                   QStringLiteral("--name"), QStringLiteral("Ann"), QStringLiteral("--rings"),
                   QStringLiteral("4"), QStringLiteral("--ring-interval"), QStringLiteral("0.2"),
                   QStringLiteral("--say"), sayPath, QStringLiteral("--digits"), QStringLiteral("*5"),
                   QStringLiteral("--timeout"), QStringLiteral("30")});
    QVERIFY(linesim.waitForStarted());

    // The caller's words reach the line's input.
    std::vector<int16_t> block(80);
    // The lambda is called anew at each poll, so every try takes the next 80 samples. The block
    // starts out as zeros, so its last sample can be 5000 only once the words have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            LineAudioPort::forWaveId(1000)->readInput(block.data(), 80);
            return block[79] == 5000;
        }(),
        15000);

    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 20000);
    QCOMPARE(linesim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(linesim.exitCode(), 0);
    QCOMPARE(rings.size(), 2);
    // Two rings but one caller ID: it is sent once, between the first and the second ring.
    QCOMPARE(ids.size(), 1);
    QCOMPARE(digits.size(), 2);
    QCOMPARE(digits.at(0).at(0).toString(), QStringLiteral("*"));
    QCOMPARE(digits.at(1).at(0).toString(), QStringLiteral("5"));
    QCOMPARE(ids.at(0).at(0).toString(), QStringLiteral("Ann"));
    QCOMPARE(ids.at(0).at(1).toString(), QStringLiteral("5551234"));
    // The caller's side as it went, each line after its time; then the call in one line.
    QStringList told =
        QString::fromUtf8(linesim.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The summary carries no time, so it is taken off before the remaining lines are matched, or
    // it would count as UNTIMED.
    const QString summary = told.takeLast();
    static const QRegularExpression timed(QStringLiteral("^ *\\d+\\.\\d s  (.*)$"));
    QStringList lines;
    for (const QString& line : told) {
        const auto match = timed.match(line);
        lines << (match.hasMatch() ? match.captured(1) : QStringLiteral("UNTIMED ") + line);
    }
    // These steps follow from one another, so their order is fixed and compared exactly.
    const QStringList start = {
        QStringLiteral("the line is open"), QStringLiteral("calling"),
        QStringLiteral("ring 1"),           QStringLiteral("caller ID sent: 5551234, Ann"),
        QStringLiteral("ring 2"),           QStringLiteral("answered after 2 rings")};
    const QStringList end = {QStringLiteral("the caller hangs up"), QStringLiteral("the line drops the call"),
                             QStringLiteral("the call is over")};
    QCOMPARE(lines.mid(0, start.size()), start);
    QCOMPARE(lines.mid(lines.size() - end.size()), end);
    // Between them the line's and the caller's doings cross; each is told once.
    QStringList middle = lines.mid(start.size(), lines.size() - start.size() - end.size());
    // Sorting removes the chance order but keeps duplicates, so a line told twice or not at all
    // still fails. The expected list is therefore in character order, with * before 5.
    middle.sort();
    QCOMPARE(middle, (QStringList{QStringLiteral("the caller keys *"), QStringLiteral("the caller keys 5"),
                                  QStringLiteral("the caller speaks: hello.wav (0.5 s)"),
                                  QStringLiteral("the line listens for digits"),
                                  QStringLiteral("the line plays /tmp/greeting.wav"),
                                  QStringLiteral("the line records the caller into /tmp/message.wav"),
                                  QStringLiteral("the line says: \"You have 1 call.\"")}));
    // Only the total time varies from run to run, so it alone is matched by a pattern of digits.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^Summary: answered after 2 rings; heard /tmp/greeting.wav, then \"You "
                                "have 1 call.\"; keyed \\*5; said hello.wav \\(0.5 s\\) "
                                "into /tmp/message.wav; the caller hung up; \\d+\\.\\d s in all\\.$"))
                 .match(summary)
                 .hasMatch(),
             qPrintable(summary));
}

void TestLinesim::sendToClosedLineFails() {
    Tapi tapi;
    // Initialising without opening leaves the device present but closed, so linesim reaches a
    // control that refuses the command.
    QCOMPARE(tapi.LineInitialize(), int(Tapi::Success));
    QProcess linesim;
    // The control answers on this thread, so the test waits with the event loop running.
    linesim.start(linesimPath(), {QStringLiteral("send"), QStringLiteral("RING")});
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 10000);
    QCOMPARE(linesim.exitCode(), 2);
    QVERIFY(linesim.readAllStandardError().contains("ERROR RING: the line is closed"));

    // Open, the same command is taken.
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QSignalSpy offered(&tapi, &Tapi::InComeCall);
    // The same process object can be started again because the wait above saw it end.
    linesim.start(linesimPath(), {QStringLiteral("send"), QStringLiteral("RING")});
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 10000);
    QCOMPARE(linesim.exitCode(), 0);
    // linesim's exit and the control's signal are not tied in time, so the signal gets a wait of
    // its own.
    QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, 5000);
}

void TestLinesim::startCall(QProcess& linesim) {
    // Returns without waiting; the tests watch the output to learn how far the caller has come.
    linesim.start(linesimPath(),
                  {QStringLiteral("call"), QStringLiteral("--number"), QStringLiteral("5551234"),
                   QStringLiteral("--name"), QStringLiteral("Ann"), QStringLiteral("--ring-interval"),
                   QStringLiteral("0.2"), QStringLiteral("--hangup-after"), QStringLiteral("0"),
                   QStringLiteral("--timeout"), QStringLiteral("20")});
}

void TestLinesim::answeredByTheNewHolder(QProcess& linesim, const QByteArray& output) {
    Tapi service;
    QCOMPARE(service.LineInitialize(), int(Tapi::Success));
    // Connected before the line opens, because a waiting caller may ring as soon as it does.
    connect(&service, &Tapi::Ring, this, [&service] { service.LineAnswer(); });
    connect(&service, &Tapi::Disconnected, this, [&service] { service.LineDrop(); });
    QCOMPARE(service.LineOpen(6, 6), int(Tapi::Success));
    // While this waits, the caller's handler goes on filling the output, which is passed by
    // reference and so is complete for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 20000);
    QVERIFY2(linesim.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("Summary: answered after 1 ring;"), output.constData());
}

void TestLinesim::callFollowsTheLineToItsNewHolder() {
    // One program lists the device and holds it closed; the caller dials then.
    Tapi lister;
    QCOMPARE(lister.LineInitialize(), int(Tapi::Success));
    QProcess linesim;
    QByteArray output;
    connect(&linesim, &QProcess::readyReadStandardOutput, this,
            [&] { output += linesim.readAllStandardOutput(); });
    startCall(linesim);
    // The caller must have met the closed line before the service opens it; otherwise it would
    // find the open line at once and no change of holder would be tested.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("the caller waits for it to open"), 10000);

    // The line service opens the line and so takes the device over: the caller rings there.
    answeredByTheNewHolder(linesim, output);
}

void TestLinesim::callWaitsWhileTheLineIsBusyBeforeItStarts() {
    // The holder of the closed line is busy with another connection (as when the line service asks
    // for the line) when the caller dials.
    Tapi lister;
    QCOMPARE(lister.LineInitialize(), int(Tapi::Success));
    QLocalSocket other;
    other.connectToServer(m_home->filePath(QStringLiteral(".linesim/0.sock")));
    QVERIFY(other.waitForConnected(5000));
    // A connection can succeed before the holder has accepted it. The first bytes from the holder
    // show that it is really serving this socket, and so is busy for the next one.
    QTRY_VERIFY_WITH_TIMEOUT(other.bytesAvailable() > 0, 5000);
    QProcess linesim;
    QByteArray output;
    connect(&linesim, &QProcess::readyReadStandardOutput, this,
            [&] { output += linesim.readAllStandardOutput(); });
    startCall(linesim);
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("busy"), 10000);
    // Let go only after the caller has reported the line busy, so that the call starts out from
    // that state.
    other.abort();

    // The line service takes the line over: the caller rings there.
    answeredByTheNewHolder(linesim, output);
}

// Needs no display, but still provides the application object and event loop that the sockets,
// processes and timed waits depend on.
QTEST_GUILESS_MAIN(TestLinesim)
#include "tst_linesim.moc"
