// The line service while its voice modem is being opened, end to end: the modem is readied on its own
// thread, and the line service's channels and web server go on answering meanwhile.
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

#include "ModemRoad.h"
#include "WebClient.h"

using namespace Qt::StringLiterals;
using namespace modemtest;

namespace {

// The bound on an answer while the modem is being opened: an open that held the line service's thread
// takes a second or more (the time-out of a probe's command, or of a set-up command: 3 s).
constexpr qint64 AnswerMs = 100;
// Tries of the whole open: one where the answers come while the open is still under way is enough.
constexpr int Tries = 5;

} // namespace

class tst_ModemOpenE2E final : public QObject {
    Q_OBJECT

private slots:
    void answersWhileAMuteModemIsOpened_data();
    void answersWhileAMuteModemIsOpened();
    void closedWhileOpeningIsClosed();
};

void tst_ModemOpenE2E::answersWhileAMuteModemIsOpened_data() {
    QTest::addColumn<QString>("muteAt"); // the command from which the modem answers nothing
    QTest::addColumn<QString>("ended");  // what the journal says once the open has given up
    // An open readies the modem for calls as it was found; one that does not answer that is probed
    // again, the open waiting for the probe. Closing the line before sends neither command.
    QTest::newRow("while it is probed")
        << u"ATE0"_s << u"OpenLine:Tapi1.LineOpen(0)->The line device is not there.(10)"_s;
    QTest::newRow("while it is readied for calls")
        << u"AT+VSM=133,8000"_s
        << u"Modem ttyVM0->the line cannot be opened: AT+VSM=133,8000 answered no answer"_s;
}

void tst_ModemOpenE2E::answersWhileAMuteModemIsOpened() {
    QFETCH(QString, muteAt);
    QFETCH(QString, ended);
    ModemRoad road;
    const quint16 webPort = webtest::freePort();
    const QString web = u"RemoteAccess\\TabInternetAccess"_s;
    QVERIFY(road.set(web, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    QVERIFY(road.set(web, u"txtWWWPort"_s, QString::number(webPort)));
    road.start();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(webtest::get(webPort, "/options").status, 200);

    QStringList tries;
    bool answered = false;
    for (int attempt = 1; attempt <= Tries && !answered; ++attempt) {
        QVERIFY(road.command(u"OFF"_s));
        QVERIFY(road.lineStatusIs(u"1"_s));
        // The modem stops answering at that command: the open stays there until the command times out,
        // however slow the machine.
        road.modem.muteAt(muteAt);
        QVERIFY(road.modem.sync());
        const qsizetype failures = road.folder.journalText().count(ended);
        const qsizetype held = road.modem.count(u"AT "_s + muteAt);
        QVERIFY(road.command(u"ON"_s));
        QVERIFY2(QTest::qWaitFor([&] { return road.modem.count(u"AT "_s + muteAt) == held + 1; }, Deadline),
                 qPrintable(road.story()));

        // The line state on the report channel, asked on the command channel.
        const qint64 asked = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(road.command(ChannelProtocol::HELLO.toString()));
        qint64 reportMs = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const e2e::ChannelTap::Text& text : road.reports.received())
                    if (text.arrivedMs >= asked && e2e::ChannelTap::keywordOf(text.text) == u"LineStatus")
                        reportMs = text.arrivedMs - asked;
                return reportMs >= 0;
            },
            Deadline));
        // A web page.
        QElapsedTimer clock;
        clock.start();
        const webtest::Response page = webtest::exchange(webPort, "GET /options HTTP/1.0\r\n\r\n", Deadline);
        const qint64 pageMs = clock.elapsed();
        QCOMPARE(page.status, 200);

        // Only answers that came while the modem was still being opened tell anything.
        const bool opening = road.folder.journalText().count(ended) == failures;
        tries << u"try %1: report %2 ms, page %3 ms, %4"_s.arg(attempt).arg(reportMs).arg(pageMs).arg(
            opening ? u"while opening"_s : u"after the open had ended"_s);
        answered = opening && reportMs < AnswerMs && pageMs < AnswerMs;

        // The open ends when the modem's answer is overdue: the line is closed, and says so.
        QVERIFY2(QTest::qWaitFor([&] { return road.folder.journalText().count(ended) > failures; }, Deadline),
                 qPrintable(road.story()));
        QVERIFY(road.lineStatusIs(u"1"_s));
        road.modem.mute(false);
        QVERIFY(road.modem.sync());
    }
    QVERIFY2(answered, qPrintable(tries.join(u"\n"_s) + u"\n"_s + road.story()));
    QVERIFY(road.folder.journalText().contains(
        u"OpenLine:Tapi1.LineOpen(0)->The line device is being opened.(11)"_s));

    // The modem answers again: the line opens on it, and says so once it is open.
    QVERIFY(road.command(u"ON"_s));
    QVERIFY2(road.lineStatusIs(u"0"_s), qPrintable(road.story()));
    QVERIFY(road.folder.journalText().contains(
        u"OpenLine:Tapi1.LineOpen(0)->The operation completed successfully.(0)"_s));
    road.modem.call(1, 5000, u"5551234"_s, u"ANN"_s);
    QVERIFY2(!road.reports.waitFor(u"Tapi_Ring"_s, {u"0"_s, u"1"_s}, Deadline).isEmpty(),
             qPrintable(road.story()));
}

// The owner closes the line while the modem is still being opened: the line is closed by choice, no
// longer "closed only until its device is there", which would keep the desktop program's "on".
void tst_ModemOpenE2E::closedWhileOpeningIsClosed() {
    ModemRoad road;
    road.start();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(road.command(u"OFF"_s));
    QVERIFY(road.lineStatusIs(u"1"_s));
    // The modem answers nothing from the command that readies it for calls: the open is under way
    // until the test closes the line.
    road.modem.muteAt(u"AT+VSM=133,8000"_s);
    QVERIFY(road.modem.sync());
    const qsizetype held = road.modem.count(u"AT AT+VSM=133,8000"_s);
    QVERIFY(road.command(u"ON"_s));
    QVERIFY2(QTest::qWaitFor([&] { return road.modem.count(u"AT AT+VSM=133,8000"_s) == held + 1; }, Deadline),
             qPrintable(road.story()));

    const auto lastStatus = [&road] {
        QStringList last;
        for (const e2e::ChannelTap::Text& text : road.reports.received())
            if (e2e::ChannelTap::keywordOf(text.text) == ChannelProtocol::LineStatus)
                last = ChannelProtocol::split(text.text);
        return last;
    };
    // The open's report came: closed only until the device is there.
    QVERIFY(QTest::qWaitFor([&] { return lastStatus().size() == 5; }, Deadline));

    QVERIFY(road.command(u"OFF"_s));
    // Asked until the answer is one the close made: line 0, closed, the automatic mode, and nothing
    // more. Reports of the open sent before the close may still come first.
    QStringList status;
    const QDeadlineTimer deadline(Deadline);
    while (!deadline.hasExpired() && status.size() != 4) {
        const qsizetype before = road.reports.received().size();
        QVERIFY(road.command(ChannelProtocol::HELLO.toString()));
        // A new report, or a second later another question.
        static_cast<void>(QTest::qWaitFor([&] { return road.reports.received().size() > before; }, 1000));
        status = lastStatus();
    }
    QCOMPARE(status.mid(1), (QStringList{u"0"_s, u"1"_s, u"False"_s}));
}

QTEST_GUILESS_MAIN(tst_ModemOpenE2E)
#include "tst_ModemOpenE2E.moc"
