// Calls on a voice modem, end to end through the real line service: the emulated modem is the line
// device chosen in the settings, and the only one.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>

#include "ArgDump.h"
#include "CallRecord.h"
#include "FolderKey.h"
#include "ModemRoad.h"
#include "RemoteLine.h"
#include "StoredCalls.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace modemtest;

namespace {

// How far a sample may move through the modem's format and back.
int tolerance(const QString& format) {
    return format == u"ulaw" ? 1100 : 0;
}

std::vector<int16_t> samplesOf(const QString& path) {
    return e2e::readWave(path).samples;
}

// What the caller says: a tone, then silence that covers the way to the recording, so that a hang-up
// right after the last sample entered the line loses none of it.
bool writeWords(const QString& path, int frequencyHz) {
    std::vector<int16_t> words(16000 + 6000, 0);
    for (size_t i = 0; i < 16000; ++i)
        words[i] = int16_t(std::lround(13000 * std::sin(2 * M_PI * frequencyHz * double(i) / 8000)));
    return e2e::writeWave(path, words);
}

// The one recording in the day folder of the call, and its record.
struct StoredCall {
    common::CallRecord record;
    QString recording;
    int records = 0;
};

StoredCall storedCall(const e2e::ProgramFolder& folder) {
    StoredCall stored;
    const QList<QDate> days = folder.callDays();
    if (days.isEmpty())
        return stored;
    const QList<common::CallRecord> records = e2e::readRecords(common::dayFolderKey(days.last())).records;
    stored.records = int(records.size());
    if (records.isEmpty())
        return stored;
    stored.record = records.last();
    const QStringList waves = QDir(folder.dayFolder(days.last())).entryList({u"*.wav"_s}, QDir::Files);
    if (waves.size() == 1)
        stored.recording = folder.dayFolder(days.last()) + u'/' + waves.first();
    return stored;
}

} // namespace

class tst_ModemCallsE2E final : public QObject {
    Q_OBJECT

private slots:
    void answeringMachine_data();
    void answeringMachine();
    void remoteAccessByDigits();
    void dialledCall();
    void recordedConversation_data();
    void recordedConversation();
    void callerIdByThePort();
    void probingAtStart();
};

void tst_ModemCallsE2E::answeringMachine_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("duplex");     // the modem's: on, off, or refused (offered, then refused)
    QTest::addColumn<QString>("fileFormat"); // cmbAnsweringFormatRec
    QTest::newRow("16-bit linear, half duplex, PCM file") << u"linear16"_s << u"off"_s << u"0"_s;
    QTest::newRow("mu-law, full duplex, mu-law file") << u"ulaw"_s << u"on"_s << u"1"_s;
    QTest::newRow("16-bit linear, full duplex refused, PCM file") << u"linear16"_s << u"refused"_s << u"0"_s;
}

