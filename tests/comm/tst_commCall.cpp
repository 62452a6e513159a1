// Calls on the serial caller-ID path, end to end through the real line service with a modem
// emulator's pseudo-terminal as its serial port: rings and caller ID read on the port start the call,
// the second ring hands it over to the telephony line, which answers; after the call the modem goes
// back to the port. A call that is not handed over ends on the port.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "CallRecord.h"
#include "ChannelProtocol.h"
#include "ContactBook.h"
#include "SerialLine.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace commtest;

namespace {

const QString AnsweringMachine = u"Answer\\TabAnsweringMachine"_s;

// The records of today's day folder.
QList<common::CallRecord> dayRecords(const e2e::ProgramFolder& folder) {
    QFile file(folder.dayFolder() + u"/Data"_s);
    QList<common::CallRecord> records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QByteArray bytes = file.readAll();
    constexpr qsizetype size = common::CallRecord::RecordSize;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size)
        records.append(common::CallRecord::decode(QByteArrayView(bytes).sliced(at, size)));
    return records;
}

} // namespace

class tst_commCall final : public QObject {
    Q_OBJECT

private slots:
    void callerIdHandsTheCallOver();
    void callerLines_data();
    void callerLines();
    void fourthRingOnThePortHandsOver();
    void failedHandOverIsRetried_data();
    void failedHandOverIsRetried();
    void callEndsThirteenSecondsAfterOneRing();
    void ringsReadTogether();
};

