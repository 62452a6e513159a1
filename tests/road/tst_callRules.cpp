// The line controller's call rules in-process, on a fake line: when a call is answered, which calls
// are recorded, and what ends a recording.
#include <memory>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ContactBook.h"
#include "FakeLinePort.h"
#include "LineAudio.h"
#include "LineBackend.h"
#include "ProgramLogs.h"
#include "SettingValues.h"
#include "Tapi.h"
#include "WaveFormats.h"
#include "frmLine.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;
using e2e::setSetting;
using svc::frmLine;

namespace {

// Milliseconds, an upper bound for each wait on a signal. A wait ends as soon as the signal comes,
// so a passing test does not spend this time.
constexpr int Deadline = 5000;
// The one id shared by both sides of the fake audio: FakeBackend::deviceId hands it out for wave
// in and wave out, and init publishes the fake port under it. Change it in one place only, or the
// line would look for its audio under an id with no port.
constexpr int LineWaveId = 1000;

// The line's far end: the test plays the caller through the listener and reads what the line did.
class FakeBackend final : public EzTapi::LineBackend {
public:
    // The pointer is borrowed, not owned. The tests offer calls, ring and send digits through it.
    void setListener(Listener* listener) override { caller = listener; }
    QStringList initialize() override { return {u"Fake Modem"_s}; }
    void shutdown() override {}
    Open openLine(int, int, int) override { return Open::Opened; }
    void closeLine(int) override {}
    int deviceId(int, int deviceClass) const override {
        return deviceClass == EzTapi::Tapi::WaveInClass || deviceClass == EzTapi::Tapi::WaveOutClass
                   ? LineWaveId
                   : -1;
    }
    // Events are only ever added, so a contains() check asks whether something has happened since
    // loadLine built this backend, not whether it happened just now.
    void report(int, const QString& event) override { events << event; }

    Listener* caller = nullptr;
    QStringList events;
};

// One letter per call lets a whole run of calls be compared as a single string, so a failure shows
// the full pattern.
QString yesNo(bool flag) {
    return flag ? u"T"_s : u"F"_s;
}

} // namespace

class tst_callRules final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every data row, not just every test function, so no row
    // inherits a line or a recorded event from the row before.
    void init();
    void cleanup();
    void answerAfterRings_data();
    void answerAfterRings();
    void oneCallInN_data();
    void oneCallInN();
    void oneCallInNAfterTheSettingWasLowered();
    void silenceRule_data();
    void silenceRule();
    void maximumLength_data();
    void maximumLength();
    void dropDigit_data();
    void dropDigit();
    void recordingThatCannotStartDropsTheCall();
    void beepThatCannotPlayStartsTheRecording();
    void callerNumberAccess_data();
    void callerNumberAccess();
    void callerTextOnReceipt_data();
    void callerTextOnReceipt();
    void contactActionsMode_data();
    void contactActionsMode();
    void greetingMissingDropsTheCall();

private:
    void loadLine();
    // An offered call that the line controller has taken in; with `connect`, answered and connected.
    void offerCall(bool connect);
    // Once true it stays true for the rest of the row, since the events are never cleared. It
    // needs loadLine to have run, because m_backend is set there.
    bool dropped() const { return m_backend->events.contains(u"DROPPED"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<e2e::FakeLinePort> m_port;
    // Points into the backend that m_tapi owns. It is valid from loadLine until cleanup resets
    // m_tapi.
    FakeBackend* m_backend = nullptr;
    std::unique_ptr<EzTapi::Tapi> m_tapi;
    std::unique_ptr<frmLine> m_line;
};

// Builds the surroundings but no line: each test first writes its settings and then calls loadLine
// itself. The audio port is published here so that it is already in place when the line opens.
void tst_callRules::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    QVERIFY(QDir(m_dir->path()).mkpath(u"Data/Log"_s));
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    svc::mdlGlobal::sAppName = QString::fromLatin1(svc::mdlGlobal::ProductName);
    svc::mdlGlobal::sAppPath = m_dir->path();
    svc::mdlGlobal::bCallerIdByTapi = true;
    svc::mdlLog::bLogSys = 1;
    mdlWaveFormats::InitWaveFormats();
    m_port = std::make_shared<e2e::FakeLinePort>();
    LineAudioPort::publish(LineWaveId, m_port);
}

