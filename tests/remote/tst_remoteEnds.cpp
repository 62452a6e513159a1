// The line controller's voice menu in-process on the simulated line, where the end events of its
// spoken texts can be handed in as they would arrive late.
#include <memory>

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

QTEST_GUILESS_MAIN(tst_remoteEnds)
#include "tst_remoteEnds.moc"
