#include <algorithm>
#include <cstdlib>

#include <QFile>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DunlivoProcess.h"
#include "LineCaller.h"
#include "ProgramFolder.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 15000;

} // namespace

// The shared pieces of the end-to-end tests, tried on the real line service.
class tst_e2e_smoke final : public QObject {
    Q_OBJECT

private slots:
    void callerWaves();
    void lineServiceStartsAndUnloads();
};

void tst_e2e_smoke::callerWaves() {
    ProgramFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    const QString tone = folder.path(u"tone.wav"_s);
    const QString silence = folder.path(u"silence.wav"_s);
    QVERIFY(writeTone(tone, 1.5, 0.5));
    QVERIFY(writeSilence(silence, 0.25));

    const WaveData toneWave = readWave(tone);
    QCOMPARE(toneWave.rate, 8000);
    QCOMPARE(toneWave.channels, 1);
    QCOMPARE(toneWave.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(toneWave.frames, qint64(12000));
    QCOMPARE(toneWave.samples.size(), std::size_t(12000));
    int peak = 0;
    for (const int16_t sample : toneWave.samples)
        peak = std::max(peak, std::abs(int(sample)));
    QVERIFY2(peak > 16000 && peak < 16500, qPrintable(QString::number(peak)));

    const WaveData silenceWave = readWave(silence);
    QCOMPARE(silenceWave.frames, qint64(2000));
    QVERIFY(std::all_of(silenceWave.samples.begin(), silenceWave.samples.end(),
                        [](int16_t s) { return s == 0; }));
}

void tst_e2e_smoke::lineServiceStartsAndUnloads() {
    ProgramFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    QVERIFY(QFile::exists(folder.path(u"Trans/English.txt"_s)));
    ChannelTap reports(ChannelProtocol::ReportChannel);
    QVERIFY(reports.isListening());
    LineCaller caller; // made first: it must find the socket once the line service makes it

    DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start());
    QVERIFY(dunlivo.waitLoaded(Deadline));
    // The start is journalled: the opening line, then the telephony start.
    QTRY_VERIFY_WITH_TIMEOUT(folder.journalText().contains(u"Init Tapi->"_s), Deadline);
    const QString journal = folder.journalText();
    QVERIFY2(journal.contains(u" : ->Opening Vellumor 1.1 Process(0)\r\n"_s), qPrintable(journal));
    QVERIFY2(!journal.contains(u"->Can't Init Tapi->"_s), qPrintable(journal));

    // The line opened: answered on the command channel and announced to the caller.
    const QStringList status = ChannelProtocol::split(dunlivo.waitStarted(Deadline, &reports));
    QCOMPARE(status, (QStringList{u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}));
    QVERIFY(caller.waitConnected(Deadline));
    QVERIFY2(!caller.waitFor(u"OPENED"_s, Deadline).isEmpty(), qPrintable(caller.events().join(u'|')));
    QVERIFY(caller.lineOpen());

    QVERIFY(dunlivo.stop(Deadline));
    // Unloading closes the line, and both the desktop end and the caller hear of it.
    QCOMPARE(ChannelProtocol::split(reports.waitFor(u"LineStatus"_s, {u"0"_s, u"1"_s}, Deadline)),
             (QStringList{u"LineStatus"_s, u"0"_s, u"1"_s, u"False"_s}));
    QVERIFY2(!caller.waitFor(u"CLOSED"_s, Deadline).isEmpty(), qPrintable(caller.events().join(u'|')));
    QVERIFY(!caller.lineOpen());
}

QTEST_GUILESS_MAIN(tst_e2e_smoke)
#include "tst_e2e_smoke.moc"