void tst_commCall::callerIdHandsTheCallOver() {
    SerialLine line;
    // In general the answering machine waits six rings; Ann's own rules answer after three, and show
    // her call their own way.
    QVERIFY(line.set(AnsweringMachine, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(line.set(AnsweringMachine, u"txtNumOfRing"_s, u"6"_s));
    QVERIFY(line.set(AnsweringMachine, u"cmdRecordMessage"_s, u"1"_s));
    QVERIFY(e2e::writeTone(line.folder.path(u"Greets/g.wav"_s), 0.3));
    common::ContactRecord ann;
    ann.ContactName = u"Ann Contact"_s;
    ann.PicFile = u"ann.jpg"_s;
    ann.CallerNumber = u"5551234"_s;
    ann.AnswerMode = u"4"_s;
    ann.RunSpecificAnswering = u"1"_s;
    ann.NumOfRings = u"3"_s;
    ann.Greeting = u"g"_s;
    ann.RecordMessage = u"1"_s;
    ann.EventsMode = u"3"_s;
    ann.ViewCallerID = u"1"_s;
    ann.CallDisplayStyle = u"2"_s;
    ann.ViewLineControl = u"1"_s;
    QVERIFY(common::ContactBook::AppendContact(ann) > 0);
    line.startWatching();
    if (QTest::currentTestFailed())
        return;

    line.firstRing();
    line.modem.line("DATE=0321");
    line.modem.line("TIME=1405");
    // A DLE and the byte after it are no part of the line.
    line.modem.line("NMBR=555\x10s1234");
    line.modem.line("NAME=Ann");
    line.modem.line("RING");
    QCOMPARE(line.callerId(u"Comm_CID"_s),
             fields({u"Comm_CID"_s, u"0"_s, u"Ann"_s, u"5551234"_s, u"Ann Contact"_s, u"ann.jpg"_s, u"True"_s,
                     u"2"_s, u"True"_s}));

    // The second ring hands the call to the telephony line, whose rings count on from the port's two.
    QVERIFY2(!line.lineEvent(u"OPENED 4 8"_s).isEmpty(), qPrintable(line.events()));
    QVERIFY(line.caller->send(u"RING"_s));
    QCOMPARE(line.report(u"Tapi_Ring"_s), fields({u"Tapi_Ring"_s, u"0"_s, u"3"_s, u"False"_s}));
    QVERIFY2(!line.lineEvent(u"ANSWERED"_s).isEmpty(), qPrintable(line.events()));
    QVERIFY2(line.lineEvent(u"PLAY"_s).endsWith(u"/Greets/g.wav"_s), qPrintable(line.events()));
    QVERIFY2(!line.lineEvent(u"RECORD"_s).isEmpty(), qPrintable(line.events()));
    QVERIFY(line.caller->send(u"HANGUP"_s));
    QCOMPARE(line.callEnds->waitForFields(u"Tapi_Idle"_s, Deadline).value(0), u"Tapi_Idle"_s);

    const QList<common::CallRecord> records = dayRecords(line.folder);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallerName, u"Ann"_s);
    QCOMPARE(records.first().CallerNumber, u"5551234"_s);
    QCOMPARE(records.first().Response, u"Ann Contact"_s);
    QVERIFY(
        line.journal().contains(u" : ->Comm_CallerID:(Index:0):Ann:5551234,Contact(Ann Contact)(0)\r\n"_s));
    QCOMPARE(line.journalCount(u"GetTapiFromComm:Tapi1.LineOpen->The operation completed successfully.(0)"_s),
             1);

    // Back to the serial port, where the scenario goes out again before the next call.
    QVERIFY2(!line.lineEvent(u"CLOSED"_s).isEmpty(), qPrintable(line.events()));
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
}

void tst_commCall::callerLines_data() {
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("name"); // a pattern
    QTest::addColumn<QString>("number");

    const QByteArray number = "NMBR=5551234";
    const QByteArray reason = "MESG=080201";                // twelve characters with the LF before it
    const QByteArray longMessage = "MESG=0802010103050203"; // 22
    QTest::newRow("name and number") << QByteArrayList{number, "NAME=Ann"} << u"Ann"_s << u"5551234"_s;
    QTest::newRow("nothing but rings") << QByteArrayList{} << u"UNKNOWN"_s << u"UNKNOWN"_s;
    QTest::newRow("blanks round the equals sign")
        << QByteArrayList{"NMBR = 5551234", "NAME = Ann"} << u"Ann"_s << u"5551234"_s;
    QTest::newRow("a reason replaces the number")
        << QByteArrayList{number, "NAME=Ann", reason} << u"Ann"_s << u"UNKNOWN"_s;
    QTest::newRow("a second reason leaves a received name")
        << QByteArrayList{number, "NAME=Ann", reason, reason} << u"Ann"_s << u"UNKNOWN"_s;
    QTest::newRow("13 characters change nothing")
        << QByteArrayList{number, "NAME=Ann", "MESG=0802011"} << u"Ann"_s << u"5551234"_s;
    QTest::newRow("20 characters change nothing")
        << QByteArrayList{number, "NAME=Ann", "MESG=08020101030502"} << u"Ann"_s << u"5551234"_s;
    QTest::newRow("a longer message marks the number received")
        << QByteArrayList{number, longMessage, reason} << u"UNKNOWN"_s << u"5551234"_s;
    QTest::newRow("a longer message keeps a received name")
        << QByteArrayList{"NAME=Ann", number, longMessage} << u"Ann"_s << u"5551234"_s;
    QTest::newRow("control characters become blanks")
        << QByteArrayList{"NMBR=555\t1234", "NAME=An\x14n"} << u"An n"_s << u"555 1234"_s;
    QTest::newRow("DLE pairs, a CR among them")
        << QByteArrayList{"NM\x10xBR=555\x10\r1234", "NAME=A\x10\x10nn"} << u"Ann"_s << u"5551234"_s;
    QTest::newRow("an overlong line is cut and the next one read")
        << QByteArrayList{"NAME=" + QByteArray(1000, 'x'), number} << u"x{128}"_s << u"5551234"_s;
}

void tst_commCall::callerLines() {
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, name);
    QFETCH(QString, number);

    SerialLine line;
    line.startWatching();
    if (QTest::currentTestFailed())
        return;

    line.firstRing();
    for (const QByteArray& text : lines)
        line.modem.line(text);
    line.modem.line("RING");
    const QStringList cid = line.callerId(u"Comm_CID"_s);
    QCOMPARE(cid.size(), 9);
    const QRegularExpression namePattern(QRegularExpression::anchoredPattern(name));
    QVERIFY2(namePattern.match(cid.at(2)).hasMatch(), qPrintable(cid.at(2)));
    QCOMPARE(cid.at(3), number);
}