// The order matters. The line holds a reference to the Tapi object, so it goes first; the Tapi
// object takes the backend with it; only then is the audio port withdrawn, when no line is left to
// use it. The temporary folder stays until the next init replaces it.
void tst_callRules::cleanup() {
    m_line.reset();
    m_tapi.reset();
    LineAudioPort::withdraw(LineWaveId);
    m_port.reset();
}

void tst_callRules::loadLine() {
    auto backend = std::make_unique<FakeBackend>();
    // Taken before the move below, which leaves the local pointer empty.
    m_backend = backend.get();
    m_tapi = std::make_unique<EzTapi::Tapi>(std::move(backend));
    m_line = std::make_unique<frmLine>(*m_tapi, nullptr);
    m_line->Load();
    m_line->OpenLine();
    QVERIFY(m_tapi->LineIsOpen());
}

// QSignalSpy::wait counts only signals that arrive while it runs, so the fake caller's calls must
// be delivered through the event loop and not from inside callerOffer. Each spy is created before
// the step that triggers its signal.
void tst_callRules::offerCall(bool connect) {
    QSignalSpy offered(m_tapi.get(), &EzTapi::Tapi::InComeCall);
    QVERIFY(m_backend->caller->callerOffer(0));
    QVERIFY(offered.wait(Deadline));
    if (!connect)
        return;
    QSignalSpy connected(m_tapi.get(), &EzTapi::Tapi::Connected);
    // Zero means the request was accepted. The connection itself is reported later by the
    // Connected signal.
    QCOMPARE(m_tapi->LineAnswer(), 0);
    QVERIFY(connected.wait(Deadline));
    QVERIFY(m_tapi->CallIsConnected());
}

void tst_callRules::answerAfterRings_data() {
    QTest::addColumn<QString>("answering");
    QTest::addColumn<QString>("rings");
    QTest::addColumn<int>("answeredAt"); // 0: never within five rings

    QTest::newRow("two rings") << u"1"_s << u"2"_s << 2;
    QTest::newRow("four rings") << u"1"_s << u"4"_s << 4;
    // An empty setting must not mean "never": it counts as one ring.
    QTest::newRow("no ring count answers at the first") << u"1"_s << QString() << 1;
    QTest::newRow("answering machine off") << u"0"_s << u"2"_s << 0;
}

// Rings one at a time and stops at the first ring after which ANSWERED has been reported. With
// "four rings", rings 1 to 3 leave answered at 0 and ring 4 sets it to 4. The limit of five lies
// above the largest setting used, so a result of 0 means the line let every ring pass.
void tst_callRules::answerAfterRings() {
    QFETCH(QString, answering);
    QFETCH(QString, rings);
    QFETCH(int, answeredAt);
    QVERIFY(setSetting(u"Answer\\TabAnsweringMachine"_s, u"chkRunAnsIfNotAnswered"_s, answering));
    QVERIFY(setSetting(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s, rings));
    loadLine();
    offerCall(false);

    QSignalSpy rang(m_tapi.get(), &EzTapi::Tapi::Ring);
    int answered = 0;
    for (int ring = 1; ring <= 5 && answered == 0; ++ring) {
        QVERIFY(m_backend->caller->callerRing(0));
        QVERIFY(rang.wait(Deadline));
        if (m_backend->events.contains(u"ANSWERED"_s))
            answered = ring;
    }
    QCOMPARE(answered, answeredAt);
    // The flag must follow the answer: a line that did not answer must not believe it is in
    // answering machine mode.
    QCOMPARE(m_line->bAnsweringMachine, answeredAt != 0);
}

