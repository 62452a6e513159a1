// A call on the simulated line, end to end through the real line service: rings, caller ID, the
// answer, the greeting and the beep, the recording and what ends it.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "ContactBook.h"
#include "FolderKey.h"
#include "LineRoad.h"
#include "StoredCalls.h"
#include "WaveFileName.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 15000;
// The rings of a call that keeps ringing come this far apart, as on a line.
constexpr int RingIntervalMs = 3000;

const QString AnsweringMachine = u"Answer\\TabAnsweringMachine"_s;
const QString CallsRecord = u"Answer\\TabCallsRecord"_s;
const QString DisconnectMode = u"Answer\\TabDisconnectMode"_s;
const QString IncomingEvents = u"Events\\TabInCommingCall"_s;

// The line service with the desktop program's channel ends tapped and a caller on line 0.
struct Road : LineRoad {
    bool set(const QString& subkey, const QString& name, const QString& value) const {
        return folder.setting(subkey, name, value);
    }

    // A plain answering machine: two rings, greeting "g", record the message, the beep installed.
    bool answeringMachine() const {
        return set(AnsweringMachine, u"chkRunAnsIfNotAnswered"_s, u"1"_s) &&
               set(AnsweringMachine, u"txtNumOfRing"_s, u"2"_s) &&
               set(AnsweringMachine, u"CmbGreetsMessages"_s, u"g"_s) &&
               set(AnsweringMachine, u"cmdRecordMessage"_s, u"1"_s) &&
               writeTone(folder.path(u"Greets/g.wav"_s), 0.3);
    }

    bool addContact(const QString& name, const QString& number, const QString& answerMode) const {
        common::ContactRecord contact;
        contact.ContactName = name;
        contact.PicFile = name + u".jpg"_s;
        contact.CallerNumber = number;
        contact.AnswerMode = answerMode;
        return common::ContactBook::AppendContact(contact) > 0;
    }

    QStringList report(const QString& keyword) { return reports.waitForFields(keyword, Deadline); }
    QString lineEvent(const QString& prefix) { return caller.waitFor(prefix, Deadline); }

    // The path the line service names a file with, as the line reports it.
    QString real(const QString& rel) const { return QDir::cleanPath(folder.path(rel)); }
};

QStringList fields(std::initializer_list<QString> list) {
    return QStringList(list);
}

// The day of the day folder holding a recording the line reported ("RECORD <path>").
QDate dayOfRecording(const ProgramFolder& folder, const QString& recordEvent) {
    const QString dayFolder = QFileInfo(recordEvent.section(u' ', 1)).absolutePath();
    for (const QDate day : folder.callDays()) {
        if (folder.dayFolder(day) == dayFolder)
            return day;
    }
    return {};
}

} // namespace

class tst_road final : public QObject {
    Q_OBJECT

private slots:
    void messageEndsOnSilence();
    void hangUpEndsTheMessage();
    void recordingModeAnswersAfterTheRinging();
    void contactRules_data();
    void contactRules();
    void callerNameWithControlCharacters_data();
    void callerNameWithControlCharacters();
    void incomingCallEvent_data();
    void incomingCallEvent();
};

