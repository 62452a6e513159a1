#include <QTemporaryDir>
#include <QTest>

#include "ModemLineFixture.h"
#include "WaveFixtures.h"

using namespace modemline;

// What real voice modems do that the line gets over, on the emulated modem: a modem mute or slow for a
// moment, an answer that comes after the line gave up on it, a ring while the line is being opened, a
// modem back in data mode, full duplex offered but refused.
class tst_modemFaults final : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void muteModem_data();
    void muteModem();
    void lateAnswer();
    void commandNeverCarriedOut();
    void ringWhileOpening_data();
    void ringWhileOpening();
    void dataModeBetweenCalls_data();
    void dataModeBetweenCalls();
    void fullDuplexRefused();
};

void tst_modemFaults::cleanup() {
    qunsetenv("VELLUMOR_MODEMS");
    qunsetenv("VELLUMOR_SIMLINES");
}

void tst_modemFaults::muteModem_data() {
    QTest::addColumn<bool>("forGood");
    QTest::newRow("for a moment: the call goes on") << false;
    QTest::newRow("for good: reset, the call ends") << true;
}

void tst_modemFaults::muteModem() {
    QFETCH(bool, forGood);
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
    QVERIFY(line.log->waitFor(u"Ring 1"_s));
    modem.mute(true);
    QVERIFY(modem.sync());
    QCOMPARE(line.tapi->LineAnswer(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"AT AT+VLS=1"_s).isEmpty());
    if (!forGood) {
        // The answer went unanswered; the modem answers again: it is asked again, and the call goes on.
        modem.mute(false);
        QVERIFY(line.journal.has(u"the modem did not answer AT+VLS=1 within 1500 ms"_s));
        QVERIFY2(!modem.waitFor(u"STREAM VTR"_s).isEmpty(), qPrintable(line.journal.text()));
        QVERIFY(line.journal.text().contains(u"the call goes on"_s));
        QCOMPARE(modem.count(u"AT AT+VLS=1"_s), 2);
        QVERIFY(!line.journal.text().contains(u"resetting"_s));
        QVERIFY(!line.log->events.contains(u"Disconnected"_s));
        QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
        QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
        return;
    }
    // It answers nothing, not even AT: it is reset, which ends the call; it does not answer that
    // either, and the line goes until the modem answers again.
    QVERIFY(line.journal.has(u"the modem answers nothing: the modem did not answer AT within 1500 ms"_s));
    QVERIFY(line.journal.has(u"resetting it (ATZ)"_s));
    QVERIFY(line.log->waitFor(u"Disconnected"_s));
    QVERIFY2(line.log->waitFor(u"LineLost"_s), qPrintable(line.journal.text()));
    QCOMPARE(line.tapi->LineClose(), int(Tapi::Success));
    line.log->events.clear();
    modem.mute(false);
    QVERIFY(line.log->waitFor(u"DevicesChanged"_s));
    QCOMPARE(line.openResult(line.tapi->LineOpen(6, 6)), int(Tapi::Success));
    QVERIFY(line.takesCalls(modem));
}

void tst_modemFaults::lateAnswer() {
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"vcon"_s, u"on"_s);
    // Its VCON for the answer comes only after the line gave up on it, ahead of the next command's answer.
    modem.set(u"late"_s, u"AT+VLS=1"_s);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
    QVERIFY(line.log->waitFor(u"Ring 1"_s));
    QCOMPARE(line.tapi->LineAnswer(), int(Tapi::Success));
    // Not taken for the next command's answer: the modem is found again, and the call goes on.
    QVERIFY2(!modem.waitFor(u"STREAM VTR"_s).isEmpty(), qPrintable(line.journal.text()));
    QVERIFY(
        line.journal.text().contains(u"set aside 1 late answer(s) of the modem before its answer to AT"_s));
    QVERIFY(!line.journal.text().contains(u"resetting"_s));
    QVERIFY(!line.log->events.contains(u"Disconnected"_s));
    QVERIFY(!line.log->events.contains(u"LineLost"_s));
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
    QVERIFY(line.takesCalls(modem));
}

void tst_modemFaults::commandNeverCarriedOut() {
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"ignore"_s, u"AT+VLS=1"_s);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
    QVERIFY(line.log->waitFor(u"Ring 1"_s));
    QCOMPARE(line.tapi->LineAnswer(), int(Tapi::Success));
    // Asked three times, the modem answering AT between them: the call is lost, the modem not reset
    // while it lasts.
    QVERIFY2(line.log->waitFor(u"Disconnected"_s), qPrintable(line.journal.text()));
    QCOMPARE(modem.count(u"AT AT+VLS=1"_s), 3);
    QVERIFY(line.journal.text().contains(u"the modem still answers AT: it is reset once the call is over"_s));
    QVERIFY(!line.journal.text().contains(u"resetting"_s));
    // Over, it is reset, and takes the next call.
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(line.journal.has(u"the call is over, and the modem did not carry out a command of it: resetting "
                             u"it (ATZ)"_s));
    QVERIFY(line.journal.has(u"the modem answers again"_s));
    modem.set(u"ignore"_s, QString());
    QVERIFY(line.takesCalls(modem));
}

void tst_modemFaults::ringWhileOpening_data() {
    QTest::addColumn<QString>("command"); // the first ring comes with the modem's answer to it
    QTest::newRow("with the last answer of the set-up") << u"AT+VLS=0"_s;
    QTest::newRow("in the middle of the set-up") << u"AT+VSM=133,8000"_s;
}