void tst_callRules::oneCallInN_data() {
    QTest::addColumn<QString>("detectPickUp");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("everyN");
    QTest::addColumn<QString>("recorded"); // one letter per incoming call

    QTest::newRow("every call") << u"1"_s << u"0"_s << u"3"_s << u"TTTT"_s;
    // The last call of each group of three is the recorded one, and the count then starts again:
    // calls 3, 6 and 9.
    QTest::newRow("one in three") << u"1"_s << u"1"_s << u"3"_s << u"FFTFFTFFT"_s;
    QTest::newRow("one in one") << u"1"_s << u"1"_s << u"1"_s << u"TTT"_s;
    // Zero and negative values must not stall the count; they act like one in one.
    QTest::newRow("one in zero records every call") << u"1"_s << u"1"_s << u"0"_s << u"TTT"_s;
    QTest::newRow("one in minus two records every call") << u"1"_s << u"1"_s << u"-2"_s << u"TTT"_s;
    QTest::newRow("never") << u"1"_s << u"2"_s << u"1"_s << u"FFF"_s;
    QTest::newRow("unknown choice") << u"1"_s << u"7"_s << u"1"_s << u"FFF"_s;
    // The choice "0" would record every call, as in the first row, but with detection off it has
    // no effect.
    QTest::newRow("recording off") << u"0"_s << u"0"_s << u"1"_s << u"FFF"_s;
}

void tst_callRules::oneCallInN() {
    QFETCH(QString, detectPickUp);
    QFETCH(QString, when);
    QFETCH(QString, everyN);
    QFETCH(QString, recorded);
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, detectPickUp));
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"cmbRecWhen"_s, when));
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"lblNumOfCallToRec"_s, everyN));
    loadLine();

    QString flags;
    for (qsizetype call = 0; call < recorded.size(); ++call) {
        // The handler is called directly, without the fake caller, because only its decision is
        // under test. All calls go to the same line object, so its count carries over from one to
        // the next.
        m_line->Tapi1_InComeCall();
        flags += yesNo(m_line->bRecordThisCall);
        // A call to be recorded is picked up by the record-ring timer.
        QCOMPARE(m_line->tmrRecRingCounter.isActive(), m_line->bRecordThisCall);
    }
    QCOMPARE(flags, recorded);
}

// Shows that the setting is read again for each call and that the count is tested for reaching the
// setting, not for equalling it. Three calls under 5 leave the count at 3, already past 2. An
// equality test would never match again.
void tst_callRules::oneCallInNAfterTheSettingWasLowered() {
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"cmbRecWhen"_s, u"1"_s));
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"lblNumOfCallToRec"_s, u"5"_s));
    loadLine();
    for (int call = 0; call < 3; ++call) {
        m_line->Tapi1_InComeCall();
        QVERIFY(!m_line->bRecordThisCall);
    }
    // The count (3) is past the new setting: the next call is recorded and counting restarts.
    QVERIFY(setSetting(u"Answer\\TabCallsRecord"_s, u"lblNumOfCallToRec"_s, u"2"_s));
    QString flags;
    for (int call = 0; call < 4; ++call) {
        m_line->Tapi1_InComeCall();
        flags += yesNo(m_line->bRecordThisCall);
    }
    // Call 4 is recorded and resets the count, call 5 is the first of a new pair, call 6 completes
    // it and is recorded, and call 7 starts the next.
    QCOMPARE(flags, u"TFTF"_s);
}

void tst_callRules::silenceRule_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QList<int>>("levels"); // one per tick
    QTest::addColumn<int>("droppedAt");     // the tick that drops, 0 for none

    const QList<int> tenSilent(10, 0);
    QTest::newRow("no seconds: the first silent tenth") << true << 30 << 0 << QList<int>{0, 0} << 1;
    // A tick stands for a tenth of a second, so ten silent ticks make the second.
    QTest::newRow("one second of silence") << true << 30 << 1 << tenSilent << 10;
    QTest::newRow("nine tenths are not a second") << true << 30 << 1 << QList<int>(9, 0) << 0;
    // Ticks 1 to 9 are silent and tick 10 is loud, which clears the count. The ten silent ticks 11
    // to 20 then drop the call at 20; a count that was kept would have dropped it at 11.
    QTest::newRow("a sound starts the count again")
        << true << 30 << 1 << (QList<int>(9, 0) << 80 << tenSilent) << 20;
    // A level of 30 against a threshold of 30 is not silence, so only levels strictly below the
    // threshold count.
    QTest::newRow("the threshold itself is sound") << true << 30 << 1 << QList<int>(15, 30) << 0;
    // The level is loud and five seconds have not passed, yet the first tick ends it: a lost
    // connection outweighs the silence count.
    QTest::newRow("a call no longer connected") << false << 30 << 5 << QList<int>{90} << 1;
}

