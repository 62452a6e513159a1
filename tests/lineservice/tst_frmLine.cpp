/*
 * Runs svc::frmLine against an EzTapi::Tapi whose devices come from environment variables, with
 * the settings, journal and program folder in a temporary directory. A test typically sets the
 * environment and settings, calls loadLine, then drives the form through OpenLine, a timer tick or
 * a text command given to udiIn_Received. The outcome is read from several sides: the Tapi's own
 * line state, the form's flags, the globals in mdlAutoMode and mdlGlobal, the stored settings and
 * the journal text. Those globals and the environment outlive the form, so init and cleanup put
 * them back around every test and data row.
 */
#include <thread>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Journal.h"
#include "ModemEmulator.h"
#include "ProgramLogs.h"
#include "RegionalFormat.h"
#include "SettingValues.h"
#include "SpVoice.h"
#include "SpeechEngine.h"
#include "Tapi.h"
#include "frmLine.h"
#include "mdlAutoMode.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using svc::frmLine;
namespace mdlAutoMode = svc::mdlAutoMode;
namespace mdlGlobal = svc::mdlGlobal;
using e2e::journalText;
using e2e::setSetting;
using e2e::settingValue;
using e2e::soundLog;

namespace {

// A window that never holds the time of day, and one that always does (an unreadable time).
const QString NeverFrom = u"9:00:00 AM"_s;
// The same time as NeverFrom in the other notation. Equal ends make an empty window, as the
// "equal" rows of timeWindow show.
const QString NeverTo = u"9:00"_s;
// One end that does not read as a time is enough to keep the window open; the readable 6:00 PM
// beside it then limits nothing.
const QString AlwaysFrom = u"soon"_s;
const QString AlwaysTo = u"6:00 PM"_s;

// The speech form as the line controller hands it the speech options.
class FakeSpeech final : public svc::SpeechForm {
public:
    // Each call is kept as one short text, such as "voice 1", so a single list comparison checks
    // the values, the order and that nothing was called twice.
    void TTSSetVoice(int voiceIndex) override { calls << u"voice "_s + QString::number(voiceIndex); }
    void SetRate(int rate) override { calls << u"rate "_s + QString::number(rate); }
    // Speaking and saving leave no trace in the list: the tests compare only the options handed
    // over.
    void SpeakIt(const QString&, int) override {}
    void StopSpeak() override {}
    void SaveTextToWav(const QString&, const QString&, int) override {}
    QStringList calls;
};

} // namespace

// Qt Test pairs each test slot with the _data slot of the same name and runs init and cleanup
// around every row, so a row cannot rely on what an earlier one left.
class tst_frmLine final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timeWindow_data();
    void timeWindow();
    void deviceChoice_data();
    void deviceChoice();
    void namedDeviceNotThere_data();
    void namedDeviceNotThere();
    void deviceDetailsLayout();
    void noLineDevices();
    void noLineDevicesSaysWhy();
    void onAndOff();
    void autoTimer_data();
    void autoTimer();
    void autoCommandStartsTheTimer();
    void openBeep_data();
    void openBeep();
    void serialPortPath();
    void recCallFlag_data();
    void recCallFlag();
    void callOut_data();
    void callOut();
    void lineVoiceOutput();
    void speechOptions_data();
    void speechOptions();
    void callOptionsFollowTheSettings();

private:
    frmLine& loadLine();

    // Serves as the program's home folder. It is replaced by the next init and not by cleanup, so
    // it still exists while the form and the Tapi are taken down.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Held by the test rather than the form, so that the real line state can be compared with the
    // form's own bLineOpen.
    std::unique_ptr<EzTapi::Tapi> m_tapi;
    // Built on *m_tapi and declared after it, so it is also destroyed first when the test object
    // goes.
    std::unique_ptr<frmLine> m_line;
};

