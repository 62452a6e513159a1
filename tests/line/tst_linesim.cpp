#include <vector>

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

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestLinesim::init() {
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
    QTRY_VERIFY_WITH_TIMEOUT(printedEvents(output).contains(QStringLiteral("OPENED 6 6")), 10000);
    QCOMPARE(tapi.LineMakeCall(QStringLiteral("5551234")), int(Tapi::Success));
    QCOMPARE(tapi.LineMonitorDigits(true), int(Tapi::Success));
    QCOMPARE(tapi.LineClose(), int(Tapi::Success));
    QTRY_VERIFY_WITH_TIMEOUT(printedEvents(output).contains(QStringLiteral("CLOSED")), 10000);
    QCOMPARE(printedEvents(output),
             (QStringList{QStringLiteral("OPENED 6 6"), QStringLiteral("DIALED 5551234"),
                          QStringLiteral("MONITOR ON"), QStringLiteral("DROPPED"), QStringLiteral("IDLE"),
                          QStringLiteral("CLOSED")}));
    linesim.kill();
    linesim.waitForFinished();
}

void TestLinesim::callRingsSaysAndHangsUp() {
    // Half a second of the caller's words.
    const QString sayPath = m_home->filePath(QStringLiteral("hello.wav"));
    QVERIFY(e2e::writeWave(sayPath, std::vector<int16_t>(4000, 5000)));

    // This test plays the line service: answers at the second ring, "records" after the answer.
    Tapi tapi;
    QCOMPARE(tapi.LineOpen(6, 6), int(Tapi::Success));
    QSignalSpy ids(&tapi, &Tapi::CallerID);
    QSignalSpy rings(&tapi, &Tapi::Ring);
    connect(&tapi, &Tapi::Ring, this, [&tapi](int n) {
        if (n == 2)
            tapi.LineAnswer();
    });
    QSignalSpy digits(&tapi, &Tapi::MonitorDigit);
    connect(&tapi, &Tapi::Connected, this, [&tapi] {
        tapi.LineMonitorDigits(true);
        LineAudioPort::forWaveId(1000)->report(QStringLiteral("RECORD /tmp/message.wav"));
    });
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
    QCOMPARE(ids.size(), 1);
    QCOMPARE(digits.size(), 2);
    QCOMPARE(digits.at(0).at(0).toString(), QStringLiteral("*"));
    QCOMPARE(digits.at(1).at(0).toString(), QStringLiteral("5"));
    QCOMPARE(ids.at(0).at(0).toString(), QStringLiteral("Ann"));
    QCOMPARE(ids.at(0).at(1).toString(), QStringLiteral("5551234"));
    QCOMPARE(printedEvents(linesim.readAllStandardOutput()),
             (QStringList{QStringLiteral("OPENED 6 6"), QStringLiteral("ANSWERED"),
                          QStringLiteral("MONITOR ON"), QStringLiteral("RECORD /tmp/message.wav"),
                          QStringLiteral("DROPPED"), QStringLiteral("MONITOR OFF"), QStringLiteral("IDLE")}));
}

void TestLinesim::sendToClosedLineFails() {
    Tapi tapi;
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
    linesim.start(linesimPath(), {QStringLiteral("send"), QStringLiteral("RING")});
    QTRY_VERIFY_WITH_TIMEOUT(linesim.state() == QProcess::NotRunning, 10000);
    QCOMPARE(linesim.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, 5000);
}

QTEST_GUILESS_MAIN(TestLinesim)
#include "tst_linesim.moc"
