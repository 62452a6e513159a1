// The desktop program's call controller on the real line service: the commands of the command
// channel that answer, drop or leave a ringing call, and the outgoing calls it dials.
#include <QFileInfo>
#include <QTest>

#include "ChannelProtocol.h"
#include "FolderKey.h"
#include "LineRoad.h"
#include "RegionalFormat.h"
#include "StoredCalls.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 15000;

const QString AnsweringMachine = u"Answer\\TabAnsweringMachine"_s;

// An answering machine that answers at the third ring, plays greeting "g" and then hangs up, so a
// call it answers keeps nothing however late the caller hangs up.
bool answeringMachine(const ProgramFolder& folder) {
    return folder.setting(AnsweringMachine, u"chkRunAnsIfNotAnswered"_s, u"1"_s) &&
           folder.setting(AnsweringMachine, u"txtNumOfRing"_s, u"3"_s) &&
           folder.setting(AnsweringMachine, u"CmbGreetsMessages"_s, u"g"_s) &&
           writeTone(folder.path(u"Greets/g.wav"_s), 3.0);
}

// Waits for each keyword's next report on 107, in turn; the first that does not come, or empty.
QString missingReport(ChannelTap& reports, const QStringList& keywords) {
    for (const QString& keyword : keywords) {
        if (reports.waitFor(keyword.section(u' ', 0, 0), keyword.split(u' ').mid(1), Deadline).isEmpty())
            return keyword;
    }
    return {};
}

} // namespace

class tst_callCommands final : public QObject {
    Q_OBJECT

private slots:
    void ringingCall_data();
    void ringingCall();
    void dialling_data();
    void dialling();
};

void tst_callCommands::ringingCall_data() {
    // After the first ring: the command on 108, then what the caller does. Reports are keywords with
    // their first fields after the line index; line events come in the order given, before the marker
    // that follows them, and the forbidden events do not come before it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("caller");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("lineEvents");
    QTest::addColumn<QStringList>("forbidden");

    const QStringList twoMoreRings{u"RING"_s, u"RING"_s};
    QTest::newRow("nothing sent: the third ring answers")
        << QString() << twoMoreRings << QStringList{u"Tapi_Ring 0 3"_s, u"Tapi_Connected"_s, u"PlayGreet"_s}
        << QStringList{u"ANSWERED"_s, u"PLAY"_s} << QStringList();
    QTest::newRow("AnswerMachine: answered at once, greeting played")
        << u"AnswerMachine"_s << QStringList() << QStringList{u"Tapi_Connected"_s, u"PlayGreet"_s}
        << QStringList{u"ANSWERED"_s, u"PLAY"_s} << QStringList();
    QTest::newRow("DropTheCall: answered, then dropped")
        << u"DropTheCall"_s << QStringList() << QStringList{u"Tapi_Connected"_s}
        << QStringList{u"ANSWERED"_s, u"DROPPED"_s} << QStringList{u"PLAY"_s};
    QTest::newRow("DoNothing: the third ring is left alone")
        << u"DoNothing"_s << twoMoreRings << QStringList{u"Tapi_Ring 0 2"_s, u"Tapi_Ring 0 3"_s}
        << QStringList() << QStringList{u"ANSWERED"_s};
    QTest::newRow("StopProc: dropped unanswered")
        << u"StopProc"_s << QStringList() << QStringList{u"Tapi_Idle 0 0"_s} << QStringList{u"DROPPED"_s}
        << QStringList{u"ANSWERED"_s};
    QTest::newRow("DropCall: dropped unanswered")
        << u"DropCall"_s << QStringList() << QStringList{u"Tapi_Idle 0 0"_s} << QStringList{u"DROPPED"_s}
        << QStringList{u"ANSWERED"_s};
}