void tst_frmLine::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    // Unset is not the same as empty: without the variable there is still a device 0 to open,
    // which onAndOff relies on, while noLineDevices sets an empty value to have none.
    qunsetenv("VELLUMOR_SIMLINES");
    qunsetenv("VELLUMOR_SIMCOM");
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    mdlGlobal::sAppName = QString::fromLatin1(mdlGlobal::ProductName);
    mdlGlobal::sAppPath = m_dir->path();
    // Starts as true so that serialPortPath, which expects false after loading, proves that the
    // setting was read.
    mdlGlobal::bCallerIdByTapi = true;
    mdlGlobal::lCommPort = 0;
    mdlGlobal::lSoundDev = 0;
    svc::mdlLog::bLogSys = 1;
    mdlAutoMode::sTimeOn.clear();
    mdlAutoMode::sTimeOff.clear();
    // 0 is also the value of an open line, and 1 that of a line closed or not opened. A test
    // expecting 0 therefore checks LineIsOpen or CommPortOpen as well.
    mdlAutoMode::nLineMode = 0;
    mdlAutoMode::bAutoMode = false;
}

// Runs after a failed test too. The form goes before the Tapi it was built on, and only then are
// the variables withdrawn. VELLUMOR_COM3 and VELLUMOR_MODEMS are cleared here alone, since init
// does not touch them.
void tst_frmLine::cleanup() {
    m_line.reset();
    m_tapi.reset();
    qunsetenv("VELLUMOR_SIMLINES");
    qunsetenv("VELLUMOR_SIMCOM");
    qunsetenv("VELLUMOR_COM3");
    qunsetenv("VELLUMOR_MODEMS");
}

// Initialises the Tapi before the form is made and loaded, and leaves the line closed. Variables
// naming devices are set before this call. Call it once per test: a second call would destroy the
// Tapi while the earlier form still refers to it. The form gets no speech form here; speechOptions
// builds its own.
frmLine& tst_frmLine::loadLine() {
    m_tapi = std::make_unique<EzTapi::Tapi>();
    m_tapi->LineInitialize();
    m_line = std::make_unique<frmLine>(*m_tapi, nullptr);
    m_line->Load();
    return *m_line;
}

void tst_frmLine::timeWindow_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("inside");

    // Both ends lie outside the window: 8:00:00 and 18:00:00 are out, 8:00:01 and 17:59:59 are in.
    QTest::newRow("day, at the start") << u"8:00:00 AM"_s << u"6:00:00 PM"_s << QTime(8, 0) << false;
    QTest::newRow("day, a second later") << u"8:00:00 AM"_s << u"6:00:00 PM"_s << QTime(8, 0, 1) << true;
    QTest::newRow("day, at the end") << u"8:00:00 AM"_s << u"6:00:00 PM"_s << QTime(18, 0) << false;
    QTest::newRow("day, a second before the end")
        << u"8:00:00 AM"_s << u"6:00:00 PM"_s << QTime(17, 59, 59) << true;
    QTest::newRow("day, before") << u"8:00:00 AM"_s << u"6:00:00 PM"_s << QTime(7, 0) << false;
    // Fractions of a second do not count: 8:00:00.600 is taken as 8:00:00, which equals the start
    // and so is outside.
    QTest::newRow("day, a part of the first second")
        << u"8:00:00 AM"_s << u"6:00:00 PM"_s << QTime(8, 0, 0, 600) << false;
    // A start later than the end spans midnight: from 22:00 to 06:00 both 23:00 and 05:00 are in
    // and noon is out. The two ends stay excluded here as well.
    QTest::newRow("night, late") << u"22:00"_s << u"06:00"_s << QTime(23, 0) << true;
    QTest::newRow("night, early") << u"22:00"_s << u"06:00"_s << QTime(5, 0) << true;
    QTest::newRow("night, noon") << u"22:00"_s << u"06:00"_s << QTime(12, 0) << false;
    QTest::newRow("night, at the start") << u"22:00"_s << u"06:00"_s << QTime(22, 0) << false;
    QTest::newRow("night, at the end") << u"22:00"_s << u"06:00"_s << QTime(6, 0) << false;
    // Equal ends mean no time at all, not a whole day: 15:00 is outside just as 9:00 is.
    QTest::newRow("equal, at that time") << u"9:00:00 AM"_s << u"9:00"_s << QTime(9, 0) << false;
    QTest::newRow("equal, another time") << u"9:00:00 AM"_s << u"9:00"_s << QTime(15, 0) << false;
    // The two ends may use different notations; 4:00:00 PM to 17:00 is one hour that holds 16:30.
    QTest::newRow("both forms") << u"4:00:00 PM"_s << u"17:00"_s << QTime(16, 30) << true;
    QTest::newRow("both forms, outside") << u"4:00:00 PM"_s << u"17:00"_s << QTime(15, 30) << false;
    // An empty or unreadable end makes the window hold any time. The times are picked to tell this
    // from a guessed value: with an empty start read as midnight, 20:00 would fall outside 0:00 to
    // 18:00, and with "noon" read as 12:00 it would fall outside 12:00 to 17:00.
    QTest::newRow("empty start") << QString() << u"6:00 PM"_s << QTime(20, 0) << true;
    QTest::newRow("empty end") << u"6:00 PM"_s << QString() << QTime(3, 0) << true;
    QTest::newRow("word") << u"noon"_s << u"17:00"_s << QTime(20, 0) << true;
}