void tst_ModemCallsE2E::answeringMachine() {
    QFETCH(QString, format);
    QFETCH(QString, duplex);
    QFETCH(QString, fileFormat);
    ModemRoad road;
    QVERIFY(road.modem.start());
    road.modem.set(u"formats"_s, format);
    road.modem.set(u"duplex"_s, duplex);
    QVERIFY(road.answeringMachine(2));
    QVERIFY(road.set(u"Answer\\TabAnsweringMachine"_s, u"cmbAnsweringFormatRec"_s, fileFormat));
    const QString argv = road.folder.path(u"argv"_s);
    QVERIFY(road.set(u"Forward\\App"_s, u"chkApp"_s, u"1"_s));
    QVERIFY(road.set(u"Forward\\App"_s, u"cmbActApp"_s, u"0"_s));
    QVERIFY(
        road.set(u"Forward\\App"_s, u"txtAppTo"_s,
                 u"\""_s + e2e::argDumpProgram() + u"\" \""_s + argv + u"\" <CALLER_NAME> <CALL_TYPE>"_s));
    const QString words = road.folder.path(u"words.wav"_s);
    QVERIFY(writeWords(words, 1000));
    road.start();
    if (QTest::currentTestFailed())
        return;

    // Rings with caller ID: answered after the second ring, before a third.
    road.modem.call(3, 1500, u"5551234"_s, u"ANN"_s);
    const QStringList callerId = road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline);
    QCOMPARE(callerId.mid(0, 4), (QStringList{u"Tapi_CID"_s, u"0"_s, u"ANN"_s, u"5551234"_s}));
    QVERIFY2(!road.reports.waitFor(u"Tapi_Ring"_s, {u"0"_s, u"2"_s}, Deadline).isEmpty(),
             qPrintable(road.story()));
    QVERIFY(!road.modem.waitFor(u"STATE OFFHOOK"_s, Deadline).isEmpty());
    QVERIFY(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty());
    QVERIFY2(!road.reports.texts().join(u'|').contains(u"Tapi_Ring\r\n0\r\n3"_s), qPrintable(road.story()));

    // The greeting, then the beep, reached the line whole.
    const std::vector<int16_t> greeting = samplesOf(road.folder.path(u"Greets/Greeting.wav"_s));
    const std::vector<int16_t> beep = samplesOf(road.folder.path(u"Beep.wav"_s));
    qsizetype greetingAt = -1;
    qsizetype beepAt = -1;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const std::vector<int16_t> out = road.modem.lineOut();
                     greetingAt = e2e::findSamples(out, greeting, tolerance(format));
                     beepAt = e2e::findSamples(out, beep, tolerance(format));
                     return greetingAt >= 0 && beepAt >= 0;
                 },
                 Deadline),
             qPrintable(u"greeting at %1, beep at %2 of %3 samples"_s.arg(greetingAt)
                            .arg(beepAt)
                            .arg(road.modem.lineOut().size())));
    QVERIFY(beepAt > greetingAt);

    // The caller speaks once the modem listens, then hangs up: busy tone.
    if (duplex != u"on")
        QVERIFY(!road.modem.waitFor(u"STREAM VRX"_s, Deadline).isEmpty());
    road.modem.say(words);
    QVERIFY(!road.modem.waitFor(u"SAID"_s, Deadline).isEmpty());
    road.modem.hangup();
    QVERIFY(!road.reports.waitFor(u"Tapi_Disconnected"_s, Deadline).isEmpty());
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}));
    QVERIFY(!road.modem.waitFor(u"STATE ONHOOK"_s, Deadline).isEmpty());

    // Stored as on the simulated line: the record, its index line, the recording of what was said.
    const StoredCall stored = storedCall(road.folder);
    QCOMPARE(stored.records, 1);
    QCOMPARE(stored.record.CallType, u"2"_s);
    QCOMPARE(stored.record.CallerName, u"ANN"_s);
    QCOMPARE(stored.record.CallerNumber, u"5551234"_s);
    QCOMPARE(e2e::recentCallLines().size(), 1);
    QVERIFY(!stored.recording.isEmpty());
    const e2e::WaveData recording = e2e::readWave(stored.recording);
    QCOMPARE(recording.format & SF_FORMAT_SUBMASK, fileFormat == u"1" ? SF_FORMAT_ULAW : SF_FORMAT_PCM_16);
    QVERIFY2(e2e::findSamples(recording.samples, samplesOf(words), tolerance(format)) >= 0,
             "what the caller said is not in the recording");
    const QString journal = road.folder.journalText();
    QVERIFY(journal.contains(u"Tapi_Disconnected(0)"_s));
    QVERIFY(journal.contains(u"busy tone: the caller hung up"_s));
    QVERIFY(e2e::waitForArgDump(argv, Deadline));
    QCOMPARE(e2e::readArgDump(argv).arguments, (QStringList{u"ANN"_s, u"Voice Message"_s}));
}

