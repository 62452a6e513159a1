// What a voice modem hands over beyond what can be seen, through the real line service: characters of
// its caller ID nobody sees, and a port whose name holds a line end.
#include <QTest>

#include "CallRecord.h"
#include "FolderKey.h"
#include "ModemRoad.h"
#include "StoredCalls.h"
#include "WebClient.h"

using namespace Qt::StringLiterals;
using namespace modemtest;

namespace {

const QString Unseen = u"\u200b\u200d\u2060\u00ad\ufeff\u2028\u2029"_s;

// The text holds none of the characters that show nothing; the first it holds otherwise.
QString unseenIn(const QString& text) {
    for (const QChar c : Unseen)
        if (text.contains(c))
            return QString::number(c.unicode(), 16);
    return {};
}

} // namespace

class tst_ModemCallerTextE2E final : public QObject {
    Q_OBJECT

private slots:
    void unseenCharactersLeaveCallerTexts_data();
    void unseenCharactersLeaveCallerTexts();
    void portNamedWithALineEnd();
};

void tst_ModemCallerTextE2E::unseenCharactersLeaveCallerTexts_data() {
    QTest::addColumn<QString>("number"); // as the modem's caller ID gives them
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept"); // the name the call keeps
    QTest::newRow("zero-width and other format characters")
        << u"\u200b555\ufeff1234"_s << u"\u200dANN\u2060 SMI\u00adTH"_s << u"ANN SMITH"_s;
    QTest::newRow("line and paragraph separators") << u"5551234"_s << u"ANN\u2028SMITH"_s << u"ANN SMITH"_s;
    QTest::newRow("a name of a zero-width space only") << u"5551234"_s << u"\u200b"_s << QString();
}

// The caller report, the record, the journal and the web page hold what can be seen of the caller ID.
void tst_ModemCallerTextE2E::unseenCharactersLeaveCallerTexts() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, kept);
    ModemRoad road;
    QVERIFY(road.answeringMachine(2));
    const quint16 webPort = webtest::freePort();
    QVERIFY(road.set(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    QVERIFY(road.set(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, QString::number(webPort)));
    road.start();
    if (QTest::currentTestFailed())
        return;

    road.modem.call(3, 1500, number, name);
    const QStringList report = road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline);
    QVERIFY2(report.size() > 3, qPrintable(road.story()));
    QCOMPARE(report.at(2).trimmed(), kept);
    QCOMPARE(report.at(3), u"5551234"_s);
    QVERIFY2(!road.reports.waitFor(u"RecMessage"_s, Deadline).isEmpty(), qPrintable(road.story()));
    road.modem.hangup();
    QVERIFY2(!road.callEnds.waitFor(u"Tapi_Idle"_s, Deadline).isEmpty(), qPrintable(road.story()));

    const QList<common::CallRecord> records =
        e2e::readRecords(common::dayFolderKey(road.folder.callDays().value(0))).records;
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallerName, kept);
    QCOMPARE(records.first().CallerNumber, u"5551234"_s);
    const webtest::Response page = webtest::get(webPort, "/calls");
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains(QByteArray(">5551234<")));
    QCOMPARE(unseenIn(QString::fromUtf8(page.body)), QString());
    QCOMPARE(unseenIn(road.folder.journalText()), QString());
    QCOMPARE(unseenIn(report.join(u'|')), QString());
}

// A port whose name holds a line end (a link named so): every journal line about it stays one line.
void tst_ModemCallerTextE2E::portNamedWithALineEnd() {
    ModemRoad road(u"tty\nVM0"_s);
    road.start();
    if (QTest::currentTestFailed())
        return;
    road.modem.call(1, 1500, u"5551234"_s, u"ANN"_s);
    QVERIFY2(!road.callerIds.waitForFields(u"Tapi_CID"_s, Deadline).isEmpty(), qPrintable(road.story()));
    const QString journal = road.folder.journalText();
    QVERIFY2(journal.contains(u"tty\\nVM0"_s), qPrintable(journal));
    QVERIFY2(!journal.contains(u"tty\nVM0"_s), qPrintable(journal));
}

QTEST_GUILESS_MAIN(tst_ModemCallerTextE2E)
#include "tst_ModemCallerTextE2E.moc"