void tst_frmLine::timeWindow() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QTime, now);
    QFETCH(bool, inside);
    QCOMPARE(mdlAutoMode::IsInTimeWindow(start, end, now), inside);
}

void tst_frmLine::deviceChoice_data() {
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<int>("detailLines");

    // The search does not stop at the first match: "A" fits devices 0 and 2, each match journals
    // its details, hence 2 blocks, and the later one is opened.
    QTest::newRow("last of two matches") << u"A;B;A"_s << u"A"_s << 2 << u"A"_s << 2;
    QTest::newRow("single match") << u"A;B;A"_s << u"B"_s << 1 << u"B"_s << 1;
    // With nothing chosen yet the first device is opened and its name becomes the stored choice.
    // No name was matched, so no details are journalled.
    QTest::newRow("empty setting") << u"A;B"_s << QString() << 0 << u"A"_s << 0;
}

void tst_frmLine::namedDeviceNotThere_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("no match") << u"C"_s;
    // Device names are compared with their case: "b" does not find the device "B".
    QTest::newRow("other case is no match") << u"b"_s;
}

// The owner's device is not there (unplugged, busy, not found yet): no other device is opened in its
// place and the owner's choice stays; the line opens when it is there.
void tst_frmLine::namedDeviceNotThere() {
    QFETCH(QString, stored);
    qputenv("VELLUMOR_SIMLINES", "A;B");
    // Keeps voice modems out of the search, so the named device cannot turn up while the test
    // runs.
    qputenv("VELLUMOR_MODEMS", "");
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, stored));

    frmLine& line = loadLine();
    line.OpenLine();

    QVERIFY(!m_tapi->LineIsOpen());
    QVERIFY(!line.bLineOpen);
    QCOMPARE(mdlAutoMode::nLineMode, 1);
    QCOMPARE(settingValue(u"Properties\\TabDevices"_s, u"cmbModemDev"_s), stored);
    QVERIFY2(journalText().contains(u"LineOpen:ErrOpenLine->The line device "_s + stored +
                                    u" is not there: the line opens when it is(0)"_s),
             qPrintable(journalText()));
    // Opening was not even tried on another device; a failed attempt would have left this entry
    // too.
    QVERIFY(!journalText().contains(u"OpenLine:Tapi1.LineOpen("_s));
}

void tst_frmLine::deviceChoice() {
    QFETCH(QString, devices);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, storedAfter);
    QFETCH(int, detailLines);
    qputenv("VELLUMOR_SIMLINES", devices.toUtf8());
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, stored));

    frmLine& line = loadLine();
    line.OpenLine();

    QVERIFY(m_tapi->LineIsOpen());
    QCOMPARE(m_tapi->LineIndex(), index);
    QVERIFY(line.bLineOpen);
    QCOMPARE(mdlAutoMode::nLineMode, 0);
    QCOMPARE(settingValue(u"Properties\\TabDevices"_s, u"cmbModemDev"_s), storedAfter);
    QCOMPARE(journalText().count(u"->Device Details -"_s), detailLines);
    // A journal entry reads " : source->text(number)" and ends with CR LF. The index in the source
    // is the zero-based place of the name in VELLUMOR_SIMLINES.
    QVERIFY(journalText().contains(u" : OpenLine:Tapi1.LineOpen("_s + QString::number(index) +
                                   u")->The operation completed successfully.(0)\r\n"_s));
}

