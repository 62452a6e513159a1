// The line controller's voice menu in-process on the simulated line, where the end events of its
// spoken texts can be handed in as they would arrive late.
#include <memory>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "RemoteLine.h"
#include "SpVoice.h"
#include "Tapi.h"
#include "WaveFormats.h"
#include "frmLine.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Deadline = RemoteLine::Deadline;

} // namespace

class tst_remoteEnds final : public QObject {
    Q_OBJECT

private slots:
    void lateEndOfAnEarlierText();
    void codeWaitIsWhatTheHelpSays();
};

void tst_remoteEnds::lateEndOfAnEarlierText() {
    RemoteLine remote;
    remote.prepare({{u"Fay"_s, u"0"_s, 0}});
    if (QTest::currentTestFailed())
        return;
    svc::mdlGlobal::sAppName = QString::fromLatin1(svc::mdlGlobal::ProductName);
    svc::mdlGlobal::sAppPath = remote.folder.root();
    svc::mdlGlobal::bCallerIdByTapi = true;
    svc::mdlLog::bLogSys = 1;
    mdlWaveFormats::InitWaveFormats();

    EzTapi::Tapi tapi;
    svc::frmLine line(tapi, nullptr);
    line.Load();
    if (!line.Voice)
        QSKIP("the speech engine is not installed");
    line.OpenLine();
    QVERIFY(remote.caller.waitConnected(Deadline));
    QVERIFY(!remote.caller.waitFor(u"OPENED"_s, Deadline).isEmpty());
    QSignalSpy ends(line.Voice.get(), &SpVoice::EndStream);
    remote.callIn();
    if (QTest::currentTestFailed())
        return;
    remote.key(u"12#"_s);

    // The first after-call text ends and the menu speaks it again.
    QCOMPARE(remote.caller.waitForAny({u"SAY After"_s}, Deadline), u"SAY After Fay."_s);
    QCOMPARE(remote.caller.waitForAny({u"SAY After"_s}, Deadline), u"SAY After Fay."_s);
    QCOMPARE(line.lAfterCallCount, 1);
    const int firstText = ends.last().at(0).toInt();

    // That first text's end once more, as if it had come late: it is not the end of the text now
    // spoken, so the menu stays where it is.
    line.Voice_EndStream(firstText);
    QCOMPARE(line.lAfterCallCount, 1);
    QCOMPARE(line.sRCStep, u"AfterCall"_s);
    QCOMPARE(remote.caller.waitForAny({u"SAYEND"_s}, Deadline), u"SAYEND done"_s);
    QCOMPARE(remote.nextOutput(), u"SAY After Fay."_s);
}

void tst_remoteEnds::codeWaitIsWhatTheHelpSays() {
    RemoteLine remote;
    remote.prepare({});
    if (QTest::currentTestFailed())
        return;
    svc::mdlGlobal::sAppName = QString::fromLatin1(svc::mdlGlobal::ProductName);
    svc::mdlGlobal::sAppPath = remote.folder.root();
    svc::mdlGlobal::bCallerIdByTapi = true;
    svc::mdlLog::bLogSys = 1;
    mdlWaveFormats::InitWaveFormats();

    EzTapi::Tapi tapi;
    svc::frmLine line(tapi, nullptr);
    line.Load();
    if (!line.Voice)
        QSKIP("the speech engine is not installed");
    line.OpenLine();
    QVERIFY(remote.caller.waitConnected(Deadline));
    QVERIFY(!remote.caller.waitFor(u"OPENED"_s, Deadline).isEmpty());
    remote.callIn();
    if (QTest::currentTestFailed())
        return;
    remote.key(u"3#"_s);
    QCOMPARE(remote.nextSay(), u"Error password, please try again."_s);

    // The wait's seconds are counted by its timer: its ticks are handed in here, one a second as it
    // would run, until the line hangs up. The ticks that came by themselves are counted in.
    line.tmrPassRC.stop();
    const auto drops = [&remote] { return remote.folder.journalText().count(u"Tapi.LineDrop("_s); };
    const qsizetype before = drops();
    int ticks = line.lCodeTicks;
    while (drops() == before && ticks < 600) {
        line.tmrPassRC_Timer();
        ++ticks;
    }
    QVERIFY(!remote.caller.waitFor(u"DROPPED"_s, Deadline).isEmpty());
    const int seconds = ticks * line.tmrPassRC.interval() / 1000;

    // What the help page tells a caller.
    QFile page(e2e::ProgramFolder::programDir() + u"/Help/VoiceMailBox.htm"_s);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll()).simplified();
    const QRegularExpressionMatch stated =
        QRegularExpression(u"about (\\d+) seconds after a wrong code"_s).match(text);
    QVERIFY2(stated.hasMatch(), "the page says nothing of the wait after a wrong code");
    QCOMPARE(stated.captured(1).toInt(), seconds);
}

QTEST_GUILESS_MAIN(tst_remoteEnds)
#include "tst_remoteEnds.moc"
