// What real voice modems do, end to end through the real line service on the emulated modem: a port
// held by another program when the line service starts, audio that comes late in bursts, and a caller
// who floods the line with touch tones.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>

#include "CallRecord.h"
#include "FolderKey.h"
#include "ModemRoad.h"
#include "RemoteLine.h"
#include "StoredCalls.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace modemtest;

namespace {

// The fields of the latest "LineStatus" on 107, or none.
QStringList lastLineStatus(const e2e::ChannelTap& reports) {
    QStringList last;
    for (const QString& text : reports.texts()) {
        if (e2e::ChannelTap::keywordOf(text) == ChannelProtocol::LineStatus)
            last = ChannelProtocol::split(text);
    }
    return last;
}

// The most a process has held in memory since resetPeakMemory (VmHWM), in kB; -1 when unknown.
qint64 peakMemoryKb(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeakMemory(qint64 pid) {
    QFile clear(u"/proc/%1/clear_refs"_s.arg(pid));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The recording of the one call stored today.
QString storedRecording(const e2e::ProgramFolder& folder) {
    const QList<QDate> days = folder.callDays();
    if (days.isEmpty())
        return {};
    const QStringList waves = QDir(folder.dayFolder(days.last())).entryList({u"*.wav"_s}, QDir::Files);
    return waves.size() == 1 ? folder.dayFolder(days.last()) + u'/' + waves.first() : QString();
}

} // namespace

class tst_ModemHabitsE2E final : public QObject {
    Q_OBJECT

private slots:
    void heldAtStartStaysTheOwnersChoice();
    void lateAudioIsRecordedWhole();
    void touchToneFloodDuringTheGreeting();
};

// The owner's modem is held by another program (a modem manager probing it) when the line service
// starts, and was never found in this folder before. The simulated device is there: the line is not
// opened on it in the modem's place, the owner's choice is neither rewritten nor reported as off, and
// once the port is free the line opens on the modem and takes its calls.
void tst_ModemHabitsE2E::heldAtStartStaysTheOwnersChoice() {
    ModemRoad road;
    QVERIFY(road.modem.start());
    QSerialPort holder;
    holder.setPortName(road.modem.port());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    const QString devices = u"Properties\\TabDevices"_s;
    QVERIFY(road.set(devices, u"cmbModemDev"_s, road.modem.deviceName()));
    QVERIFY(road.set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s));
    QVERIFY(road.dunlivo.start(
        {u"VELLUMOR_MODEMS="_s + road.modem.port(), u"VELLUMOR_COM%1="_s.arg(ComPort) + road.modem.port()}));

    const auto journalHas = [&](const QString& text) {
        return QTest::qWaitFor([&] { return road.folder.journalText().contains(text); }, Deadline);
    };
    QVERIFY2(journalHas(u"Modem ttyVM0->skipped after"_s), qPrintable(road.story()));
    QVERIFY(road.folder.journalText().contains(u"held by another program"_s));
    QVERIFY2(journalHas(u"LineOpen:ErrOpenLine->The line device "_s + road.modem.deviceName() +
                        u" is not there: the line opens when it is(0)"_s),
             qPrintable(road.story()));
    // Closed until its device is there, and said so.
    const auto waiting = [&] {
        road.command(ChannelProtocol::HELLO.toString());
        const QStringList status = lastLineStatus(road.reports);
        return status.size() == 5 && status.at(2) == u"1" && status.at(4) == ChannelProtocol::TrueText;
    };
    QVERIFY2(QTest::qWaitFor(waiting, Deadline), qPrintable(road.story()));
    QCOMPARE(road.folder.settingValue(devices, u"cmbModemDev"_s), road.modem.deviceName());
    QVERIFY(!road.folder.journalText().contains(u"OpenLine:Tapi1.LineOpen(0)"_s));

    // Free: looked at again, found, and the line opens on it (line 1, after the simulated device).
    holder.close();
    QVERIFY2(road.lineStatusIs(u"0"_s, u"1"_s, 30000), qPrintable(road.story()));
    QCOMPARE(road.folder.settingValue(devices, u"cmbModemDev"_s), road.modem.deviceName());
    road.modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
    QVERIFY2(!road.reports.waitFor(u"Tapi_Ring"_s, {u"1"_s, u"1"_s}, Deadline).isEmpty(),
             qPrintable(road.story()));
}

// The modem's bytes come late, in a burst, in the middle of what the caller says: the message holds
// every sample the caller said, in order, with no silence put in their place.
void tst_ModemHabitsE2E::lateAudioIsRecordedWhole() {
    ModemRoad road;
    QVERIFY(road.modem.start());
    road.modem.set(u"duplex"_s, u"off"_s);
    QVERIFY(road.answeringMachine(1));
    // Four seconds of a tone, then silence that covers the way to the recording.
    const QString words = road.folder.path(u"words.wav"_s);
    std::vector<int16_t> said(32000 + 6000, 0);
    for (size_t i = 0; i < 32000; ++i)
        said[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * 900 * double(i) / 8000)));
    QVERIFY(e2e::writeWave(words, said));
    road.start();
    if (QTest::currentTestFailed())
        return;

    road.modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
    QVERIFY(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty());
    QVERIFY(!road.modem.waitFor(u"STREAM VRX"_s, Deadline).isEmpty());
    road.modem.say(words);
    QVERIFY(!road.modem.waitFor(u"SAYING"_s, Deadline).isEmpty());
    // Most of a second of what the caller says comes late, at once.
    road.modem.hold(900);
    QVERIFY(!road.modem.waitFor(u"BURST"_s, Deadline).isEmpty());
    QVERIFY(!road.modem.waitFor(u"SAID"_s, Deadline).isEmpty());
    road.modem.hangup();
    QVERIFY(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());

    const QString recording = storedRecording(road.folder);
    QVERIFY(!recording.isEmpty());
    const std::vector<int16_t> message = e2e::readWave(recording).samples;
    QVERIFY2(
        e2e::findSamples(message, said, 0) >= 0,
        qPrintable(u"what the caller said is not in the message whole (%1 samples)"_s.arg(message.size())));
}