void tst_frmLine::deviceDetailsLayout() {
    EzTapi::LineDevCaps caps;
    caps.deviceName = u"Modem"_s;
    caps.tapiCapability = true;
    // One capability is off so that both words, Yes and No, appear in the expected text.
    caps.voiceCapability = false;
    caps.monitorDigits = true;
    const QString indent(26, u' ');
    QCOMPARE(frmLine::DeviceDetails(3, caps),
             u"Device Details -\r\n"_s + indent + u"Line Index: 3\r\n"_s + indent +
                 u"Device Name: Modem\r\n"_s + indent + u"Tapi Capability: Yes\r\n"_s + indent +
                 u"Voice Capability: No\r\n"_s + indent + u"Monitor Digits: Yes"_s);

    // As journalled: an empty source, number 0.
    qputenv("VELLUMOR_SIMLINES", "Modem");
    // The setting has to name the device: an empty one would open the same device without
    // journalling its details.
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, u"Modem"_s));
    loadLine().OpenLine();
    QVERIFY(journalText().contains(u" : ->Device Details -\r\n"_s + indent + u"Line Index: 0\r\n"_s + indent +
                                   u"Device Name: Modem\r\n"_s + indent + u"Tapi Capability: Yes\r\n"_s +
                                   indent + u"Voice Capability: Yes\r\n"_s + indent +
                                   u"Monitor Digits: Yes(0)\r\n"_s));
}

void tst_frmLine::noLineDevices() {
    qputenv("VELLUMOR_SIMLINES", "");
    // No voice modem is looked for either: nothing can still come.
    qputenv("VELLUMOR_MODEMS", "");
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, u"Gone"_s));
    frmLine& line = loadLine();
    line.OpenLine();
    QVERIFY(!m_tapi->LineIsOpen());
    QVERIFY(!line.bLineOpen);
    QCOMPARE(mdlAutoMode::nLineMode, 1);
    // Nothing to put in its place: the setting stays.
    QCOMPARE(settingValue(u"Properties\\TabDevices"_s, u"cmbModemDev"_s), u"Gone"_s);
    QVERIFY(journalText().contains(u" : LineOpen:ErrOpenLine->"_s));
}

// No device at all: the journal says so, and why, rather than that the telephony interface is not
// initialised.
void tst_frmLine::noLineDevicesSaysWhy() {
    qputenv("VELLUMOR_SIMLINES", "");
    qputenv("VELLUMOR_MODEMS", "");
    // The line control journals through the line service's journal, as in the program.
    common::setSystemJournal([](const QString& source, const QString& text, qint32 number) {
        // The hook passes source, text and number, while WriteSys takes text, number and source.
        svc::mdlLog::WriteSys(text, number, source);
    });
    // The hook is shared by the whole process. A failing QVERIFY returns from the function at
    // once, so only a scope guard is sure to remove it before the next test.
    const auto detach = qScopeGuard([] { common::setSystemJournal({}); });
    frmLine& line = loadLine();
    line.OpenLine();
    QVERIFY(!m_tapi->LineIsOpen());
    const QString journal = journalText();
    QVERIFY2(!journal.contains(u"not initialized"_s), qPrintable(journal));
    QVERIFY2(journal.contains(u"LineOpen:ErrOpenLine->No line devices are available.(2)"_s),
             qPrintable(journal));
    QVERIFY2(
        journal.contains(
            u"Line devices->There is no line device: VELLUMOR_SIMLINES and VELLUMOR_MODEMS name none(0)"_s),
        qPrintable(journal));
}