void tst_ModemCallsE2E::remoteAccessByDigits() {
    RemoteLine line; // its settings and stored calls; the line is the modem's here
    line.prepare({{u"Carol"_s, u"2"_s, 1}, {u"Bob"_s, u"2"_s, 1}});
    if (QTest::currentTestFailed())
        return;
    // Carol's message is a tone of its own, to be told apart from the greeting's on the line.
    QVERIFY(e2e::writeTone(line.messagePath(1), 1.0, 0.4, 1300));
    e2e::VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"duplex"_s, u"off"_s);
    QVERIFY(line.set(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, modem.deviceName()));
    QVERIFY(line.dunlivo.start({u"VELLUMOR_SIMLINES="_s, u"VELLUMOR_MODEMS="_s + modem.port()}));
    const auto open = [&] {
        line.desktop.send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString());
        return !line.reports.waitFor(u"LineStatus"_s, {u"0"_s, u"0"_s}, 1000).isEmpty();
    };
    QVERIFY(QTest::qWaitFor(open, Deadline));

    // The code keyed as touch tones while the greeting plays: the voice menu opens.
    modem.call(1, 5000, u"5550000"_s, u"OWNER"_s);
    QVERIFY(!line.reports.waitFor(u"PlayGreet"_s, Deadline).isEmpty());
    QVERIFY(!modem.waitFor(u"STREAM VTX"_s, Deadline).isEmpty());
    modem.digits(u"12#"_s, 200);
    for (const QString& digit : {u"1"_s, u"2"_s, u"#"_s})
        QVERIFY2(!line.reports.waitFor(u"Tapi_MonitorDigit"_s, {u"0"_s, digit}, Deadline).isEmpty(),
                 qPrintable(line.reports.texts().join(u" | "_s)));

    // The menu speaks the newest call and plays its message: the message's samples reach the line.
    const std::vector<int16_t> message = samplesOf(line.messagePath(1));
    QVERIFY2(QTest::qWaitFor([&] { return e2e::findSamples(modem.lineOut(), message, 0) >= 0; }, 40000),
             qPrintable(line.reports.texts().join(u" | "_s)));
    QCOMPARE(line.readMark(1), u"1"_s);

    // To the first call and delete it: only its index line goes. Then the menu's hang-up digit.
    const auto menuKey = [&](const QString& digit) {
        modem.digits(digit);
        QVERIFY2(!line.reports.waitFor(u"Tapi_MonitorDigit"_s, {u"0"_s, digit}, Deadline).isEmpty(),
                 qPrintable(line.reports.texts().join(u" | "_s)));
        QVERIFY(
            !line.reports
                 .waitFor(u"Tapi_MonitorDigit"_s, {u"0"_s, ChannelProtocol::DoRefresh.toString()}, Deadline)
                 .isEmpty());
    };
    const QStringList index = line.indexLines();
    QCOMPARE(index.size(), 2);
    menuKey(u"1"_s);
    menuKey(u"7"_s);
    QTRY_COMPARE_WITH_TIMEOUT(line.indexLines(), index.mid(1), Deadline);
    QCOMPARE(line.recordCount(), 2);
    menuKey(u"9"_s);
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s, Deadline).isEmpty());
}

void tst_ModemCallsE2E::dialledCall() {
    ModemRoad road;
    road.start();
    if (QTest::currentTestFailed())
        return;
    // The dialer's command: the modem dials, the called party answers, the desktop program hears of it.
    QVERIFY(road.command(u"CallOut\r\n555-0100"_s));
    QCOMPARE(road.modem.waitFor(u"DIALED"_s, Deadline), u"DIALED 5550100"_s);
    QVERIFY(!road.reports.waitFor(u"Tapi_Dialing"_s, Deadline).isEmpty());
    QVERIFY2(!road.reports.waitFor(u"Tapi_Connected"_s, Deadline).isEmpty(), qPrintable(road.story()));
    QVERIFY(road.command(u"DropCall"_s));
    QVERIFY(!road.modem.waitFor(u"STATE ONHOOK"_s, Deadline).isEmpty());
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"1"_s}));
    const StoredCall stored = storedCall(road.folder);
    QCOMPARE(stored.record.CallType, u"1"_s);
    QCOMPARE(stored.record.CallerNumber, u"555-0100"_s);
}

void tst_ModemCallsE2E::recordedConversation_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fileFormat"); // cmbRecordFormatRec
    QTest::newRow("16-bit linear modem, PCM file") << u"linear16"_s << u"0"_s;
    QTest::newRow("mu-law modem, mu-law file") << u"ulaw"_s << u"1"_s;
}

