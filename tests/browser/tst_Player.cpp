#include <QSlider>
#include <QTest>

#include "BrowserFixture.h"
#include "ChannelProtocol.h"
#include "WaveFixtures.h"
#include "frmProc.h"
#include "mdlCallsList.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString AnnMorning = u"Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s;
const QString BobCall = u"Bob Lee_5559876_12-16-2026_11-30-45 AM.wav"_s;

} // namespace

// The message player under the calls grid, over a wave component that keeps what it is asked; and
// the real one on the null sound device for the formats the line service records in.
class tst_Player final : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_f.make()); }
    void cleanup() { m_f = BrowserFixture(); }
    void bufferByFormatTag_data();
    void bufferByFormatTag();
    void positionTimerAndEnd();
    void slider();
    void goesOnToTheNextMessage();
    void marksReadWhenPlayed_data();
    void marksReadWhenPlayed();
    void stopEndsIt();
    void endOfCallStopsThePlay();
    void failedPlayIsJournalled();
    void newPlayWaitsForTheStop_data();
    void newPlayWaitsForTheStop();
    void realFormatsPlay_data();
    void realFormatsPlay();

private:
    QString wavePath(const QString& key, const QString& file) const {
        return m_f.folder->root() + key + file;
    }
    void selectRow(int row) { m_f.gridView().selectRow(row); }
    QSlider& seekBar() const { return *m_f.main().findChild<QSlider*>(u"cSlider1"_s); }
    // The fake's files: every file has that format tag and 75 seconds.
    void filesOfFormat(quint16 tag) {
        m_f.wave->fileInfo = [tag](const QString&, EzWave::WaveFileInfo& info) {
            info.Format.wFormatTag = tag;
            info.Length = 75;
            return 0;
        };
    }

    BrowserFixture m_f;
};

void tst_Player::bufferByFormatTag_data() {
    playBufferRows();
}

void tst_Player::bufferByFormatTag() {
    QFETCH(int, tag);
    QFETCH(int, buffer);
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(quint16(tag));
    main.PlayerCommand(0);
    QCOMPARE(m_f.wave->plays(),
             QStringList{u"play %1 0 %2"_s.arg(wavePath(store::Day16, AnnMorning)).arg(buffer)});
    QCOMPARE(m_f.label("lblLength"), u"0:01:15"_s);
    QVERIFY(!mdlFunctions::bPlayStopped);
}

void tst_Player::positionTimerAndEnd() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(1);
    main.PlayerCommand(0);
    m_f.wave->percent = 40;
    m_f.wave->position = 30;
    QTRY_COMPARE(seekBar().value(), 40);
    QTRY_COMPARE(m_f.label("lblTimeRun"), u"0:00:30"_s);
    // Never past the length.
    m_f.wave->position = 80;
    m_f.wave->percent = 100;
    QTRY_COMPARE(seekBar().value(), 100);
    QTest::qWait(250);
    QCOMPARE(m_f.label("lblTimeRun"), u"0:00:30"_s);
    m_f.wave->finish();
    QCOMPARE(seekBar().value(), 0);
    QCOMPARE(m_f.label("lblTimeRun"), u"0:00:00"_s);
    m_f.wave->percent = 60;
    QTest::qWait(250);
    QCOMPARE(seekBar().value(), 0);
}

void tst_Player::slider() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(1);
    // Idle: a click on the groove moves nothing.
    seekBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(seekBar().value(), 0);
    main.PlayerCommand(0);
    m_f.wave->log.clear();
    // Dragging the thumb pauses, moves the sound where it is let go and plays on.
    seekBar().setSliderDown(true);
    seekBar().setValue(70);
    seekBar().setSliderDown(false);
    QCOMPARE(m_f.wave->log, (QStringList{u"pause"_s, u"seek 70"_s, u"seek 70"_s, u"resume"_s}));
}

void tst_Player::goesOnToTheNextMessage() {
    mdlFunctions::bMoveNextMessageInPlay = true;
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(1);
    // From a row without a message, the next row with one plays.
    selectRow(1);
    main.PlayerCommand(0);
    QCOMPARE(m_f.wave->plays(), QStringList{u"play %1 0 800"_s.arg(wavePath(store::Day16, BobCall))});
    QCOMPARE(m_f.gridView().currentIndex().row(), 2);
    // It ends by itself: the next one follows, and so on to the last row.
    m_f.wave->finish();
    m_f.wave->finish();
    m_f.wave->finish();
    QCOMPARE(m_f.wave->plays().size(), 3);
    QVERIFY(m_f.wave->plays().last().contains(u"9-41-30 PM.wav"_s));
    QCOMPARE(m_f.gridView().currentIndex().row(), 4);
    QVERIFY(m_f.folder->journalText().contains(u"Play Loop3"_s));
}

void tst_Player::marksReadWhenPlayed_data() {
    QTest::addColumn<bool>("mark");
    QTest::newRow("marks read") << true;
    QTest::newRow("leaves unread") << false;
}