void tst_callRules::silenceRule() {
    QFETCH(bool, connected);
    QFETCH(int, threshold);
    QFETCH(int, seconds);
    QFETCH(QList<int>, levels);
    QFETCH(int, droppedAt);
    loadLine();
    offerCall(connected);
    // Set after the call is taken in, because taking in a call fills CallOptions from the settings
    // and could overwrite these values.
    m_line->CallOptions.cSliderSilence = qint16(threshold);
    m_line->CallOptions.txtSilenceSec = seconds;
    m_line->tmrSilence.start();

    int dropTick = 0;
    for (int tick = 1; tick <= levels.size() && dropTick == 0; ++tick) {
        // The level comes before the tick, since the tick judges the level last reported.
        m_line->Wave1_Level(levels.at(tick - 1));
        m_line->tmrSilence_Timer();
        if (dropped())
            dropTick = tick;
    }
    QCOMPARE(dropTick, droppedAt);
    // The timer must stop with the drop, so that the same call is not dropped again, and must keep
    // running while there was none.
    QCOMPARE(m_line->tmrSilence.isActive(), droppedAt == 0);
}

void tst_callRules::maximumLength_data() {
    QTest::addColumn<double>("minutes");
    QTest::addColumn<int>("droppedAt");

    QTest::newRow("no length: the first second") << 0.0 << 1;
    // 0.05 minutes are 3 seconds. The call may last its full length and is dropped by the first
    // tick beyond it, the 4th; likewise two minutes are 120 ticks and the drop comes at 121.
    QTest::newRow("three seconds") << 0.05 << 4;
    QTest::newRow("two minutes") << 2.0 << 121;
}

void tst_callRules::maximumLength() {
    QFETCH(double, minutes);
    QFETCH(int, droppedAt);
    loadLine();
    offerCall(true);
    m_line->dMaxRecMinutes = minutes;
    m_line->tmrRecLong.start();

    int dropTick = 0;
    // The limit only keeps a failing test from looping forever; it lies above the largest expected
    // tick, 121.
    for (int tick = 1; tick <= 200 && dropTick == 0; ++tick) {
        m_line->tmrRecLong_Timer();
        if (dropped())
            dropTick = tick;
    }
    QCOMPARE(dropTick, droppedAt);
    QVERIFY(!m_line->tmrRecLong.isActive());
}

void tst_callRules::dropDigit_data() {
    QTest::addColumn<bool>("message"); // answering machine; else a recorded conversation
    QTest::addColumn<QString>("dropIfDigit");
    QTest::addColumn<QString>("digit");
    QTest::addColumn<bool>("droppedByDigit");

    QTest::newRow("message, the drop digit") << true << u"1"_s << u"#"_s << true;
    QTest::newRow("message, another digit") << true << u"1"_s << u"5"_s << false;
    QTest::newRow("message, rule off") << true << u"0"_s << u"#"_s << false;
    // Here the digit is monitored and heard, but the drop rule applies only to messages left on
    // the answering machine.
    QTest::newRow("conversation, the drop digit") << false << u"1"_s << u"#"_s << false;
}