void tst_commCall::fourthRingOnThePortHandsOver() {
    SerialLine line;
    // While callers reach the voice menu by their number, no caller ID is reported and the port's
    // reader hands the call over itself, at the fourth ring.
    QVERIFY(line.set(u"RemoteAccess\\TabPhoneAccess"_s, u"chkAllowCallerNameNumAccess"_s, u"1"_s));
    QVERIFY(line.set(u"RemoteAccess\\TabPhoneAccess"_s, u"txtAccessCallerNumber"_s, u"5550000"_s));
    line.startWatching();
    if (QTest::currentTestFailed())
        return;

    line.firstRing();
    line.modem.line("NMBR=5551234");
    line.modem.line("RING");
    line.modem.line("RING");
    line.modem.line("RING");
    QVERIFY2(!line.lineEvent(u"OPENED 4 8"_s).isEmpty(), qPrintable(line.events()));
    QCOMPARE(line.journalCount(u"GetTapiFromComm:Tapi1.LineOpen->The operation completed successfully.(0)"_s),
             1);
    QVERIFY(line.callerIds->texts().isEmpty());

    QVERIFY(line.caller->send(u"RING"_s));
    QCOMPARE(line.report(u"Tapi_Ring"_s), fields({u"Tapi_Ring"_s, u"0"_s, u"5"_s, u"False"_s}));
    QVERIFY(line.caller->send(u"HANGUP"_s));
    QVERIFY(!line.callEnds->waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
}

void tst_commCall::failedHandOverIsRetried_data() {
    QTest::addColumn<int>("refusals");
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("three refusals") << 3 << true;
    // The first try and ten retries.
    QTest::newRow("every try refused") << 11 << false;
}

void tst_commCall::failedHandOverIsRetried() {
    QFETCH(int, refusals);
    QFETCH(bool, handedOver);

    SerialLine line;
    line.startWatching();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(line.caller->send(u"REFUSE %1"_s.arg(refusals)));

    line.firstRing();
    line.modem.line("NMBR=5551234");
    line.modem.line("RING");
    QVERIFY(!line.callerId(u"Comm_CID"_s).isEmpty());
    for (int i = 0; i < refusals; ++i)
        QVERIFY2(!line.lineEvent(u"REFUSED 4 8"_s).isEmpty(), qPrintable(line.events()));

    const QString failure = u"GetTapiFromComm:Tapi1.LineOpen->The line device is not available.(8)"_s;
    if (handedOver) {
        QVERIFY2(!line.lineEvent(u"OPENED 4 8"_s).isEmpty(), qPrintable(line.events()));
        QCOMPARE(line.journalCount(failure), refusals);
        QCOMPARE(
            line.journalCount(u"GetTapiFromComm:Tapi1.LineOpen->The operation completed successfully.(0)"_s),
            1);
        return;
    }
    // No try is left: the call ends on the port and the modem goes back to it.
    QCOMPARE(line.callEnds->waitForFields(u"Comm_Idle"_s, 2 * Deadline),
             fields({u"Comm_Idle"_s, u"0"_s, u"0"_s}));
    QVERIFY2(!line.events().contains(u"OPENED 4 8"_s), qPrintable(line.events()));
    // Each failure, and the last one once more as the result.
    QCOMPARE(line.journalCount(failure), refusals + 1);
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);

    // The next call counts its own tries.
    QVERIFY(line.caller->send(u"REFUSE 2"_s));
    line.firstRing();
    line.modem.line("RING");
    QVERIFY(!line.callerId(u"Comm_CID"_s).isEmpty());
    QVERIFY2(!line.lineEvent(u"OPENED 4 8"_s).isEmpty(), qPrintable(line.events()));
    QCOMPARE(line.journalCount(failure), refusals + 1 + 2);
}

void tst_commCall::ringsReadTogether() {
    SerialLine line;
    line.startWatching();
    if (QTest::currentTestFailed())
        return;

    // Rings that reach the port in one piece still start the call and then report its caller.
    line.modem.send("\r\nRING\r\n\r\nNMBR=5551234\r\n\r\nRING\r\n");
    QCOMPARE(line.report(u"Comm_Incomming"_s), fields({u"Comm_Incomming"_s, u"0"_s, u"False"_s}));
    QCOMPARE(line.callerId(u"Comm_CID"_s).value(3), u"5551234"_s);
}

void tst_commCall::callEndsThirteenSecondsAfterOneRing() {
    SerialLine line;
    line.startWatching();
    if (QTest::currentTestFailed())
        return;

    line.firstRing();
    QElapsedTimer sinceRing;
    sinceRing.start();
    QCOMPARE(line.callEnds->waitForFields(u"Comm_Idle"_s, 40000), fields({u"Comm_Idle"_s, u"0"_s, u"0"_s}));
    QVERIFY2(sinceRing.elapsed() >= 12000, qPrintable(QString::number(sinceRing.elapsed())));
    QCOMPARE(line.report(u"Comm_Idle"_s), fields({u"Comm_Idle"_s, u"0"_s, u"0"_s}));
    QVERIFY(line.journal().contains(u" : Comm_Idle(0)->Comm_Idle(0)\r\n"_s));
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
    QVERIFY(line.callerIds->texts().isEmpty());
    QVERIFY2(!line.events().contains(u"OPENED 4 8"_s), qPrintable(line.events()));
}

QTEST_GUILESS_MAIN(tst_commCall)
#include "tst_commCall.moc"