void tst_Player::marksReadWhenPlayed() {
    QFETCH(bool, mark);
    mdlFunctions::bMoveNextMessageInPlay = true;
    mdlFunctions::bMarkAsReadInPlay = mark;
    frmMain& main = m_f.load();
    // Gina's unread message, then Henry's unread call without one.
    m_f.open(store::Saved);
    filesOfFormat(1);
    main.PlayerCommand(0);
    QCOMPARE(m_f.wave->plays().size(), 1);
    QCOMPARE(m_f.bold(0), !mark);
    QCOMPARE(m_f.readMark(store::Saved, 1), mark ? u'1' : u'0');
    m_f.wave->finish();
    // The last row has no message: it is passed over, and marked read on the way.
    QCOMPARE(m_f.wave->plays().size(), 1);
    QCOMPARE(m_f.gridView().currentIndex().row(), 1);
    QCOMPARE(m_f.bold(1), !mark);
    QCOMPARE(m_f.readMark(store::Saved, 2), mark ? u'1' : u'0');
}

void tst_Player::stopEndsIt() {
    mdlFunctions::bMoveNextMessageInPlay = true;
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(1);
    main.PlayerCommand(0);
    main.PlayerCommand(1);
    QVERIFY(mdlFunctions::bPlayStopped);
    QVERIFY(!m_f.wave->IsPlaying());
    // The stopped play's end comes through the event queue, and nothing follows it.
    QTest::qWait(50);
    QCOMPARE(m_f.wave->plays().size(), 1);
    QCOMPARE(m_f.gridView().currentIndex().row(), 0);
    const QString journal = m_f.folder->journalText();
    QVERIFY(journal.contains(u"Play/Stop Job Start"_s));
    QVERIFY(journal.contains(u"Play/Stop Into"_s));
    QVERIFY(journal.contains(u"Play Loop1"_s));
    QVERIFY(journal.contains(u"Stop Job"_s));
}

void tst_Player::endOfCallStopsThePlay() {
    // The end of a call reads the shown folder again, as opening it does: the message playing stops
    // and none follows it, and the call filed meanwhile shows.
    mdlFunctions::bMoveNextMessageInPlay = true;
    mdlFunctions::bIdleHandled = false;
    mdlFunctions::bEndActionsDone = false;
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(1);
    main.PlayerCommand(0);
    QVERIFY(m_f.wave->IsPlaying());
    common::CallRecord late = m_f.grid().row(0).record;
    late.CallerName = u"Late Caller"_s;
    QVERIFY(mdlCallsList::AppendCallRecord(late, store::Day16) > 0);
    emit m_f.forms->Proc()->udiIdle.Received(
        ChannelProtocol::message(ChannelProtocol::Tapi_Idle, {u"0"_s, u"2"_s}));
    QVERIFY(!m_f.wave->IsPlaying());
    QVERIFY(mdlFunctions::bPlayStopped);
    // The stopped play's end comes through the event queue.
    QCoreApplication::processEvents();
    QCOMPARE(m_f.wave->plays().size(), 1);
    QVERIFY(m_f.callers().join(u'|').contains(u"Late Caller"_s));
}

void tst_Player::failedPlayIsJournalled() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    m_f.wave->playResult = 2;
    main.PlayerCommand(0);
    QVERIFY(m_f.folder->journalText().contains(u"Play Once"_s));
    QVERIFY(m_f.folder->journalText().contains(u"PlayIt->"_s + wavePath(store::Day16, AnnMorning) +
                                               u"\r\nerror 2"_s));
    // A grid without rows plays nothing.
    m_f.open(store::Recycle);
    main.PlayerCommand(0);
    QCOMPARE(m_f.wave->plays().size(), 1);
}

void tst_Player::newPlayWaitsForTheStop_data() {
    QTest::addColumn<bool>("ends");
    QTest::newRow("at the old play's end") << true;
    QTest::newRow("after the wait") << false;
}

void tst_Player::newPlayWaitsForTheStop() {
    QFETCH(bool, ends);
    mdlFunctions::bMoveNextMessageInPlay = true;
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    filesOfFormat(1);
    main.PlayerCommand(0);
    m_f.wave->stopsAtOnce = false;
    selectRow(2);
    QCOMPARE(main.PlayMessageFile(wavePath(store::Day16, BobCall)), 0);
    QCOMPARE(m_f.wave->log.last(), u"stop"_s);
    QCOMPARE(m_f.wave->plays().size(), 1);
    if (ends)
        m_f.wave->finish();
    QTRY_COMPARE_WITH_TIMEOUT(m_f.wave->plays().size(), 2, 10000);
    QCOMPARE(m_f.wave->plays().last(), u"play %1 0 800"_s.arg(wavePath(store::Day16, BobCall)));
    // The stopped message's end started nothing else.
    QCOMPARE(m_f.gridView().currentIndex().row(), 2);
}

void tst_Player::realFormatsPlay_data() {
    QTest::addColumn<int>("codec");
    QTest::newRow("GSM 6.10") << int(SF_FORMAT_GSM610);
    QTest::newRow("mu-law") << int(SF_FORMAT_ULAW);
}

void tst_Player::realFormatsPlay() {
    QFETCH(int, codec);
    m_f.realWave = true;
    const QString file = store::path(*m_f.folder, store::Day16, AnnMorning);
    QVERIFY(QFile::remove(file));
    QVERIFY(e2e::writeWave(file, e2e::toneSamples(4000, 1, 8000), 8000, 1, codec));
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    main.PlayerCommand(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_f.folder->soundLog().contains(u"PLAYEND "_s + file + u" done"_s), 10000);
    QVERIFY(m_f.folder->soundLog().contains(u"PLAY "_s + file));
    QCOMPARE(m_f.label("lblLength"), u"0:00:00"_s);
    QVERIFY(!m_f.folder->journalText().contains(u"PlayIt->"_s));
}

QTEST_MAIN(tst_Player)
#include "tst_Player.moc"
