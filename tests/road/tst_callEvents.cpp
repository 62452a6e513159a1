// The events a call plays and speaks on the PC's sound card, end to end through the real line service
// and read from the null sound device's log: at the offer or at the caller ID, at the end of the
// call, a sound and then the text filled from the call.
#include <QDir>
#include <QTest>

#include "ChannelProtocol.h"
#include "LineRoad.h"
#include "ProgramLogs.h"
#include "SpVoice.h"
#include "WaveFixtures.h"

using namespace Qt::StringLiterals;
using namespace e2e;

namespace {

constexpr int Deadline = 15000;

// "PLAY ring" and "PLAYEND ring done" stand for the plays of Sound/ring.wav; other lines as they are.
QStringList expanded(const ProgramFolder& folder, const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) {
        const QStringList words = line.split(u' ');
        if (words.first() == u"PLAY" || words.first() == u"PLAYEND")
            out << (QStringList{words.first(),
                                QDir::cleanPath(folder.path(u"Sound/"_s + words.at(1) + u".wav"_s))} +
                    words.mid(2))
                       .join(u' ');
        else
            out << line;
    }
    return out;
}

// Waits until the sound log is exactly `expected`.
bool soundLogIs(const QStringList& expected) {
    return QTest::qWaitFor([&] { return soundLog() == expected; }, Deadline);
}

} // namespace

class tst_callEvents final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void events_data();
    void events();
};

void tst_callEvents::initTestCase() {
    if (!SpVoice::create())
        QSKIP("the speech engine is not installed");
}

void tst_callEvents::events_data() {
    // Settings as "subkey|name|value"; then the log lines each step of a call adds: the offer, the
    // caller ID (Ann, 5551234), and the caller's hang-up with the end of the call.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("atOffer");
    QTest::addColumn<QStringList>("atCallerId");
    QTest::addColumn<QStringList>("atEnd");

    const QString incoming = u"Events\\TabInCommingCall|"_s;
    const QString end = u"Events\\TabDisconnectCall|"_s;
    const QStringList ring{u"PLAY ring"_s, u"PLAYEND ring done"_s};
    const QStringList bye{u"PLAY bye"_s, u"PLAYEND bye done"_s};
    QTest::newRow("offer: the sound, then the text")
        << QStringList{incoming + u"chkPlayInCall|1"_s, incoming + u"CmbPlayWhenCall|ring.wav"_s,
                       incoming + u"chkSayInCommingCall|1"_s,
                       incoming + u"IC_txtTTS|Call from <CALLER_NAME>"_s}
        << ring + QStringList{u"SAY Call from UNKNOWN"_s, u"SAYEND done"_s} << QStringList() << QStringList();
    QTest::newRow("caller ID: the sound")
        << QStringList{incoming + u"chkWhenCallerID|1"_s, incoming + u"chkPlayInCall|1"_s,
                       incoming + u"CmbPlayWhenCall|ring.wav"_s}
        << QStringList() << ring << QStringList();
    QTest::newRow("caller ID: the text, filled from the call")
        << QStringList{incoming + u"chkWhenCallerID|1"_s, incoming + u"chkSayInCommingCall|1"_s,
                       incoming + u"IC_txtTTS|<CALLER_NAME> calls from <CALLER_NUMBER>"_s}
        << QStringList() << QStringList{u"SAY Ann calls from 5 5 5 1 2 3 4 "_s, u"SAYEND done"_s}
        << QStringList();
    QTest::newRow("end: the sound, then the text")
        << QStringList{end + u"chkPlayInDis|1"_s, end + u"CmbPlayWhenDis|bye.wav"_s,
                       end + u"chkSayInDisCall|1"_s, end + u"DC_txtTTS|<CALLER_NAME> hung up"_s}
        << QStringList() << QStringList() << bye + QStringList{u"SAY Ann hung up"_s, u"SAYEND done"_s};
    QTest::newRow("end: the text alone")
        << QStringList{end + u"chkSayInDisCall|1"_s, end + u"DC_txtTTS|The call from <CALLER_NAME> ended"_s}
        << QStringList() << QStringList() << QStringList{u"SAY The call from Ann ended"_s, u"SAYEND done"_s};
    QTest::newRow("end: the sound alone")
        << QStringList{end + u"chkPlayInDis|1"_s, end + u"CmbPlayWhenDis|bye.wav"_s,
                       end + u"DC_txtTTS|Not spoken"_s}
        << QStringList() << QStringList() << bye;
    QTest::newRow("end, only with the desktop, which is closed")
        << QStringList{u"Properties\\TabGeneral|chkDoEventsWhenGUI|1"_s,
                       u"|bRun|0"_s,
                       end + u"chkPlayInDis|1"_s,
                       end + u"CmbPlayWhenDis|bye.wav"_s,
                       end + u"chkSayInDisCall|1"_s,
                       end + u"DC_txtTTS|Not spoken"_s}
        << QStringList() << QStringList() << QStringList();
}

void tst_callEvents::events() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, atOffer);
    QFETCH(QStringList, atCallerId);
    QFETCH(QStringList, atEnd);

    LineRoad road;
    for (const QString& setting : settings) {
        const QStringList parts = setting.split(u'|');
        QVERIFY2(road.folder.setting(parts.at(0), parts.at(1), parts.at(2)), qPrintable(setting));
    }
    QVERIFY(writeTone(road.folder.path(u"Sound/ring.wav"_s), 0.2));
    QVERIFY(writeTone(road.folder.path(u"Sound/bye.wav"_s), 0.2));
    QVERIFY2(road.start(), qPrintable(road.failure()));

    QStringList expected = expanded(road.folder, atOffer);
    QVERIFY(road.caller.send(u"OFFER"_s));
    QVERIFY(!road.reports.waitFor(u"Tapi_Incomming"_s, Deadline).isEmpty());
    QVERIFY2(soundLogIs(expected), qPrintable(soundLog().join(u" | "_s)));

    expected += expanded(road.folder, atCallerId);
    QVERIFY(road.caller.send(u"CID 5551234\tAnn"_s));
    QVERIFY(!road.callerIds.waitFor(u"Tapi_CID"_s, Deadline).isEmpty());
    QVERIFY2(soundLogIs(expected), qPrintable(soundLog().join(u" | "_s)));

    expected += expanded(road.folder, atEnd);
    QVERIFY(road.caller.send(u"HANGUP"_s));
    QCOMPARE(road.callEnds.waitForFields(u"Tapi_Idle"_s, Deadline),
             (QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s}));
    QVERIFY2(soundLogIs(expected), qPrintable(soundLog().join(u" | "_s)));

    // A marker on the sound card: the desktop program's own text, spoken after everything the call
    // started (a speech still under way would be cut off by it, and show).
    QVERIFY(road.desktop.send(ChannelProtocol::SpeechChannel, u"Say\r\nEnd."_s));
    expected << u"SAY End."_s << u"SAYEND done"_s;
    QVERIFY2(soundLogIs(expected), qPrintable(soundLog().join(u" | "_s)));
}

QTEST_GUILESS_MAIN(tst_callEvents)
#include "tst_callEvents.moc"
