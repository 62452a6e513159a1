/*
 * Brings up the line service on an emulated voice modem and tells its state to the end-to-end
 * tests. Settings go into the program folder first; start() then names the modem as the line
 * device, launches the service and waits for its line to open. The state is asked for on the
 * command channel and read from the tapped reports.
 */
#include "ModemRoad.h"

#include <QDeadlineTimer>
#include <QTest>

#include "WaveFixtures.h"

using namespace Qt::StringLiterals;

namespace modemtest {

ModemRoad::ModemRoad(const QString& modemName) : modem(modemName) {}

bool ModemRoad::answeringMachine(int rings) const {
    const QString answer = u"Answer\\TabAnsweringMachine"_s;
    return set(answer, u"chkRunAnsIfNotAnswered"_s, u"1"_s) &&
           set(answer, u"txtNumOfRing"_s, QString::number(rings)) &&
           set(answer, u"cmdRecordMessage"_s, u"1"_s) && set(answer, u"CmbGreetsMessages"_s, u"Greeting"_s) &&
           e2e::writeTone(folder.path(u"Greets/Greeting.wav"_s), 1.0, 0.3, 600);
}

QStringList ModemRoad::environment() const {
    return {u"VELLUMOR_SIMLINES="_s, u"VELLUMOR_MODEMS="_s + modem.port(),
            u"VELLUMOR_COM%1="_s.arg(ComPort) + modem.port()};
}

// A failed check leaves only this method, so callers look at QTest::currentTestFailed() before
// they go on.
void ModemRoad::start(const QStringList& extra) {
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    QVERIFY(reports.isListening() && callerIds.isListening() && callEnds.isListening());
    if (!modem.started())
        QVERIFY(modem.start());
    QVERIFY(set(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, modem.deviceName()));
    QVERIFY(dunlivo.start(environment() + extra));
    QVERIFY2(lineStatusIs(u"0"_s), qPrintable(story() + u"\n"_s + folder.journalText()));
}

// Asks anew each round and waits at most 1000 ms for the answer, or less when less is left: with
// 300 ms to go it waits 300. Gives up early once the line service no longer runs.
bool ModemRoad::lineStatusIs(const QString& mode, const QString& index, int deadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired() && dunlivo.isRunning()) {
        desktop.send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString());
        if (!reports
                 .waitFor(ChannelProtocol::LineStatus.toString(), {index, mode},
                          int(qMin<qint64>(1000, deadline.remainingTime())))
                 .isEmpty())
            return true;
    }
    return false;
}

// A list shorter than its limit is taken whole: 5 reports give max(0, 5 - 20) = 0 as the start.
QString ModemRoad::story() const {
    // The latest of each, which tell what went wrong.
    return u"reports: "_s +
           reports.texts()
               .mid(std::max<qsizetype>(0, reports.texts().size() - 20))
               .join(u" | "_s)
               .replace(u"\r\n"_s, u","_s) +
           u"\nmodem: "_s +
           modem.events().mid(std::max<qsizetype>(0, modem.events().size() - 40)).join(u" | "_s) +
           u"\njournal: "_s + folder.journalText().right(3000);
}

} // namespace modemtest