void tst_callCommands::ringingCall() {
    QFETCH(QString, command);
    QFETCH(QStringList, caller);
    QFETCH(QStringList, reports);
    QFETCH(QStringList, lineEvents);
    QFETCH(QStringList, forbidden);

    LineRoad road;
    QVERIFY(answeringMachine(road.folder));
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(road.caller.send(u"OFFER"_s));
    QVERIFY(road.caller.send(u"RING"_s));
    QVERIFY(!road.reports.waitFor(u"Tapi_Ring"_s, {u"0"_s, u"1"_s}, Deadline).isEmpty());

    if (!command.isEmpty()) {
        QVERIFY(road.command(command));
        // The caller's socket is another way in: ring again only once the command has been handled.
        QVERIFY(road.commandsHandled());
    }
    for (const QString& step : caller)
        QVERIFY(road.caller.send(step));
    const QString missing = missingReport(road.reports, reports);
    QVERIFY2(missing.isEmpty(), qPrintable(missing + u" did not come: "_s + road.reported()));
    for (const QString& event : lineEvents)
        QVERIFY2(!road.caller.waitFor(event, Deadline).isEmpty(), qPrintable(event + u": "_s + road.heard()));
    const std::optional<QStringList> heard = road.caller.sync(Deadline);
    QVERIFY(heard);
    for (const QString& event : forbidden) {
        for (const QString& line : *heard)
            QVERIFY2(line != event && !line.startsWith(event + u' '), qPrintable(road.heard()));
    }

    // However it went, the caller's hang-up ends the call, which keeps nothing.
    road.caller.send(u"HANGUP"_s);
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s}));
}

void tst_callCommands::dialling_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("callType");

    QTest::newRow("CallOut") << u"CallOut"_s << false << u"1"_s;
    QTest::newRow("CallOutRec") << u"CallOutRec"_s << true << u"4"_s;
}

void tst_callCommands::dialling() {
    QFETCH(QString, keyword);
    QFETCH(bool, recorded);
    QFETCH(QString, callType);

    LineRoad road;
    QVERIFY2(road.start(), qPrintable(road.failure()));
    QVERIFY(road.command(keyword + u"\r\n5551234"_s));
    QCOMPARE(road.caller.waitFor(u"DIALED"_s, Deadline), u"DIALED 5551234"_s);
    QCOMPARE(road.reports.waitForFields(u"Tapi_Dialing"_s, Deadline),
             (QStringList{u"Tapi_Dialing"_s, u"0"_s}));

    QVERIFY(road.caller.send(u"ANSWER"_s));
    QCOMPARE(road.reports.waitForFields(u"Tapi_Connected"_s, Deadline),
             (QStringList{u"Tapi_Connected"_s, u"0"_s}));
    if (recorded) {
        // A recording stays when longer than txtListRecMoreThen (0 s): let it hold a second and a half
        // of 16-bit samples at 8 kHz.
        const QString recording = road.caller.waitFor(u"RECORD"_s, Deadline).section(u' ', 1);
        QVERIFY2(!recording.isEmpty(), qPrintable(road.heard()));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(recording).size() >= 44 + 24000; }, Deadline));
    }
    QVERIFY(road.command(u"DropCall"_s));
    QVERIFY2(!road.caller.waitFor(u"DROPPED"_s, Deadline).isEmpty(), qPrintable(road.heard()));
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, callType}));

    // The dialled call is stored under its number; a recording of it is no recorded incoming call.
    QVERIFY(!road.reports.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    QVERIFY2(!road.reports.texts().join(u'|').contains(u"RecCall"_s), qPrintable(road.reported()));
    const QList<QDate> days = road.folder.callDays();
    QCOMPARE(days.size(), 1);
    const StoredRecords stored = readRecords(common::dayFolderKey(days.first()));
    QCOMPARE(stored.records.size(), 1);
    QCOMPARE(stored.records.first().CallType, callType);
    QCOMPARE(stored.records.first().CallerNumber, u"5551234"_s);
}

QTEST_GUILESS_MAIN(tst_callCommands)
#include "tst_callCommands.moc"