void tst_callRules::dropDigit() {
    QFETCH(bool, message);
    QFETCH(QString, dropIfDigit);
    QFETCH(QString, digit);
    QFETCH(bool, droppedByDigit);
    QVERIFY(setSetting(u"Answer\\TabDisconnectMode"_s, u"chkDropIfDigit"_s, dropIfDigit));
    QVERIFY(setSetting(u"Answer\\TabDisconnectMode"_s, u"txtDropIfDigit"_s, u"#"_s));
    loadLine();
    offerCall(true);
    // Exactly one of the two modes is set, and before StartRecord, so that the recording starts in
    // the mode under test.
    m_line->bAnsweringMachine = message;
    m_line->bCallRecording = !message;
    m_line->StartRecord();
    QVERIFY(m_line->Wave1.IsRecording());
    QVERIFY(!dropped());
    // Without digit monitoring the line would never hear the drop digit.
    QCOMPARE(m_backend->events.contains(u"MONITOR ON"_s), dropIfDigit == u"1"_s);

    QSignalSpy heard(m_tapi.get(), &EzTapi::Tapi::MonitorDigit);
    QVERIFY(m_backend->caller->callerDigit(0, digit));
    if (dropIfDigit == u"1"_s) {
        QVERIFY(heard.wait(Deadline));
        QCOMPARE(dropped(), droppedByDigit);
        QCOMPARE(m_line->Wave1.IsRecording(), !droppedByDigit);
    } else {
        // A marker: with monitoring switched on, the next digit is heard. Digits arrive in order, so
        // the first one heard shows whether the first was lost.
        QCOMPARE(m_tapi->LineMonitorDigits(true), 0);
        QVERIFY(m_backend->caller->callerDigit(0, u"5"_s));
        QVERIFY(heard.wait(Deadline));
        // The first digit sent was "#". Finding "5" at the head of the list proves that "#" was
        // never passed on, without waiting for a timeout.
        QCOMPARE(heard.first().first().toString(), u"5"_s);
        QVERIFY(!dropped());
    }
}

void tst_callRules::recordingThatCannotStartDropsTheCall() {
    loadLine();
    offerCall(true);
    m_line->bAnsweringMachine = true;
    // A folder that does not exist makes the recording file impossible to create, which is the
    // failure wanted here.
    m_line->sDayFolderPath = svc::mdlGlobal::sAppPath + u"\\No\\Such\\Folder\\"_s;
    m_line->StartRecord();
    QVERIFY(!m_line->Wave1.IsRecording());
    QVERIFY(dropped());
    QCOMPARE(m_line->CurCall.CallType, u"0"_s);
    // Both timers belong to a running recording; left active, they would go on acting on a call
    // that is already dropped.
    QVERIFY(!m_line->tmrSilence.isActive() && !m_line->tmrRecLong.isActive());
}

void tst_callRules::beepThatCannotPlayStartsTheRecording() {
    QFile beep(m_dir->filePath(u"Beep.wav"_s));
    QVERIFY(beep.open(QIODevice::WriteOnly));
    // The file exists but has no wave header, so the beep fails when it is played, not when it is
    // looked for.
    beep.write("this is no wave file");
    beep.close();
    QVERIFY(setSetting(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s));
    loadLine();
    offerCall(true);
    m_line->bAnsweringMachine = true;
    m_line->sNextStep = u"MESSAGE"_s;
    // Stands for the end of the greeting: sNextStep says what follows it. The failed beep must be
    // skipped, not treated as a failed greeting, which drops the call.
    m_line->Wave1_PlayDone();
    QVERIFY(m_line->Wave1.IsRecording());
    QCOMPARE(m_line->CurCall.CallType, u"2"_s);
    QVERIFY(!dropped());
}

void tst_callRules::callerNumberAccess_data() {
    QTest::addColumn<QString>("accessNumber");
    QTest::addColumn<QString>("callerNumber");
    QTest::addColumn<bool>("remoteAccess");
    QTest::addColumn<bool>("allowRemoteAccess");

    QTest::newRow("the access number") << u"5550001"_s << u"5550001"_s << true << true;
    QTest::newRow("the access number, remote access off") << u"5550001"_s << u"5550001"_s << false << false;
    QTest::newRow("another number") << u"5550001"_s << u"5550002"_s << false << true;
    // Two empty values are equal, so a plain comparison would give remote access to every caller
    // without a number.
    QTest::newRow("empty number, empty setting") << QString() << QString() << false << true;
    QTest::newRow("blank number, blank setting") << u" "_s << u" "_s << false << true;
    QTest::newRow("number as received, not trimmed") << u"5550001"_s << u" 5550001"_s << false << true;
}