void tst_frmLine::onAndOff() {
    frmLine& line = loadLine();
    line.udiIn_Received(u"ON"_s);
    QVERIFY(m_tapi->LineIsOpen());
    QCOMPARE(mdlAutoMode::nLineMode, 0);

    // The command closes the line during a call too.
    line.bInCall = true;
    // Automatic mode is switched on with its timer running to show that OFF ends both; otherwise a
    // later tick inside the window would open the line again.
    mdlAutoMode::bAutoMode = true;
    line.tmrAutoMode.start();
    // What follows the keyword's line does not matter to OFF.
    line.udiIn_Received(u"OFF\r\nanything"_s);
    QVERIFY(!m_tapi->LineIsOpen());
    QVERIFY(!line.bLineOpen);
    QCOMPARE(mdlAutoMode::nLineMode, 1);
    QVERIFY(!mdlAutoMode::bAutoMode);
    QVERIFY(!line.tmrAutoMode.isActive());
    QVERIFY(journalText().contains(u" : CloseLine->The operation completed successfully.(0)\r\n"_s));

    // Keywords are compared exactly.
    line.udiIn_Received(u"on"_s);
    line.udiIn_Received(u" ON"_s);
    QVERIFY(!m_tapi->LineIsOpen());
}

void tst_frmLine::autoTimer_data() {
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<bool>("inWindow");
    QTest::addColumn<bool>("openAfter");

    QTest::newRow("outside, open: closes") << true << false << false << false;
    QTest::newRow("inside, closed: opens") << false << false << true << true;
    QTest::newRow("inside, open: stays") << true << false << true << true;
    QTest::newRow("outside, closed: stays") << false << false << false << false;
    // A call freezes the line in its present state: the timer neither closes an open line nor, as
    // the next row shows, opens a closed one. The OFF command has no such restraint.
    QTest::newRow("outside during a call: stays open") << true << true << false << true;
    QTest::newRow("inside during a call: stays closed") << false << true << true << false;
}

void tst_frmLine::autoTimer() {
    QFETCH(bool, openBefore);
    QFETCH(bool, inCall);
    QFETCH(bool, inWindow);
    QFETCH(bool, openAfter);

    frmLine& line = loadLine();
    if (openBefore)
        line.OpenLine();
    // Confirms the starting point, in particular that loading the form alone does not open the
    // line.
    QCOMPARE(m_tapi->LineIsOpen(), openBefore);
    // Windows that hold never or always make the result independent of the clock on the test
    // machine.
    mdlAutoMode::sTimeOn = inWindow ? AlwaysFrom : NeverFrom;
    mdlAutoMode::sTimeOff = inWindow ? AlwaysTo : NeverTo;
    line.bInCall = inCall;

    // The tick is called directly, so no time passes and exactly one decision is tested.
    line.tmrAutoMode_Timer();
    QCOMPARE(m_tapi->LineIsOpen(), openAfter);
    QCOMPARE(line.bLineOpen, openAfter);
}

void tst_frmLine::autoCommandStartsTheTimer() {
    frmLine& line = loadLine();
    line.udiIn_Received(u"ON"_s);
    QVERIFY(m_tapi->LineIsOpen());

    // The fields after the keyword are the start and the end of the window, one per line, and are
    // kept as the text received.
    line.udiIn_Received(u"AUTO\r\n"_s + NeverFrom + u"\r\n"_s + NeverTo);
    QCOMPARE(mdlAutoMode::sTimeOn, NeverFrom);
    QCOMPARE(mdlAutoMode::sTimeOff, NeverTo);
    QVERIFY(mdlAutoMode::bAutoMode);
    // Switched by the timer's tick, not by the command.
    QVERIFY(m_tapi->LineIsOpen());
    // Waiting runs the event loop, which lets the timer fire. Now is outside the window and no
    // call is on, so a tick closes the line.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tapi->LineIsOpen(), 5000);
    QCOMPARE(mdlAutoMode::nLineMode, 1);
    // The window is not stored.
    QCOMPARE(settingValue(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s), QString());
}

void tst_frmLine::openBeep_data() {
    QTest::addColumn<QString>("soundControl");
    QTest::addColumn<bool>("beepFile");
    QTest::addColumn<bool>("played");

    QTest::newRow("on") << u"1"_s << true << true;
    QTest::newRow("off") << u"0"_s << true << false;
    // A beep that is not there does not keep the line from opening; the flag just stays false.
    QTest::newRow("on, no beep file") << u"1"_s << false << false;
}