void tst_ModemCallsE2E::recordedConversation() {
    QFETCH(QString, format);
    QFETCH(QString, fileFormat);
    ModemRoad road;
    QVERIFY(road.modem.start());
    road.modem.set(u"formats"_s, format);
    // Every call's conversation is recorded: the line is taken 7.1 s after the last ring, once somebody
    // picked up a telephone.
    QVERIFY(road.set(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(road.set(u"Answer\\TabCallsRecord"_s, u"cmbRecWhen"_s, u"0"_s));
    QVERIFY(road.set(u"Answer\\TabCallsRecord"_s, u"cmbRecordFormatRec"_s, fileFormat));
    const QString words = road.folder.path(u"words.wav"_s);
    QVERIFY(writeWords(words, 700));
    road.start();
    if (QTest::currentTestFailed())
        return;

    road.modem.call(2, 1000, u"5552222"_s, u"DAN"_s);
    QVERIFY(!road.reports.waitFor(u"Tapi_Ring"_s, {u"0"_s, u"2"_s}, Deadline).isEmpty());
    QVERIFY2(!road.reports.waitFor(u"RecCall"_s, Deadline).isEmpty(), qPrintable(road.story()));
    QVERIFY(!road.modem.waitFor(u"STATE OFFHOOK"_s, Deadline).isEmpty());
    QVERIFY(!road.modem.waitFor(u"STREAM VTR"_s, Deadline).isEmpty());
    road.modem.say(words);
    QVERIFY(!road.modem.waitFor(u"SAID"_s, Deadline).isEmpty());
    road.modem.event('l'); // the conversation ends: loop current break
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"3"_s}));

    const StoredCall stored = storedCall(road.folder);
    QCOMPARE(stored.record.CallType, u"3"_s);
    QCOMPARE(stored.record.CallerName, u"DAN"_s);
    const e2e::WaveData recording = e2e::readWave(stored.recording);
    QCOMPARE(recording.format & SF_FORMAT_SUBMASK, fileFormat == u"1" ? SF_FORMAT_ULAW : SF_FORMAT_PCM_16);
    QVERIFY2(e2e::findSamples(recording.samples, samplesOf(words), tolerance(format)) >= 0,
             "the conversation is not in the recording");
    QVERIFY(road.folder.journalText().contains(u"loop current break: the caller hung up"_s));
}