void tst_callRules::callerNumberAccess() {
    QFETCH(QString, accessNumber);
    QFETCH(QString, callerNumber);
    QFETCH(bool, remoteAccess);
    QFETCH(bool, allowRemoteAccess);
    loadLine();
    m_line->Tapi1_InComeCall();
    // Set between the two handlers: the call is already taken in, and the number is compared only
    // when the caller ID arrives.
    m_line->RemoteAccess.chkAllowRemoteAccess = allowRemoteAccess;
    m_line->RemoteAccess.chkAllowCallerNameNumAccess = true;
    m_line->RemoteAccess.txtAccessCallerNumber = accessNumber;
    m_line->Tapi1_CallerID(u"Ow\r\nner"_s, callerNumber);
    QCOMPARE(m_line->bRemoteAccess, remoteAccess);
    // Control characters from the line are blanks before anything reads them.
    QCOMPARE(m_line->CurCall.CallerName, u"Ow  ner"_s);
}

void tst_callRules::callerTextOnReceipt_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("kept");
    const QString full = u"n"_s.repeated(frmLine::MaxCallerTextBytes);
    QTest::newRow("control characters") << u"Ow\r\n\x14\tner\x7f"_s << u"Ow    ner "_s;
    QTest::newRow("NUL") << u"A"_s + QChar(0) + u"B"_s << u"A B"_s;
    QTest::newRow("C1 controls") << u"A\u0080B\u0085C\u009b[1mD\u009f"_s << u"A B C [1mD "_s;
    // The characters just outside the range 7F to 9F stay as they are, which pins both ends of it.
    QTest::newRow("beside C1") << u"\u007e\u00a0\u00e9"_s << u"\u007e\u00a0\u00e9"_s;
    QTest::newRow("at the bound") << full << full;
    QTest::newRow("over the bound") << full + u"xyz"_s << full;
    QTest::newRow("a megabyte") << u"x"_s.repeated(1 << 20) << u"x"_s.repeated(frmLine::MaxCallerTextBytes);
    // 1 + 2 * 63 bytes fit; the 64th two-byte character would straddle the bound.
    QTest::newRow("character across the bound")
        << u"a"_s + u"\u00e9"_s.repeated(100) << u"a"_s + u"\u00e9"_s.repeated(63);
    // The bound is 128 bytes: after 127 letters the carriage return becomes the last blank that
    // fits, and the line feed is cut off.
    QTest::newRow("control characters past the bound")
        << full.left(127) + u"\r\n"_s << full.left(127) + u" "_s;
    // Direction marks, embeddings, overrides and isolates go, and every other format character with
    // them; line and paragraph separators are line ends, blanks as the others.
    QTest::newRow("right-to-left override") << u"\u202e4321555 - Your Bank"_s << u"4321555 - Your Bank"_s;
    // Eleven controls between twelve letters. They are removed, not turned into blanks, so the
    // letters close up.
    QTest::newRow("every direction control")
        << u"a\u200eb\u200fc\u202ad\u202be\u202cf\u202dg\u202eh\u2066i\u2067j\u2068k\u2069l"_s
        << u"abcdefghijkl"_s;
    // The last one lies outside the 16-bit range and is stored as a surrogate pair, so the text
    // must be examined by code point, not by QChar.
    QTest::newRow("zero-width and other format characters")
        << u"\ufeffA\u200bn\u200dn\u00ad\u2060\U000e0041"_s << u"Ann"_s;
    // U+2065 lies between format characters but is unassigned, so it stays: the rule goes by
    // category, not by a block of code points.
    QTest::newRow("unassigned beside them") << u"\u200d\u200ba\u2065\u206a"_s << u"a\u2065"_s;
    QTest::newRow("line and paragraph separators") << u"Ann\u2028Smith\u2029"_s << u"Ann Smith "_s;
    // Nothing to see is no name at all.
    QTest::newRow("zero-width space only") << u"\u200b"_s << QString();
    // Unicode classes the two Hangul fillers as letters although they show nothing, so a test for
    // blanks alone would let this name through.
    QTest::newRow("fillers and blanks only") << u"\u3164 \u115f\u00a0"_s << QString();
}

