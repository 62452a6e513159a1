// The serial caller-ID path's line, end to end through the real line service with a modem
// emulator's pseudo-terminal as its serial port: which path the settings choose, the AT-command
// scenario one command per answer, and a line that does not open.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ChannelProtocol.h"
#include "SerialLine.h"

using namespace Qt::StringLiterals;
using namespace commtest;

namespace {

// The cmbLineStat value under this key picks the state the line starts in: "1" leaves it closed
// until ON is sent, "2" is automatic mode, shown by True in the last status field. Tests that
// leave it alone expect the line to open at the start.
const QString LineState = u"Properties\\TabLineStat"_s;

} // namespace

class tst_commLine final : public QObject {
    Q_OBJECT

private slots:
    void pathByTapiValue_data();
    void pathByTapiValue();
    void scenarioOneCommandPerAnswer();
    void missingScenarioIsMadeEmpty();
    void telephonyLineThatDoesNotOpen();
    void portThatDoesNotOpen_data();
    void portThatDoesNotOpen();
    void automaticModeDoesNotRetryAtEveryTick();
    void connectionRetriesRestartEachTime();
};

void tst_commLine::pathByTapiValue_data() {
    QTest::addColumn<QString>("value"); // "missing" for none
    QTest::addColumn<bool>("serial");

    QTest::newRow("missing") << u"missing"_s << true;
    // An empty value and a missing one are separate cases, and both have to choose the serial path
    // just as "0" does.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("0") << u"0"_s << true;
    QTest::newRow("1") << u"1"_s << false;
}

// The first status is the same on both paths, so the path is told by what else happens: the serial
// one sends the scenario's AT to the modem, the telephony one keeps its line open after OPENED 6 6
// and leaves the modem without a command.
void tst_commLine::pathByTapiValue() {
    QFETCH(QString, value);
    QFETCH(bool, serial);

    SerialLine line;
    QVERIFY(value == u"missing" ? line.folder.removeSetting(CallerIdKey, u"Tapi"_s)
                                : line.set(CallerIdKey, u"Tapi"_s, value));
    QVERIFY(line.scenario("AT\r\n"));
    line.start();
    // A failed check inside start() ends start() alone, so the test has to stop itself here.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(ChannelProtocol::split(line.firstStatus), fields({u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}));
    if (serial) {
        QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
        line.onThePort();
    } else {
        // The line state came after the whole opening: a serial path would have closed the line by then.
        QVERIFY2(!line.lineEvent(u"OPENED 6 6"_s).isEmpty(), qPrintable(line.events()));
        QVERIFY2(!line.events().contains(u"CLOSED"_s), qPrintable(line.events()));
        QVERIFY(line.modem.commands().isEmpty());
    }
}

void tst_commLine::scenarioOneCommandPerAnswer() {
    SerialLine line;
    // Empty lines and lines that begin with an apostrophe, even a bare one, must not reach the
    // modem. The blank before AT S0=0 has to survive, so commands go out untrimmed. Left to send
    // are ATZ, AT+VCID=1 and " AT S0=0".
    QVERIFY(line.scenario("' set the modem up for caller ID\r\nATZ\r\n\r\nAT+VCID=1\r\n'\r\n AT S0=0\r\n"));
    QVERIFY(line.modem.start());
    // NONE has to be in place before the service connects: the emulator then leaves ATZ
    // unanswered, and a service that did not wait for answers would show further commands below.
    line.modem.reply({u"NONE"_s});
    line.start();
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(line.modem.waitForCommand(Deadline), u"ATZ"_s);
    // A ring is read after anything the port had to send: still nothing but the first command.
    line.firstRing();
    QCOMPARE(line.modem.commands(), QStringList{u"ATZ"_s});

    // Each answer, OK or ERROR, brings the next command.
    line.modem.reply({u"ERROR"_s, u"OK"_s});
    // This OK answers ATZ, which NONE had left open. The replies queued above serve the commands
    // still to come, ERROR for AT+VCID=1 and OK for the last one, and must be set first because
    // AT+VCID=1 can arrive right after this line.
    line.modem.line("OK");
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT+VCID=1"_s);
    QCOMPARE(line.modem.waitForCommand(Deadline), u" AT S0=0"_s);
    const QString journal = line.journal();
    // The journal names a command together with the answer that released it, not the answer it
    // gets: AT+VCID=1 stands with the OK to ATZ, AT S0=0 with the ERROR to AT+VCID=1. ATZ goes out
    // on connecting and has no answer beside it.
    for (const QString& expected :
         {u" : CommConnect->AT COMMAND:ATZ(0)\r\n"_s, u" : CommConnect->Success open comm port5(0)\r\n"_s,
          u" : ProcessEvent->AT COMMAND:AT+VCID=1:OK(0)\r\n"_s,
          u" : ProcessEvent->AT COMMAND: AT S0=0:ERROR(0)\r\n"_s})
        QVERIFY2(journal.contains(expected), qPrintable(expected + u" not in\n"_s + journal));
}