void tst_road::messageEndsOnSilence() {
    Road road;
    QVERIFY(road.answeringMachine());
    QVERIFY(road.set(DisconnectMode, u"chkDropIfSilnce"_s, u"1"_s));
    QVERIFY(road.set(DisconnectMode, u"txtSilenceSec"_s, u"1"_s));
    QVERIFY(road.set(DisconnectMode, u"cSliderSilence"_s, u"40"_s));
    QVERIFY(road.addContact(u"Ann Contact"_s, u"5551234"_s, u"1"_s));
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QVERIFY(road.caller.send(u"OFFER"_s));
    QCOMPARE(road.report(u"Tapi_Incomming"_s), fields({u"Tapi_Incomming"_s, u"0"_s, u"False"_s}));
    QVERIFY(!road.folder.callDays().isEmpty());

    QVERIFY(road.caller.send(u"RING"_s));
    QCOMPARE(road.report(u"Tapi_Ring"_s), fields({u"Tapi_Ring"_s, u"0"_s, u"1"_s, u"False"_s}));
    QVERIFY(road.caller.send(u"CID 5551234\tAnn"_s));
    QCOMPARE(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline),
             fields({u"Tapi_CID"_s, u"0"_s, u"Ann"_s, u"5551234"_s, u"Ann Contact"_s, u"Ann Contact.jpg"_s,
                     u"False"_s, u"0"_s, u"False"_s}));
    // One ring is not enough: the line took the ring and the caller ID before the marker, unanswered.
    const std::optional<QStringList> beforeSecondRing = road.caller.sync(Deadline);
    QVERIFY(beforeSecondRing);
    QVERIFY2(!beforeSecondRing->contains(u"ANSWERED"_s), qPrintable(road.heard()));

    QVERIFY(road.caller.send(u"RING"_s));
    QCOMPARE(road.report(u"Tapi_Ring"_s), fields({u"Tapi_Ring"_s, u"0"_s, u"2"_s, u"False"_s}));
    QVERIFY2(!road.lineEvent(u"ANSWERED"_s).isEmpty(), qPrintable(road.heard()));
    QVERIFY(!road.report(u"Tapi_Connected"_s).isEmpty());

    QCOMPARE(road.lineEvent(u"PLAY"_s), u"PLAY "_s + road.real(u"Greets/g.wav"_s));
    QCOMPARE(road.report(u"PlayGreet"_s), fields({u"PlayGreet"_s, u"0"_s}));
    QCOMPARE(road.lineEvent(u"PLAY"_s), u"PLAY "_s + road.real(u"Beep.wav"_s));
    const QString record = road.lineEvent(u"RECORD"_s);
    QCOMPARE(road.report(u"RecMessage"_s), fields({u"RecMessage"_s, u"0"_s}));
    // In the folder of the call's day, named after that day.
    const QDate day = dayOfRecording(road.folder, record);
    QVERIFY2(day.isValid(), qPrintable(record));
    const QString prefix =
        u"RECORD "_s + road.folder.dayFolder(day) + u"/Ann_5551234_"_s + day.toString(u"M-d-yyyy"_s) + u'_';
    QVERIFY2(record.startsWith(prefix) && record.endsWith(u".wav"_s), qPrintable(record));

    // The caller speaks a little, then says nothing: a second of silence drops the call.
    const QString speech = road.folder.path(u"speech.wav"_s);
    QVERIFY(writeTone(speech, 1.5));
    QVERIFY(road.caller.send(u"AUDIO "_s + speech));
    QVERIFY2(!road.lineEvent(u"DROPPED"_s).isEmpty(), qPrintable(road.heard()));
    QVERIFY(QFileInfo::exists(record.mid(7)));
    // The line service hung up, not the caller: the end of the call comes on 107 after any
    // "Tapi_Disconnected" would have.
    QVERIFY(!road.reports.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    QVERIFY2(!road.reports.texts().join(u'|').contains(u"Tapi_Disconnected"_s), qPrintable(road.reported()));
}

void tst_road::hangUpEndsTheMessage() {
    Road road;
    QVERIFY(road.answeringMachine());
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QVERIFY(road.caller.send(u"RING"_s));
    QVERIFY(road.caller.send(u"RING"_s));
    QVERIFY2(!road.lineEvent(u"ANSWERED"_s).isEmpty(), qPrintable(road.heard()));
    const QString record = road.lineEvent(u"RECORD"_s);
    QVERIFY2(!record.isEmpty(), qPrintable(road.heard()));
    QVERIFY(!road.report(u"RecMessage"_s).isEmpty());

    QVERIFY(road.caller.send(u"HANGUP"_s));
    QCOMPARE(road.report(u"Tapi_Disconnected"_s), fields({u"Tapi_Disconnected"_s, u"0"_s}));
    // The recorder's end and the drop reach the caller in either order.
    QCOMPARE(road.lineEvent(u"RECORDEND"_s), u"RECORDEND"_s + record.mid(6));
    QTRY_VERIFY_WITH_TIMEOUT(road.caller.events().contains(u"DROPPED"_s), Deadline);
}