void tst_callRules::callerTextOnReceipt() {
    QFETCH(QString, received);
    QFETCH(QString, kept);
    QCOMPARE(frmLine::CleanCallerText(received), kept);
}

void tst_callRules::contactActionsMode_data() {
    QTest::addColumn<QString>("actionsMode");
    QTest::addColumn<bool>("mail");
    QTest::addColumn<bool>("program");

    QTest::newRow("as the general options") << u"1"_s << true << true;
    QTest::newRow("no forwarding: neither mail nor program") << u"2"_s << false << false;
    // The contact asks for mail but not for the program. That difference is what tells its own
    // options apart from the general ones, which have both on.
    QTest::newRow("the contact's own") << u"3"_s << true << false;
}

void tst_callRules::contactActionsMode() {
    QFETCH(QString, actionsMode);
    QFETCH(bool, mail);
    QFETCH(bool, program);
    QVERIFY(setSetting(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s));
    QVERIFY(setSetting(u"Forward\\App"_s, u"chkApp"_s, u"1"_s));
    common::ContactRecord contact;
    contact.ContactName = u"Eve"_s;
    contact.CallerNumber = u"5550003"_s;
    contact.AnswerMode = u"1"_s;
    contact.ActionsMode = actionsMode;
    contact.SendToMail = u"1"_s;
    contact.NoticeToApp = u"0"_s;
    QVERIFY(common::ContactBook::AppendContact(contact) > 0);
    loadLine();
    m_line->Tapi1_InComeCall();
    // Both actions are on before the caller is known, so any that is off afterwards was switched
    // off by the contact.
    QVERIFY(m_line->CallOptions.chkSendToMail && m_line->CallOptions.chkApp);

    m_line->Tapi1_CallerID(u"Eve"_s, u"5550003"_s);
    QCOMPARE(m_line->CurCall.Contact, u"Eve"_s);
    QCOMPARE(m_line->CallOptions.chkSendToMail, mail);
    QCOMPARE(m_line->CallOptions.chkApp, program);
}

void tst_callRules::greetingMissingDropsTheCall() {
    // No greeting chosen: the file to play is "\Greets\.wav", which is not there.
    QVERIFY(setSetting(u"Answer\\TabAnsweringMachine"_s, u"cmdRecordMessage"_s, u"1"_s));
    loadLine();
    offerCall(false);
    // Set between the offer and the answer, because the greeting is started when the connection is
    // reported. This is why offerCall stops short of answering here.
    m_line->bAnsweringMachine = true;
    QSignalSpy connected(m_tapi.get(), &EzTapi::Tapi::Connected);
    QCOMPARE(m_tapi->LineAnswer(), 0);
    QVERIFY(connected.wait(Deadline));
    QVERIFY(dropped());
    // No step may be left waiting, or a later end of play would start a recording on a dropped
    // call.
    QVERIFY(m_line->sNextStep.isEmpty());
    QVERIFY(!m_line->Wave1.IsRecording());

    // The play's failure is journalled twice, then the drop.
    const QString text = e2e::journalText();
    QCOMPARE(text.count(u" : PlayToLine:Wave1.StartPlayACM->"_s), 2);
    QVERIFY2(text.indexOf(u"StartPlayACM"_s) < text.indexOf(u" : Tapi.LineDrop(0)->"_s), qPrintable(text));
}

// The tests need an event loop for signals and timers but no windows, so they also run without a
// display.
QTEST_GUILESS_MAIN(tst_callRules)
#include "tst_callRules.moc"