// A caller floods the line with touch tones while the greeting plays and remote access is on: the line
// service's memory and journal stay bounded, it goes on answering, and the call ends as it should.
void tst_ModemHabitsE2E::touchToneFloodDuringTheGreeting() {
    constexpr int Digits = 50000;
    RemoteLine line;
    line.prepare({{u"Carol"_s, u"2"_s, 1}});
    if (QTest::currentTestFailed())
        return;
    e2e::VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"duplex"_s, u"off"_s);
    QVERIFY(line.set(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, modem.deviceName()));
    QVERIFY(line.dunlivo.start({u"VELLUMOR_SIMLINES="_s, u"VELLUMOR_MODEMS="_s + modem.port()}));
    const auto lineIs = [&](const QString& mode) {
        return QTest::qWaitFor(
            [&] {
                line.desktop.send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString());
                return !line.reports.waitFor(u"LineStatus"_s, {u"0"_s, mode}, 1000).isEmpty();
            },
            Deadline);
    };
    QVERIFY(lineIs(u"0"_s));

    modem.call(1, 5000, u"5550000"_s, u"FLOOD"_s);
    QVERIFY(!line.reports.waitFor(u"PlayGreet"_s, Deadline).isEmpty());
    QVERIFY(!modem.waitFor(u"STREAM VTX"_s, Deadline).isEmpty());
    const qint64 pid = line.dunlivo.process().processId();
    resetPeakMemory(pid);
    const qint64 memoryBefore = peakMemoryKb(pid);
    const qsizetype journalBefore = line.folder.journalText().size();
    modem.flood("1234567890", Digits);
    QVERIFY(!modem.waitFor(u"DRAINED"_s, 30000).isEmpty());
    QVERIFY2(lineIs(u"0"_s), qPrintable(line.folder.journalText().right(2000)));
    const qint64 grown = peakMemoryKb(pid) - memoryBefore;
    QVERIFY2(grown < 32 * 1024, qPrintable(u"%1 kB more"_s.arg(grown)));
    const qsizetype journalled = line.folder.journalText().size() - journalBefore;
    QVERIFY2(journalled < 32 * 1024, qPrintable(line.folder.journalText().right(3000)));

    modem.hangup();
    QVERIFY2(!line.callEnds.waitFor(u"Tapi_Idle"_s, 30000).isEmpty(),
             qPrintable(line.folder.journalText().right(3000)));
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s, Deadline).isEmpty());
    // Each digit was taken (and reported) or dropped, and the drops were counted.
    const auto taken = [&] {
        return line.reports.texts()
            .filter(QRegularExpression(u"^Tapi_MonitorDigit\\r\\n0\\r\\n\\d$"_s))
            .size();
    };
    const auto dropped = [&] {
        static const QRegularExpression pattern(
            u"Modem ttyVM0->the modem's events come faster than the line takes them: dropped(?: \\((\\d+) more times?\\))?\\(0\\)"_s);
        qint64 times = 0;
        for (auto match = pattern.globalMatch(line.folder.journalText()); match.hasNext();) {
            const QRegularExpressionMatch next = match.next();
            times += next.captured(1).isEmpty() ? 1 : next.captured(1).toLongLong();
        }
        return times;
    };
    QVERIFY2(QTest::qWaitFor([&] { return taken() + dropped() == Digits; }, Deadline),
             qPrintable(u"%1 taken, %2 dropped"_s.arg(taken()).arg(dropped())));
}

QTEST_GUILESS_MAIN(tst_ModemHabitsE2E)
#include "tst_ModemHabitsE2E.moc"