void tst_commLine::missingScenarioIsMadeEmpty() {
    SerialLine line;
    const QString scenario = line.folder.path(u"AT_Commands_Scenario.txt"_s);
    QVERIFY(!QFile::exists(scenario));
    line.start();
    if (QTest::currentTestFailed())
        return;

    // The port is open without a command to send: the line is open.
    QCOMPARE(ChannelProtocol::split(line.firstStatus), fields({u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}));
    QVERIFY(QFile::exists(scenario));
    QCOMPARE(QFileInfo(scenario).size(), 0);
    QVERIFY2(line.journal().contains(
                 u" : CommConnect->The AT-command scenario holds no command to send on port 5(0)\r\n"_s),
             qPrintable(line.journal()));
    line.firstRing();
    QVERIFY(line.modem.commands().isEmpty());
}

void tst_commLine::telephonyLineThatDoesNotOpen() {
    SerialLine line;
    QVERIFY(line.scenario("AT\r\n"));
    // Starting closed leaves time to arm the refusal before the first attempt to open. The two ON
    // commands below then make one refused attempt and one that succeeds.
    QVERIFY(line.set(LineState, u"cmbLineStat"_s, u"1"_s));
    line.start();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(line.caller->send(u"REFUSE 1"_s));

    QCOMPARE(ChannelProtocol::split(line.firstStatus), fields({u"LineStatus"_s, u"0"_s, u"1"_s, u"False"_s}));

    QVERIFY(line.commands.send(ChannelProtocol::CommandChannel, ChannelProtocol::ON.toString()));
    QTRY_COMPARE_WITH_TIMEOUT(line.journalCount(u"LineOpen:CommConnect->Can't open comm without TAPI(0)"_s),
                              1, Deadline);
    QVERIFY2(!line.lineEvent(u"REFUSED 6 6"_s).isEmpty(), qPrintable(line.events()));
    QCOMPARE(line.journalCount(u"OpenLine:Tapi1.LineOpen(0)->The line device is not available.(8)"_s), 1);
    QVERIFY(line.lineStatusIs({u"0"_s, u"1"_s, u"False"_s}));

    // Once the line opens, the scenario's command is the first thing the port ever sent.
    QVERIFY(line.commands.send(ChannelProtocol::CommandChannel, ChannelProtocol::ON.toString()));
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
    QVERIFY(line.lineStatusIs({u"0"_s, u"0"_s, u"False"_s}));
    QCOMPARE(line.modem.commands(), QStringList{u"AT"_s});
}

void tst_commLine::portThatDoesNotOpen_data() {
    QTest::addColumn<bool>("busy"); // else missing
    QTest::addColumn<QStringList>("journal");

    // A port held elsewhere is given up after a single try, whereas a missing device is tried five
    // times, numbered 0 to 4.
    QTest::newRow("held by another program")
        << true << QStringList{u"CommConnect->Unable to connect to modem, port already open5(8005)"_s};
    QTest::newRow("no such device") << false
                                    << QStringList{u"CommConnect->Try opening the port 5 0(0)"_s,
                                                   u"CommConnect->Try opening the port 5 1(0)"_s,
                                                   u"CommConnect->Try opening the port 5 2(0)"_s,
                                                   u"CommConnect->Try opening the port 5 3(0)"_s,
                                                   u"CommConnect->Try opening the port 5 4(0)"_s};
}

void tst_commLine::portThatDoesNotOpen() {
    QFETCH(bool, busy);
    QFETCH(QStringList, journal);

    SerialLine line;
    QVERIFY(line.scenario("AT\r\n"));
    QTemporaryDir nowhere;
    QSerialPort holder;
    QStringList environment;
    if (busy) {
        QVERIFY(line.modem.start());
        // The holder keeps the emulator's port open until the test ends, so the service's own
        // attempt finds it taken.
        holder.setPortName(line.modem.portPath());
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    } else {
        // arg() fills in the literal before the path is appended, so a percent sign in the path
        // cannot be taken for a placeholder. With port 5 the entry reads VELLUMOR_COM5= followed
        // by a name in a fresh folder where no such file exists.
        environment << u"VELLUMOR_COM%1="_s.arg(ComPort) + nowhere.filePath(u"ttyNone"_s);
    }
    line.start(environment);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(ChannelProtocol::split(line.firstStatus), fields({u"LineStatus"_s, u"0"_s, u"1"_s, u"False"_s}));
    for (const QString& expected : journal)
        QCOMPARE(line.journalCount(expected), 1);
    if (!busy) {
        // The error text in the middle is left open except for the device name, and the classes
        // that exclude CR and LF keep the match inside one journal line.
        static const QRegularExpression givingUp(u" : CommConnect->The device already open  The device is "
                                                 u"not open: [^\r\n]*ttyNone[^\r\n]*\\(Try for 4 "
                                                 u"seconds\\)\\(8012\\)\r\n"_s);
        QCOMPARE(line.journal().count(givingUp), 1);
    }
    QVERIFY(!line.journal().contains(u"Success open comm port"_s));
    QVERIFY(line.modem.commands().isEmpty());
}