void tst_frmLine::openBeep() {
    QFETCH(QString, soundControl);
    QFETCH(bool, beepFile);
    QFETCH(bool, played);
    if (beepFile)
        QVERIFY(
            QFile::copy(QStringLiteral(VELLUMOR_PROGRAM_DIR "/Beep.wav"), m_dir->filePath(u"Beep.wav"_s)));
    QVERIFY(setSetting(u"Properties\\TabGeneral"_s, u"chkModemSoundControl"_s, soundControl));

    frmLine& line = loadLine();
    line.OpenLine();
    QVERIFY(m_tapi->LineIsOpen());
    // Checked right after OpenLine, before the event loop runs again: the flag is already set when
    // the call returns, and the end of the beep clears it later.
    QCOMPARE(line.bPlayingBeep, played);
    if (played) {
        // The beep's end clears the flag and starts nothing else.
        QTRY_VERIFY_WITH_TIMEOUT(!line.bPlayingBeep, 10000);
        const QString text = soundLog().join(u'\n');
        QVERIFY2(text.contains(u"PLAY "_s) && text.contains(u"Beep.wav"_s), qPrintable(text));
    } else {
        QVERIFY(soundLog().isEmpty());
    }
}

void tst_frmLine::serialPortPath() {
    e2e::ModemEmulator modem;
    QVERIFY(modem.start());
    // Names COM port 3, and VELLUMOR_COM3 then leads that port to the emulator's path. Both are
    // needed before the form loads.
    qputenv("VELLUMOR_SIMCOM", "3");
    qputenv("VELLUMOR_COM3", QFile::encodeName(modem.portPath()));
    // "0" turns caller ID by Tapi off, which is what sends OpenLine on to the serial port.
    QVERIFY(setSetting(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s, u"0"_s));
    QFile scenario(m_dir->filePath(u"AT_Commands_Scenario.txt"_s));
    // The scenario file holds the commands for the modem, one per line; its single line is the
    // "AT" that the emulator is expected to receive below.
    QVERIFY(scenario.open(QIODevice::WriteOnly) && scenario.write("AT\r\n") == 4);
    scenario.close();
    frmLine& line = loadLine();
    line.OpenLine();

    QVERIFY(!mdlGlobal::bCallerIdByTapi);
    QCOMPARE(mdlGlobal::lCommPort, 3);
    // The telephony line is opened and closed again before the serial port is opened.
    QVERIFY(!m_tapi->LineIsOpen());
    QVERIFY(line.CommPortOpen());
    QCOMPARE(mdlAutoMode::nLineMode, 0);
    // The line is closed again by now, so only the journal can show that it was opened first.
    QVERIFY(journalText().contains(
        u" : OpenLine:Tapi1.LineOpen(0)->The operation completed successfully.(0)\r\n"_s));
    QVERIFY(journalText().contains(u" : CommConnect->Success open comm port3(0)\r\n"_s));
    QCOMPARE(modem.waitForCommand(), u"AT"_s);

    line.CloseLine(false);
    QVERIFY(!line.CommPortOpen());
    QCOMPARE(mdlAutoMode::nLineMode, 1);
    QVERIFY(journalText().contains(u" : CloseLine->CommDisconnect(0)\r\n"_s));
}

void tst_frmLine::recCallFlag_data() {
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("after");

    QTest::newRow("True") << false << u"RecCall\r\nTrue"_s << true;
    QTest::newRow("False") << true << u"RecCall\r\nFalse"_s << false;
    // A field that is no Boolean leaves the flag alone. It starts as true here because a fall back
    // to False would otherwise go unseen.
    QTest::newRow("not a Boolean") << true << u"RecCall\r\nmaybe"_s << true;
    QTest::newRow("no field") << false << u"RecCall"_s << false;
}

void tst_frmLine::recCallFlag() {
    QFETCH(bool, before);
    QFETCH(QString, command);
    QFETCH(bool, after);
    frmLine& line = loadLine();
    line.bRecordThisCall = before;
    line.udiIn_Received(command);
    QCOMPARE(line.bRecordThisCall, after);
}