void tst_road::recordingModeAnswersAfterTheRinging() {
    Road road;
    QVERIFY(road.set(CallsRecord, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(road.set(CallsRecord, u"cmbRecWhen"_s, u"0"_s));
    QVERIFY(road.set(CallsRecord, u"chkLegalRecMSG"_s, u"1"_s));
    QVERIFY(road.set(CallsRecord, u"cmbLegalRecMSG"_s, u"notice"_s));
    QVERIFY(writeTone(road.folder.path(u"LegalGreets/notice.wav"_s), 0.3));
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QVERIFY(road.caller.send(u"OFFER"_s));
    QCOMPARE(road.report(u"Tapi_Incomming"_s), fields({u"Tapi_Incomming"_s, u"0"_s, u"True"_s}));
    QVERIFY(road.caller.send(u"RING"_s));
    QCOMPARE(road.report(u"Tapi_Ring"_s), fields({u"Tapi_Ring"_s, u"0"_s, u"1"_s, u"True"_s}));
    QTest::qWait(RingIntervalMs);
    QVERIFY(road.caller.send(u"RING"_s));
    QElapsedTimer sinceLastRing;
    sinceLastRing.start();
    QCOMPARE(road.report(u"Tapi_Ring"_s), fields({u"Tapi_Ring"_s, u"0"_s, u"2"_s, u"True"_s}));
    // Nobody answers while it rings: not between the rings, nor at the second.
    const std::optional<QStringList> whileRinging = road.caller.sync(Deadline);
    QVERIFY(whileRinging);
    QVERIFY2(!whileRinging->contains(u"ANSWERED"_s), qPrintable(road.heard()));
    QVERIFY2(!road.lineEvent(u"ANSWERED"_s).isEmpty(), qPrintable(road.heard()));
    QVERIFY2(sinceLastRing.elapsed() >= 7000, qPrintable(QString::number(sinceLastRing.elapsed())));

    QCOMPARE(road.lineEvent(u"PLAY"_s), u"PLAY "_s + road.real(u"LegalGreets/notice.wav"_s));
    QCOMPARE(road.report(u"PlayLegalGreet"_s), fields({u"PlayLegalGreet"_s, u"0"_s}));
    QVERIFY2(!road.lineEvent(u"RECORD"_s).isEmpty(), qPrintable(road.heard()));
    QCOMPARE(road.report(u"RecCall"_s), fields({u"RecCall"_s, u"0"_s}));
    QVERIFY(road.caller.send(u"HANGUP"_s));
    QVERIFY2(!road.lineEvent(u"DROPPED"_s).isEmpty(), qPrintable(road.heard()));
}

void tst_road::contactRules_data() {
    QTest::addColumn<QString>("answerMode");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("callerIdReported");

    QTest::newRow("drop the call") << u"2"_s << true << false;
    QTest::newRow("leave the call alone") << u"3"_s << false << true;
}

void tst_road::contactRules() {
    QFETCH(QString, answerMode);
    QFETCH(bool, answered);
    QFETCH(bool, callerIdReported);

    Road road;
    QVERIFY(road.answeringMachine());
    QVERIFY(road.addContact(u"Bob"_s, u"5550000"_s, answerMode));
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QVERIFY(road.caller.send(u"OFFER"_s));
    QVERIFY(!road.report(u"Tapi_Incomming"_s).isEmpty());
    QVERIFY(road.caller.send(u"CID 5550000\tBob"_s));
    for (int ring = 1; ring <= 3; ++ring)
        QVERIFY(road.caller.send(u"RING"_s));

    if (answered) {
        QVERIFY2(!road.lineEvent(u"ANSWERED"_s).isEmpty(), qPrintable(road.heard()));
        QVERIFY2(!road.lineEvent(u"DROPPED"_s).isEmpty(), qPrintable(road.heard()));
        QVERIFY2(!road.caller.events().join(u'|').contains(u"PLAY"_s), qPrintable(road.heard()));
    } else {
        QCOMPARE(road.report(u"Tapi_Ring"_s).value(2), u"1"_s);
        QCOMPARE(road.report(u"Tapi_Ring"_s).value(2), u"2"_s);
        QCOMPARE(road.report(u"Tapi_Ring"_s).value(2), u"3"_s);
        QVERIFY(road.caller.send(u"HANGUP"_s));
        QVERIFY2(!road.lineEvent(u"IDLE"_s).isEmpty(), qPrintable(road.heard()));
        // Whatever the line did for the call came before its end.
        QVERIFY2(!road.caller.events().contains(u"ANSWERED"_s), qPrintable(road.heard()));
    }
    QVERIFY(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());

    // A marker on 109: a caller who is no contact is reported. Reports keep their order, so Bob's
    // would have come first.
    QVERIFY(road.caller.send(u"OFFER"_s));
    QVERIFY(road.caller.send(u"CID 5559999\tZed"_s));
    QVERIFY(!road.callerIds.waitFor(u"Tapi_CID"_s, {u"0"_s, u"Zed"_s}, Deadline).isEmpty());
    const QStringList reported = road.callerIds.texts();
    QCOMPARE(reported.size(), callerIdReported ? 2 : 1);
    QCOMPARE(ChannelProtocol::split(reported.first()).value(2), callerIdReported ? u"Bob"_s : u"Zed"_s);
}

void tst_road::callerNameWithControlCharacters_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("received");
    QTest::newRow("C0") << u"A/B:C\\r\\n\\x14D"_s << u"A/B:C   D"_s;
    // U+0085 (next line) and U+009B (control sequence introducer) in UTF-8.
    QTest::newRow("C1") << u"A/B:C\\xC2\\x85\\xC2\\x9B D"_s << u"A/B:C   D"_s;
}

void tst_road::callerNameWithControlCharacters() {
    QFETCH(QString, sent);
    QFETCH(QString, received);
    Road road;
    QVERIFY(road.answeringMachine());
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QVERIFY(road.caller.send(u"OFFER"_s));
    QVERIFY(road.caller.send(u"CID 5551234\t"_s + sent));
    QCOMPARE(road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline),
             fields({u"Tapi_CID"_s, u"0"_s, received, u"5551234"_s, QString(), QString(), u"False"_s, u"0"_s,
                     u"False"_s}));
    QVERIFY(road.caller.send(u"RING"_s));
    QVERIFY(road.caller.send(u"RING"_s));
    const QString record = road.lineEvent(u"RECORD"_s);
    const QDate day = dayOfRecording(road.folder, record);
    QVERIFY2(day.isValid(), qPrintable(record));
    QVERIFY2(record.startsWith(u"RECORD "_s + road.folder.dayFolder(day) + u"/A-B-C   D_5551234_"_s),
             qPrintable(record));

    QVERIFY(road.caller.send(u"HANGUP"_s));
    QVERIFY2(!road.lineEvent(u"IDLE"_s).isEmpty(), qPrintable(road.heard()));
    // The end of the call appends the record; its caller fields hold no control character.
    QVERIFY2(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(),
             "the end of the call was not reported");
    const StoredRecords stored = readRecords(common::dayFolderKey(day));
    QCOMPARE(stored.bytes.size(), common::CallRecord::RecordSize);
    for (const auto field : {common::CallRecord::CallerNameField, common::CallRecord::CallerNumberField}) {
        const QByteArray bytes =
            stored.bytes.mid(common::CallRecord::fieldOffset(field), common::CallRecord::fieldWidth(field));
        for (const char byte : bytes)
            QVERIFY2(static_cast<unsigned char>(byte) >= 0x20, bytes.toHex().constData());
    }
    const common::CallRecord& call = stored.records.first();
    QCOMPARE(call.CallerName, u"A-B-C   D"_s);
    QVERIFY(QFileInfo::exists(road.folder.dayFolder(day) + u'/' + common::WaveFileName(call)));
}

