// What real voice modems do, end to end through the real line service: a modem that stalls in the
// middle of a message, and one back in data mode between calls.
#include <QDir>
#include <QTest>

#include "CallRecord.h"
#include "FolderKey.h"
#include "ModemRoad.h"
#include "StoredCalls.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace modemtest;

namespace {

// Every call record of the day folders.
QList<common::CallRecord> storedRecords(const e2e::ProgramFolder& folder) {
    QList<common::CallRecord> records;
    for (const QDate& day : folder.callDays())
        records += e2e::readRecords(common::dayFolderKey(day)).records;
    return records;
}

// The one recording of the last day folder's calls, or empty.
std::vector<int16_t> onlyRecording(const e2e::ProgramFolder& folder) {
    if (folder.callDays().isEmpty())
        return {};
    const QString day = folder.dayFolder(folder.callDays().last());
    const QStringList waves = QDir(day).entryList({u"*.wav"_s}, QDir::Files);
    return waves.size() == 1 ? e2e::readWave(day + u'/' + waves.first()).samples : std::vector<int16_t>{};
}

// What the caller says: two seconds of a tone, then silence that covers the way to the recording, so
// that a hang-up right after the last sample entered the line loses none of the tone.
bool writeWords(const QString& path) {
    std::vector<int16_t> words = e2e::toneSamples(16000, 1, 12000);
    words.resize(words.size() + 6000, 0);
    return e2e::writeWave(path, words);
}

} // namespace

class tst_ModemFaultsE2E final : public QObject {
    Q_OBJECT

private slots:
    void stalledModem();
    void dataModeBetweenCalls();
};

void tst_ModemFaultsE2E::stalledModem() {
    ModemRoad road;
    QVERIFY(road.answeringMachine(2));
    // Neither silence nor length ends the message: only what the modem does.
    QVERIFY(road.set(u"Answer\\TabDisconnectMode"_s, u"chkDropIfSilnce"_s, u"0"_s));
    QVERIFY(road.set(u"Answer\\TabAnsweringMachine"_s, u"chkMaxRec"_s, u"0"_s));
    const QString words = road.folder.path(u"words.wav"_s);
    QVERIFY(writeWords(words));
    road.start();
    if (QTest::currentTestFailed())
        return;

    road.modem.call(2, 1000, u"5551234"_s, u"ANN"_s);
    QCOMPARE(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline).mid(0, 4),
             (QStringList{u"Tapi_CID"_s, u"0"_s, u"ANN"_s, u"5551234"_s}));
    QVERIFY2(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty(), qPrintable(road.story()));
    // The caller speaks by the clock, whatever the modem does.
    road.modem.speak(words);
    QVERIFY(!road.modem.waitFor(u"SAID"_s, Deadline).isEmpty());
    // The firmware hangs, the port stays open: no audio, no answer, not even to the reset.
    road.modem.mute(true);
    QVERIFY2(!road.modem.waitFor(u"AT ATZ"_s, Deadline).isEmpty(), qPrintable(road.story()));
    road.modem.mute(false);

    // The call ends with what was said, and is stored.
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}));
    const QList<common::CallRecord> records = storedRecords(road.folder);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallType, u"2"_s);
    QCOMPARE(records.first().CallerName, u"ANN"_s);
    QVERIFY2(e2e::findSamples(onlyRecording(road.folder), e2e::readWave(words).samples, 0) >= 0,
             "what the caller said is not in the recording");
    const QString journal = road.folder.journalText();
    QVERIFY2(
        journal.contains(u"while the line listened: it has stalled; the call ends with what was recorded"_s),
        qPrintable(journal));
    QVERIFY(journal.contains(u"it has stalled: resetting it (ATZ)"_s));

    // Reset, it did not answer: the line goes, and comes back once the modem answers again (the line
    // is ready once the modem has been put on hook, the last step of opening it).
    QVERIFY2(road.lineStatusIs(u"1"_s), qPrintable(road.story()));
    QVERIFY2(!road.modem.waitFor(u"AT AT+VLS=0"_s, Deadline).isEmpty(), qPrintable(road.story()));
    road.modem.call(2, 1000, u"5559999"_s, u"BOB"_s);
    QVERIFY2(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline).mid(0, 4) ==
                 (QStringList{u"Tapi_CID"_s, u"0"_s, u"BOB"_s, u"5559999"_s}),
             qPrintable(road.story()));
}

void tst_ModemFaultsE2E::dataModeBetweenCalls() {
    ModemRoad road;
    QVERIFY(road.answeringMachine(2));
    QVERIFY(road.set(u"Properties\\TabGeneral"_s, u"chkListMessagesOnly"_s, u"0"_s));
    const QString words = road.folder.path(u"words.wav"_s);
    QVERIFY(writeWords(words));
    road.start();
    if (QTest::currentTestFailed())
        return;

    // Switched off and on since the line opened: data mode, caller ID off. Six rings.
    road.modem.dataMode();
    road.modem.call(6, 1000, u"5551234"_s, u"ANN"_s);
    QVERIFY2(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty(), qPrintable(road.story()));
    road.modem.say(words);
    QVERIFY(!road.modem.waitFor(u"SAID"_s, Deadline).isEmpty());
    road.modem.hangup();
    QVERIFY2(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline) ==
                 (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}),
             qPrintable(road.story()));

    // One call, one record, with its message; the next call brings its caller ID again.
    const QList<common::CallRecord> records = storedRecords(road.folder);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallType, u"2"_s);
    QVERIFY2(e2e::findSamples(onlyRecording(road.folder), e2e::readWave(words).samples, 0) >= 0,
             "what the caller said is not in the recording");
    QVERIFY(road.folder.journalText().contains(u"its voice set-up is sent again"_s));
    road.modem.call(2, 1000, u"5559999"_s, u"BOB"_s);
    QCOMPARE(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline).mid(0, 4),
             (QStringList{u"Tapi_CID"_s, u"0"_s, u"BOB"_s, u"5559999"_s}));
}

QTEST_GUILESS_MAIN(tst_ModemFaultsE2E)
#include "tst_ModemFaultsE2E.moc"
