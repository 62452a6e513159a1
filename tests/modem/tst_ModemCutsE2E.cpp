// The voice modem unplugged in the middle of a message, end to end through the real line service:
// the call is stored with what was recorded, the line shows off and comes back with the modem.
#include <QDir>
#include <QFile>
#include <QTest>

#include "CallRecord.h"
#include "FolderKey.h"
#include "ModemRoad.h"
#include "StoredCalls.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace modemtest;

namespace {

// Every recording of the day folder, with what its header claims against what the file holds; an
// empty text when each is whole.
QString halfWritten(const QString& dayFolder) {
    QStringList wrong;
    const QStringList waves = QDir(dayFolder).entryList({u"*.wav"_s}, QDir::Files);
    for (const QString& name : waves) {
        const std::optional<e2e::WaveHeaderClaim> claim = e2e::waveHeaderClaim(dayFolder + u'/' + name);
        if (!claim || claim->dataBytes != claim->bytesOnDisk || claim->riffBytes != claim->fileBytes - 8)
            wrong << name + (claim ? u" data %1 on disk %2"_s.arg(claim->dataBytes).arg(claim->bytesOnDisk)
                                   : u" unreadable"_s);
    }
    return wrong.join(u"; "_s);
}

} // namespace

class tst_ModemCutsE2E final : public QObject {
    Q_OBJECT

private slots:
    void unplugMidMessage();
    void hundredCuts();
};

void tst_ModemCutsE2E::unplugMidMessage() {
    ModemRoad road;
    QVERIFY(road.answeringMachine(2));
    const QString words = road.folder.path(u"words.wav"_s);
    QVERIFY(e2e::writeTone(words, 6.0, 0.4, 1000));
    road.start();
    if (QTest::currentTestFailed())
        return;

    road.modem.call(2, 1000, u"5551234"_s, u"ANN"_s);
    QCOMPARE(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline).mid(0, 4),
             (QStringList{u"Tapi_CID"_s, u"0"_s, u"ANN"_s, u"5551234"_s}));
    QVERIFY2(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty(), qPrintable(road.story()));
    road.modem.say(words);
    QVERIFY(!road.modem.waitFor(u"SAYING"_s, Deadline).isEmpty());
    QTest::qWait(2600);
    road.modem.unplug();

    // The call ends with what was said so far, and the line is off.
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"2"_s}));
    QVERIFY(road.lineStatusIs(u"1"_s));
    const QDate day = road.folder.callDays().last();
    const QList<common::CallRecord> records = e2e::readRecords(common::dayFolderKey(day)).records;
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallType, u"2"_s);
    QCOMPARE(records.first().CallerName, u"ANN"_s);
    QCOMPARE(e2e::recentCallLines().size(), 1);
    const QStringList waves = QDir(road.folder.dayFolder(day)).entryList({u"*.wav"_s}, QDir::Files);
    QCOMPARE(waves.size(), 1);
    const e2e::WaveData recording = e2e::readWave(road.folder.dayFolder(day) + u'/' + waves.first());
    const std::vector<int16_t> said = e2e::readWave(words).samples;
    // About two seconds of the six: the start is there, the end never came.
    QVERIFY2(
        e2e::findSamples(recording.samples, std::vector<int16_t>(said.begin(), said.begin() + 12000), 0) >= 0,
        "the start of the message is not in the recording");
    QVERIFY(e2e::findSamples(recording.samples, said, 0) < 0);
    QCOMPARE(halfWritten(road.folder.dayFolder(day)), QString());
    const QString journal = road.folder.journalText();
    QVERIFY(journal.contains(u"lost the line: the port failed"_s));
    QVERIFY(journal.contains(u"LineLost->The line device went away: "_s + road.modem.deviceName()));

    // The modem is back: so is the line, and it takes calls.
    road.modem.plug();
    QVERIFY2(road.lineStatusIs(u"0"_s), qPrintable(road.story()));
    road.modem.call(2, 1000, u"5559999"_s, u"BOB"_s);
    QCOMPARE(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline).mid(0, 4),
             (QStringList{u"Tapi_CID"_s, u"0"_s, u"BOB"_s, u"5559999"_s}));
}

void tst_ModemCutsE2E::hundredCuts() {
    constexpr int Cuts = 100;
    ModemRoad road;
    // A short greeting, no beep: recording starts soon after the answer, at the second ring (the
    // caller ID comes between the rings).
    QVERIFY(road.answeringMachine(2));
    QVERIFY(e2e::writeTone(road.folder.path(u"Greets/Greeting.wav"_s), 0.2, 0.3, 600));
    QVERIFY(QFile::remove(road.folder.path(u"Beep.wav"_s)));
    QVERIFY(road.set(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"500"_s));
    QVERIFY(road.set(u"Properties\\TabGeneral"_s, u"chkListMessagesOnly"_s, u"0"_s));
    const QString words = road.folder.path(u"words.wav"_s);
    QVERIFY(e2e::writeTone(words, 3.0, 0.4, 1000));
    road.start();
    if (QTest::currentTestFailed())
        return;

    // The line is ready for a call once the modem has been put on hook, the last step of opening it.
    QVERIFY(!road.modem.waitFor(u"AT AT+VLS=0"_s, Deadline).isEmpty());
    for (int cut = 0; cut < Cuts; ++cut) {
        const QString number = u"555%1"_s.arg(cut, 4, 10, QLatin1Char('0'));
        road.modem.call(2, 300, number, u"CUT"_s);
        QVERIFY2(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty(),
                 qPrintable(u"cut %1: "_s.arg(cut) + road.story()));
        road.modem.say(words);
        // Cut at another moment of the message each time: from the first block to well into it.
        QTest::qWait((cut * 37) % 600);
        road.modem.unplug();
        // The call ends, and the line is closed with it.
        QVERIFY2(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(),
                 qPrintable(u"cut %1: "_s.arg(cut) + road.story()));
        road.modem.plug();
        QVERIFY2(!road.modem.waitFor(u"AT AT+VLS=0"_s, Deadline).isEmpty(),
                 qPrintable(u"cut %1: "_s.arg(cut) + road.story()));
    }

    // Every call is stored, listed, and each recording is a whole file (in the day folders of the
    // calls: a run that passes midnight stores its calls in two).
    QList<common::CallRecord> records;
    int recordings = 0;
    for (const QDate& day : road.folder.callDays()) {
        records += e2e::readRecords(common::dayFolderKey(day)).records;
        const QDir folder(road.folder.dayFolder(day));
        recordings += int(folder.entryList({u"*.wav"_s}, QDir::Files).size());
        QCOMPARE(halfWritten(folder.path()), QString());
        QVERIFY(folder.entryList({u"*.tmp"_s, u".*"_s}, QDir::Files | QDir::Hidden).isEmpty());
    }
    QCOMPARE(records.size(), Cuts);
    for (int cut = 0; cut < Cuts; ++cut)
        QCOMPARE(records.at(cut).CallerNumber, u"555%1"_s.arg(cut, 4, 10, QLatin1Char('0')));
    QCOMPARE(e2e::recentCallLines().size(), Cuts);
    QCOMPARE(recordings, Cuts);
}

QTEST_GUILESS_MAIN(tst_ModemCutsE2E)
#include "tst_ModemCutsE2E.moc"