void tst_ModemCallsE2E::callerIdByThePort() {
    // Caller identification by the AT-command scenario on the modem's own port: the line device tells
    // its COM number, the serial path holds the port between calls and hands each call to the line.
    ModemRoad road;
    QVERIFY(road.answeringMachine(4));
    QVERIFY(road.set(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s, u"0"_s));
    QFile scenario(road.folder.path(u"AT_Commands_Scenario.txt"_s));
    QVERIFY(scenario.open(QIODevice::WriteOnly) && scenario.write("ATZ\r\nAT+VCID=1\r\n") > 0);
    scenario.close();
    road.start();
    if (QTest::currentTestFailed())
        return;
    const auto portOpened = [&] {
        return road.folder.journalText().count(u"Success open comm port%1"_s.arg(ComPort));
    };
    QTRY_COMPARE_WITH_TIMEOUT(portOpened(), 1, Deadline);

    // Two rings on the port, two on the line: the fourth answers.
    road.modem.call(6, 1500, u"5551234"_s, u"ANN"_s);
    QCOMPARE(road.callerIds.waitForFields(u"Comm_CID"_s, Deadline).mid(0, 4),
             (QStringList{u"Comm_CID"_s, u"0"_s, u"ANN"_s, u"5551234"_s}));
    QVERIFY2(!road.reports.waitFor(u"Tapi_Ring"_s, {u"0"_s, u"4"_s}, Deadline).isEmpty(),
             qPrintable(road.story()));
    QVERIFY(!road.modem.waitFor(u"STATE OFFHOOK"_s, Deadline).isEmpty());
    QVERIFY(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty());
    // Handed over, the line is readied as the modem was found when the line service started: no probe
    // again. Between the last two set-ups' on-hook steps: the first line's closing ATZ, the scenario's,
    // the hand-over's own.
    const QStringList commands = road.modem.commands();
    const qsizetype answer = commands.lastIndexOf(u"AT+VLS=1"_s);
    const qsizetype handedOver = commands.lastIndexOf(u"AT+VLS=0"_s, answer);
    const qsizetype before = commands.lastIndexOf(u"AT+VLS=0"_s, handedOver - 1);
    QVERIFY(before >= 0 && handedOver > before && answer > handedOver);
    const QStringList between = commands.mid(before + 1, handedOver - before);
    QVERIFY2(!between.contains(u"AT+FCLASS=?"_s), qPrintable(between.join(u' ')));
    QCOMPARE(between.count(u"ATZ"_s), 3);
    road.modem.hangup();
    QVERIFY(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    // Back on the port for the next call.
    QTRY_COMPARE_WITH_TIMEOUT(portOpened(), 2, Deadline);
    QVERIFY(road.folder.journalText().contains(u"Comm_CallerID:(Index:0):ANN:5551234"_s));
}

void tst_ModemCallsE2E::probingAtStart() {
    // Four ports without a voice modem beside the real one, and the simulated device as well: the
    // modem is chosen in the settings.
    e2e::VoiceModem mute(u"ttyMUTE"_s);
    e2e::VoiceModem data(u"ttyDATA"_s);
    e2e::VoiceModem held(u"ttyHELD"_s);
    e2e::VoiceModem junk(u"ttyJUNK"_s);
    for (e2e::VoiceModem* modem : {&mute, &data, &held, &junk})
        QVERIFY(modem->start());
    mute.mute(true);
    data.set(u"classes"_s, u"0,1,2"_s);
    junk.garbage(true);
    QSerialPort holder;
    holder.setPortName(held.port());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    for (e2e::VoiceModem* modem : {&mute, &data, &junk})
        QVERIFY(modem->sync());

    ModemRoad road;
    QVERIFY(road.modem.start());
    QVERIFY(road.set(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, road.modem.deviceName()));
    const QStringList ports{mute.port(), data.port(), held.port(), junk.port(), road.modem.port()};
    QVERIFY(road.dunlivo.start({u"VELLUMOR_MODEMS="_s + ports.join(u';')}));

    // The line service does not wait for the search: the simulated device is there at once, the
    // chosen modem is not yet, so the line waits for it (closed) and keeps the setting; once the
    // search ends it opens on the modem (line 1, after the simulated device).
    QVERIFY2(road.lineStatusIs(u"0"_s, u"1"_s), qPrintable(road.story() + road.folder.journalText()));
    const QString journal = road.folder.journalText();
    QCOMPARE(road.folder.settingValue(u"Properties\\TabDevices"_s, u"cmbModemDev"_s),
             road.modem.deviceName());
    QVERIFY2(journal.contains(u"Waiting for the line device "_s + road.modem.deviceName()),
             qPrintable(journal));
    QVERIFY(journal.indexOf(u"Waiting for the line device"_s) < journal.indexOf(u"Modem ttyMUTE->skipped"_s));
    QVERIFY(journal.contains(u"OpenLine:Tapi1.LineOpen(1)->The operation completed successfully.(0)"_s));
    QVERIFY(road.reports.texts().first().startsWith(u"LineStatus\r\n0\r\n1"_s));

    // Each port without a voice modem was skipped within a second, with its reason.
    const QList<std::pair<QString, QString>> skipped{{u"ttyMUTE"_s, u"no answer to AT within 900 ms"_s},
                                                     {u"ttyDATA"_s, u"not a voice modem"_s},
                                                     {u"ttyHELD"_s, u"held by another program"_s},
                                                     {u"ttyJUNK"_s, u"answers garbage"_s}};
    for (const auto& [port, reason] : skipped) {
        const QRegularExpressionMatch line =
            QRegularExpression(u"Modem "_s + port + u"->skipped after (\\d+) ms: ([^\\r]*)"_s).match(journal);
        QVERIFY2(line.hasMatch(), qPrintable(port + u"\n"_s + journal));
        QVERIFY2(line.captured(1).toInt() <= 1000, qPrintable(line.captured(0)));
        QVERIFY2(line.captured(2).contains(reason), qPrintable(line.captured(0)));
    }
    QVERIFY(journal.contains(u"Modem ttyVM0->found "_s + road.modem.deviceName()));
}

QTEST_GUILESS_MAIN(tst_ModemCallsE2E)
#include "tst_ModemCallsE2E.moc"
