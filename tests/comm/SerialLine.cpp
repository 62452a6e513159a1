/*
 * Brings up the line service with its modem, channel taps and caller for the serial-port tests,
 * and checks what it reports. start() has the taps listening and the caller created before the
 * service runs, so that its first messages find a receiver; startWatching() builds on it, and
 * firstRing() expects a port that is already watched. A failed check returns only from the
 * function it stands in, so callers must test for failure before they go on.
 */
#include "SerialLine.h"

#include <QFile>
#include <QTest>

#include "ChannelProtocol.h"

using namespace Qt::StringLiterals;

namespace commtest {

SerialLine::SerialLine() {
    set(CallerIdKey, u"Tapi"_s, u"0"_s);
}

bool SerialLine::scenario(const QByteArray& text) const {
    QFile file(folder.path(u"AT_Commands_Scenario.txt"_s));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

void SerialLine::start(const QStringList& environment) {
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    if (modem.portPath().isEmpty())
        QVERIFY(modem.start());
    reports = std::make_unique<e2e::ChannelTap>(ChannelProtocol::ReportChannel);
    callerIds = std::make_unique<e2e::ChannelTap>(ChannelProtocol::CallerIdChannel);
    callEnds = std::make_unique<e2e::ChannelTap>(ChannelProtocol::CallEndChannel);
    caller = std::make_unique<e2e::LineCaller>();
    QVERIFY(reports->isListening() && callerIds->isListening() && callEnds->isListening());
    QVERIFY(dunlivo.start(QStringList{u"VELLUMOR_SIMCOM=%1"_s.arg(ComPort), modem.environment(ComPort)} +
                          environment));
    firstStatus = dunlivo.waitStarted(Deadline, reports.get());
    QVERIFY(!firstStatus.isEmpty());
    QVERIFY(caller->waitConnected(Deadline));
}

void SerialLine::onThePort() {
    QVERIFY2(!caller->waitFor(u"CLOSED"_s, Deadline).isEmpty(), qPrintable(events()));
    QVERIFY(!caller->lineOpen());
    QCOMPARE(journalCount(u"OpenLine:Tapi1.LineOpen(0)->The operation completed successfully.(0)"_s), 1);
}

void SerialLine::startWatching() {
    QVERIFY(scenario("AT\r\n"));
    start();
    // A failed QVERIFY in start() ends start() only; going on would wait out further deadlines and
    // could use taps or a caller that were not created.
    if (QTest::currentTestFailed())
        return;
    onThePort();
    QCOMPARE(modem.waitForCommand(Deadline), u"AT"_s);
}

void SerialLine::firstRing() {
    modem.line("RING");
    QCOMPARE(report(u"Comm_Incomming"_s), fields({u"Comm_Incomming"_s, u"0"_s, u"False"_s}));
}

qsizetype SerialLine::journalCount(const QString& line) const {
    // The " : " in front and the CRLF behind tie the match to the whole entry, so longer entries
    // containing this text are not counted.
    return journal().count(u" : "_s + line + u"\r\n"_s);
}

bool SerialLine::lineStatusIs(const QStringList& expected) {
    commands.send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString());
    return !reports->waitFor(ChannelProtocol::LineStatus.toString(), expected, Deadline).isEmpty();
}

} // namespace commtest