void tst_commLine::automaticModeDoesNotRetryAtEveryTick() {
    SerialLine line;
    QVERIFY(line.scenario("AT\r\n"));
    // An empty window is always open.
    QVERIFY(line.set(LineState, u"cmbLineStat"_s, u"2"_s));
    QVERIFY(line.modem.start());
    QSerialPort holder(line.modem.portPath());
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    line.start();
    if (QTest::currentTestFailed())
        return;

    const QString busy = u"CommConnect->Unable to connect to modem, port already open5(8005)"_s;
    QTRY_COMPARE_WITH_TIMEOUT(line.journalCount(busy), 1, Deadline);
    QVERIFY(line.lineStatusIs({u"0"_s, u"1"_s, u"True"_s}));
    // A try at every tick (a second) would have come within a few seconds.
    QVERIFY(!QTest::qWaitFor([&] { return line.journalCount(busy) > 1; }, 4000));
    // The telephony line was opened only once in all this time, so the failed attempt was not
    // repeated from its first step either.
    QCOMPARE(line.journalCount(u"OpenLine:Tapi1.LineOpen(0)->The operation completed successfully.(0)"_s), 1);

    // "AUTO" tries again at the next tick: the port is free now.
    holder.close();
    QVERIFY(line.commands.send(ChannelProtocol::CommandChannel, u"AUTO\r\n\r\n"_s));
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
    QVERIFY(line.lineStatusIs({u"0"_s, u"0"_s, u"True"_s}));
}

void tst_commLine::connectionRetriesRestartEachTime() {
    SerialLine line;
    QVERIFY(line.scenario("AT\r\n"));
    QVERIFY(line.modem.start());
    // COM 5 names a device that appears while the port is tried, and is gone when the call is over.
    QTemporaryDir dir;
    const QString device = dir.filePath(u"ttyModem"_s);
    QTimer plugIn;
    // The timer fires only while events are processed, so the link is made from within the waits
    // of start(). It appears once try number 1 is in the journal, and the timer then stops itself
    // because a second link would be pointless.
    QObject::connect(&plugIn, &QTimer::timeout, &plugIn, [&] {
        if (line.journalCount(u"CommConnect->Try opening the port 5 1(0)"_s) == 1) {
            QFile::link(line.modem.portPath(), device);
            plugIn.stop();
        }
    });
    plugIn.start(50);
    line.start({u"VELLUMOR_COM%1="_s.arg(ComPort) + device});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ChannelProtocol::split(line.firstStatus), fields({u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}));
    QCOMPARE(line.modem.waitForCommand(Deadline), u"AT"_s);
    QVERIFY(!line.journal().contains(u"Try opening the port 5 2"_s));
    // Removing the link takes away the name only: the service keeps the port it has already
    // opened, so the call below still arrives over it.
    QVERIFY(QFile::remove(device));

    // After the call the port is tried anew: every retry again, then the line is closed.
    line.firstRing();
    line.modem.line("RING");
    QVERIFY2(!line.lineEvent(u"OPENED 4 8"_s).isEmpty(), qPrintable(line.events()));
    QVERIFY(line.caller->send(u"RING"_s));
    QVERIFY(line.caller->send(u"HANGUP"_s));
    QVERIFY(!line.callEnds->waitFor(u"Tapi_Idle"_s, Deadline).isEmpty());
    // Number 0 appears twice, once per connection, but number 4 only in the second, since the
    // first ended at number 1. A count carried over from the first connection would not log number
    // 0 again.
    QCOMPARE(line.journalCount(u"CommConnect->Try opening the port 5 0(0)"_s), 2);
    QCOMPARE(line.journalCount(u"CommConnect->Try opening the port 5 4(0)"_s), 1);
    QVERIFY(line.lineStatusIs({u"0"_s, u"1"_s, u"False"_s}));
}

QTEST_GUILESS_MAIN(tst_commLine)
#include "tst_commLine.moc"