// The two keywords differ in the call type and in bCallOutRec; number, name, response and day
// folder come out the same.
void tst_frmLine::callOut_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("callType");
    QTest::addColumn<bool>("recorded");

    QTest::newRow("CallOut") << u"CallOut"_s << u"1"_s << false;
    QTest::newRow("CallOutRec") << u"CallOutRec"_s << u"4"_s << true;
}

void tst_frmLine::callOut() {
    QFETCH(QString, keyword);
    QFETCH(QString, callType);
    QFETCH(bool, recorded);
    // The response text of an outgoing call is taken from this entry, so a known text is put there
    // to be found in CurCall.Response.
    svc::mdlTrans::sCallTexts[13] = u"Outgoing call"_s;
    QVERIFY(QDir(m_dir->path()).mkpath(u"Data/Log"_s));
    frmLine& line = loadLine();
    line.OpenLine();
    // A name left over from an earlier call, which the new call must replace with UNKNOWN.
    line.CurCall.CallerName = u"Ann"_s;
    // The spy has to be connected before the command, as it records only signals emitted after
    // that.
    QSignalSpy dialing(m_tapi.get(), &EzTapi::Tapi::Dialing);

    line.udiIn_Received(keyword + u"\r\n5551234"_s);

    QCOMPARE(line.CurCall.CallType, callType);
    QCOMPARE(line.CurCall.CallerNumber, u"5551234"_s);
    QCOMPARE(line.CurCall.CallerName, u"UNKNOWN"_s);
    QCOMPARE(line.CurCall.Response, u"Outgoing call"_s);
    QCOMPARE(line.bCallOutRec, recorded);
    // The day folder is the one of the call's date, as the call took it from the clock.
    const QDate day = common::parseDate(line.CurCall.CallDate);
    // One day of difference is allowed because midnight may pass between the call and this check.
    QVERIFY2(qAbs(day.daysTo(QDate::currentDate())) <= 1, qPrintable(line.CurCall.CallDate));
    QCOMPARE(line.sDayFolderPath, m_dir->path() + u"\\Data\\Log\\"_s + day.toString(u"yyyy"_s) + u'\\' +
                                      day.toString(u"MM"_s) + u'\\' + day.toString(u"dd"_s) + u'\\');
    QVERIFY(QDir(m_dir->filePath(u"Data/Log/"_s + day.toString(u"yyyy/MM/dd"_s))).exists());
    // wait returns true only for a signal emitted while it waits, so dialing is announced from the
    // event loop after the command has returned.
    QVERIFY(dialing.wait(5000));
}

void tst_frmLine::lineVoiceOutput() {
    frmLine& line = loadLine();
    if (!::speech::SpeechEngine::isInstalled())
        QSKIP("the speech engine is not installed");
    // The line's wave output exists only while the line is open.
    QVERIFY(!line.SetLineVoiceOutput(1000));
    // The refusal is reported twice, by the return value and in the journal.
    QVERIFY(journalText().contains(u" : ->ErrSetTTSLineOutput:"_s));

    line.OpenLine();
    const int output = m_tapi->LineGetID(EzTapi::Tapi::WaveOutClass);
    QCOMPARE(output, 1000);
    QVERIFY(line.SetLineVoiceOutput(output));
    // Routing to the line also switches the voice to the 8 kHz, 16-bit mono format.
    QCOMPARE(line.Voice->audioOutputStreamFormat(), int(SAFT8kHz16BitMono));
}

void tst_frmLine::speechOptions_data() {
    QTest::addColumn<QString>("voice");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("calls");
    // The line voice afterwards; a skipped step leaves the first voice and rate 0.
    QTest::addColumn<int>("lineVoice");
    QTest::addColumn<int>("lineRate");

    QTest::newRow("both") << u"1"_s << u"-4"_s << QStringList{u"voice 1"_s, u"rate -4"_s} << 1 << -4;
    // 2.5 becomes 2 and not 3.
    QTest::newRow("rate rounded") << u"0"_s << u"2.5"_s << QStringList{u"voice 0"_s, u"rate 2"_s} << 0 << 2;
    // The two options are applied independently: without a voice the rate is still set, and in the
    // next row an unreadable rate does not undo the voice.
    QTest::newRow("no voice setting") << QString() << u"3"_s << QStringList{u"rate 3"_s} << 0 << 3;
    QTest::newRow("unreadable rate") << u"1"_s << u"fast"_s << QStringList{u"voice 1"_s} << 1 << 0;
}