void tst_road::incomingCallEvent_data() {
    QTest::addColumn<QString>("onlyWithDesktop");
    QTest::addColumn<QString>("desktopRuns");
    QTest::addColumn<bool>("played");

    QTest::newRow("events always") << u"0"_s << u"0"_s << true;
    QTest::newRow("only with the desktop, which runs") << u"1"_s << u"1"_s << true;
    QTest::newRow("only with the desktop, which is closed") << u"1"_s << u"0"_s << false;
}

void tst_road::incomingCallEvent() {
    QFETCH(QString, onlyWithDesktop);
    QFETCH(QString, desktopRuns);
    QFETCH(bool, played);

    Road road;
    QVERIFY(road.set(u"Properties\\TabGeneral"_s, u"chkDoEventsWhenGUI"_s, onlyWithDesktop));
    QVERIFY(road.set(QString(), u"bRun"_s, desktopRuns));
    QVERIFY(road.set(IncomingEvents, u"chkPlayInCall"_s, u"1"_s));
    QVERIFY(road.set(IncomingEvents, u"CmbPlayWhenCall"_s, u"ring.wav"_s));
    QVERIFY(writeTone(road.folder.path(u"Sound/ring.wav"_s), 0.2));
    QVERIFY2(road.start(), qPrintable(road.failure()));

    const QString play = u"PLAY "_s + road.real(u"Sound/ring.wav"_s);
    QVERIFY(road.caller.send(u"OFFER"_s));
    QVERIFY(!road.report(u"Tapi_Incomming"_s).isEmpty());
    if (played) {
        QTRY_VERIFY_WITH_TIMEOUT(road.folder.soundLog().contains(play), Deadline);
        return;
    }
    QVERIFY(road.caller.send(u"HANGUP"_s));
    QVERIFY2(!road.lineEvent(u"IDLE"_s).isEmpty(), qPrintable(road.heard()));
    // A marker on the same player: the line-open beep, played when the line opens again. The player
    // logs its plays in order, so the event sound would stand before it.
    QVERIFY(road.set(u"Properties\\TabGeneral"_s, u"chkModemSoundControl"_s, u"1"_s));
    QVERIFY(road.command(u"OFF"_s));
    QVERIFY(road.command(u"ON"_s));
    const QString beep = u"PLAY "_s + road.real(u"Beep.wav"_s);
    QTRY_VERIFY_WITH_TIMEOUT(road.folder.soundLog().contains(beep), Deadline);
    const QStringList log = road.folder.soundLog();
    QVERIFY2(!log.mid(0, log.indexOf(beep)).join(u'|').contains(u"ring.wav"_s), qPrintable(log.join(u'|')));
}

QTEST_GUILESS_MAIN(tst_road)
#include "tst_road.moc"