void tst_modemFaults::ringWhileOpening() {
    QFETCH(QString, command);
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.callAt(command, 2, 300, u"5551234"_s, u"ANN"_s);
    QVERIFY(modem.sync());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    // The ring that came while the line was being readied is the call's first.
    QVERIFY2(line.log->waitFor(u"Ring 2"_s), qPrintable(line.log->text()));
    QCOMPARE(line.log->events.filter(QRegularExpression(u"^(InComeCall|Ring|CallerID)"_s)),
             (QStringList{u"InComeCall"_s, u"Ring 1"_s, u"CallerID ANN|5551234"_s, u"Ring 2"_s}));
}

void tst_modemFaults::dataModeBetweenCalls_data() {
    QTest::addColumn<bool>("voiceAgain"); // the modem takes voice mode again
    QTest::newRow("voice mode taken again") << true;
    QTest::newRow("voice mode refused") << false;
}

void tst_modemFaults::dataModeBetweenCalls() {
    QFETCH(bool, voiceAgain);
    VoiceModem modem;
    QVERIFY(modem.start());
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    // Switched off and on between calls: data mode, caller ID off.
    modem.dataMode();
    if (!voiceAgain)
        modem.set(u"classes"_s, u"0,1,2"_s);
    QVERIFY(modem.sync());
    modem.ring();
    QVERIFY(line.log->waitFor(u"Ring 1"_s));
    QCOMPARE(line.tapi->LineAnswer(), int(Tapi::Success));
    QVERIFY2(line.journal.has(u"AT+VLS=1 answered ERROR, though the modem took voice commands before"_s),
             qPrintable(line.journal.text()));
    if (voiceAgain) {
        // Set up for voice again, it answers the call; the next call brings its caller ID again.
        QVERIFY2(!modem.waitFor(u"STREAM VTR"_s).isEmpty(), qPrintable(line.journal.text()));
        QVERIFY(!line.log->events.contains(u"Disconnected"_s));
        QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
        QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
        QVERIFY(line.takesCalls(modem));
        return;
    }
    // Refused again: the call is lost, once; its further rings are no new call.
    QVERIFY(line.log->waitFor(u"Disconnected"_s));
    QVERIFY(line.journal.has(u"AT+VLS=1 answered ERROR: the call is lost"_s));
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"AT ATH"_s).isEmpty());
    modem.ring();
    QVERIFY2(line.journal.has(u"the modem rings on for the call that ended: not a new call"_s),
             qPrintable(line.journal.text()));
    QCoreApplication::processEvents();
    QCOMPARE(line.log->events.count(u"InComeCall"_s), 1);
}

void tst_modemFaults::fullDuplexRefused() {
    VoiceModem modem;
    QVERIFY(modem.start());
    modem.set(u"duplex"_s, u"refused"_s);
    ModemLine line({modem.port()});
    QVERIFY(line.opened());
    const std::shared_ptr<LineAudioPort> port = line.audio();
    QVERIFY(port);
    // Offered by AT+VTR=? and refused by AT+VTR: the call goes on in half duplex.
    QVERIFY2(line.answered(modem, u"STREAM VRX"_s), qPrintable(line.journal.text()));
    QVERIFY(line.journal.has(u"AT+VTR answered ERROR, though the modem offers full duplex"_s));
    const std::vector<int16_t> greeting = e2e::toneSamples(6000, 1, 12000);
    playInto(*port, greeting);
    QVERIFY(!modem.waitFor(u"STREAM VTX"_s).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return e2e::findSamples(modem.lineOut(), greeting, 0) >= 0; }, Deadline));
    QVERIFY(!modem.waitFor(u"STREAM VRX"_s).isEmpty());
    QTemporaryDir dir;
    const QString words = dir.filePath(u"words.wav"_s);
    const std::vector<int16_t> said = e2e::toneSamples(4000, 1, 9000, 8000);
    QVERIFY(e2e::writeWave(words, said));
    const std::vector<int16_t> heard = recordFrom(*port, 1500, [&] { modem.say(words); });
    QVERIFY2(e2e::findSamples(heard, said, 0) >= 0, "the caller's words are not in the recording");
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
    QVERIFY(line.journal.has(u"the modem refuses full duplex: this port runs half duplex from now on"_s));

    // Remembered for the port: the next call is half duplex from the start, and so after the line
    // control starts again and finds the modem anew.
    const qsizetype asked = modem.count(u"AT AT+VTR"_s);
    line.log->events.clear();
    QVERIFY(line.answered(modem, u"STREAM VRX"_s));
    QCOMPARE(line.tapi->LineDrop(), int(Tapi::Success));
    QVERIFY(!modem.waitFor(u"STATE ONHOOK"_s).isEmpty());
    QCOMPARE(line.tapi->LineClose(), int(Tapi::Success));
    line.log.reset();
    line.tapi = std::make_unique<Tapi>(lineDevices());
    line.log = std::make_unique<EventLog>(*line.tapi);
    QVERIFY(line.opened());
    QVERIFY(line.journal.has(u"half duplex (it refused full duplex on a call)"_s));
    QVERIFY(line.journal.lines().filter(u"ready for calls"_s).last().contains(u"half duplex"_s));
    QVERIFY(line.answered(modem, u"STREAM VRX"_s));
    QCOMPARE(modem.count(u"AT AT+VTR"_s), asked);
}

QTEST_GUILESS_MAIN(tst_modemFaults)
#include "tst_modemFaults.moc"