void tst_frmLine::speechOptions() {
    QFETCH(QString, voice);
    QFETCH(QString, rate);
    QFETCH(QStringList, calls);
    QFETCH(int, lineVoice);
    QFETCH(int, lineRate);
    // Declared before the form that holds its address, so that it is destroyed after it.
    FakeSpeech speech;
    // LineInitialize is not called: speech options need no telephone line.
    m_tapi = std::make_unique<EzTapi::Tapi>();
    frmLine line(*m_tapi, &speech);
    line.Load();
    // Drops whatever Load handed over. The settings are changed only after loading, so the calls
    // compared below come from GetTTSProp reading them afresh.
    speech.calls.clear();
    QVERIFY(setSetting(u"Properties\\TabTTS"_s, u"TTSVoices"_s, voice));
    QVERIFY(setSetting(u"Properties\\TabTTS"_s, u"sldrTTS"_s, rate));

    line.udiIn_Received(u"GetTTSProp"_s);
    QCOMPARE(speech.calls, calls);
    // The calls to the speech form are checked before this point because they do not need the
    // engine; only the line voice does.
    if (!::speech::SpeechEngine::isInstalled())
        QSKIP("the speech engine is not installed");
    // The line voice is made once the engine has started, with the choices made before.
    QTRY_VERIFY(line.Voice);
    // The setting is the zero-based place of the voice in the engine's list: "1" gives Item(1).
    QCOMPARE(line.Voice->Voice(), *line.Voice->GetVoices().Item(lineVoice));
    QCOMPARE(line.Voice->Rate(), lineRate);
}

// Each call starts from the settings as they are then, whoever changed them since the last call, and
// not from what the last call made of them; a setting that does not convert is journalled every time.
void tst_frmLine::callOptionsFollowTheSettings() {
    frmLine& line = loadLine();
    const QString answer = u"Answer\\TabAnsweringMachine"_s;
    // Reloads the options each time before reading the number, as the start of a call would.
    const auto numberOfRings = [&] {
        line.LoadCallOptions();
        return line.CallOptions.txtNumOfRing;
    };
    QVERIFY(setSetting(answer, u"txtNumOfRing"_s, u"3"_s));
    QCOMPARE(numberOfRings(), qint16(3));
    // Another connection to the settings, as another program has.
    bool written = false;
    // Joined at once, so the write is finished and its result can be read without a race before
    // the options are loaded again.
    std::thread([&] { written = setSetting(answer, u"txtNumOfRing"_s, u"5"_s); }).join();
    QVERIFY(written);
    QCOMPARE(numberOfRings(), qint16(5));

    // Stands for what a call changes while it runs; loading must bring both values back to the
    // settings.
    line.CallOptions.chkApp = true;
    line.RemoteAccess.RCPlay = u"9"_s;
    line.LoadCallOptions();
    QVERIFY(!line.CallOptions.chkApp);
    QCOMPARE(line.RemoteAccess.RCPlay, u"4"_s); // the play key of the first settings

    // "many" is no number: the result is 0, not the 5 read before. The second load repeats the
    // failure, and the count of 2 shows that each load journals it.
    QVERIFY(setSetting(answer, u"txtNumOfRing"_s, u"many"_s));
    QCOMPARE(numberOfRings(), qint16(0));
    QCOMPARE(numberOfRings(), qint16(0));
    QCOMPARE(journalText().count(u"ErrSetDefaultCallOption->Type mismatch"_s), 2);
}

// Runs with a QCoreApplication: timers and queued signals work, and no display is needed.
QTEST_GUILESS_MAIN(tst_frmLine)
#include "tst_frmLine.moc"
