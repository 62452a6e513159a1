/*
 * Drives frmMain with fake parts and checks what it loads, calls, stores and journals. The form
 * gets factories from fakeParts, and the objects they make append to one shared list, events,
 * which so shows the order across speech, web access, telephony and line. init writes a language
 * file and settings with which a start succeeds; a test changes what it needs before Load, often
 * clears events after it, and passes channel texts straight to uDiTTS_Received or
 * udiProc_Received. Program-wide values outlive a form, so init resets them too.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramLogs.h"
#include "SettingValues.h"
#include "WaveFormats.h"
#include "frmMain.h"
#include "mdlAutoMode.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace svc;
using e2e::journalMessages;
using e2e::setSetting;
using e2e::settingValue;

namespace {

// What the fakes saw, in order, with what the program-wide values held at that moment.
QStringList events;

// Writes down each call with its arguments, so a test can check both the order of the calls and
// the values the form worked out.
class FakeSpeech final : public SpeechForm {
public:
    FakeSpeech() {
        events << u"load frmTTS text1=%1 formats=%2"_s.arg(mdlTrans::sCallTexts[1])
                      .arg(mdlWaveFormats::WaveFormats[0].wFormatTag);
    }
    ~FakeSpeech() override { events << u"unload frmTTS"_s; }
    void TTSSetVoice(int voiceIndex) override { events << u"TTSSetVoice %1"_s.arg(voiceIndex); }
    void SetRate(int rate) override { events << u"SetRate %1"_s.arg(rate); }
    void SpeakIt(const QString& text, int device) override {
        events << u"SpeakIt %1 on %2"_s.arg(text).arg(device);
    }
    void StopSpeak() override { events << u"StopSpeak"_s; }
    void SaveTextToWav(const QString& text, const QString& path, int device) override {
        events << u"SaveTextToWav %1 %2 on %3"_s.arg(text, path).arg(device);
    }
};

class FakeWeb final : public LoadedPart {
public:
    explicit FakeWeb(const frmMain& form) {
        // Reads the port from the form while it is being built, so the form must have set
        // RCWWWPort before it asks for the web part.
        events << u"load frmHTTP port=%1 formats=%2 log=%3"_s.arg(form.RCWWWPort)
                      .arg(mdlWaveFormats::WaveFormats[0].wFormatTag)
                      .arg(mdlLog::bLogSys);
    }
    ~FakeWeb() override { events << u"unload frmHTTP"_s; }
};

// The result is chosen by the test: 0 lets the start go on, and another value stops it after
// LineInitialize.
class FakeTapi final : public TelephonyControl {
public:
    explicit FakeTapi(int result) : m_result(result) {}
    int LineInitialize() override {
        events << u"LineInitialize"_s;
        return m_result;
    }
    QString ErrorText(int code) const override { return u"code %1"_s.arg(code); }

private:
    int m_result;
};

class FakeLine final : public LineForm {
public:
    // Both times are taken at construction, which shows that they were read from the settings
    // before the line form was loaded.
    FakeLine() { events << u"load frmLine on=%1 off=%2"_s.arg(mdlAutoMode::sTimeOn, mdlAutoMode::sTimeOff); }
    ~FakeLine() override { events << u"unload frmLine"_s; }
    void OpenLine() override { events << u"OpenLine"_s; }
};

// "Card A" stands at 0 and at 2, so a search by name that keeps the last match gives 2 for it,
// while "Card B" gives 1.
class FakeDevices final : public SoundDeviceList {
public:
    int DeviceCount() const override { return 3; }
    QString DeviceName(int index) const override {
        return QStringList{u"Card A"_s, u"Card B"_s, u"Card A"_s}.value(index);
    }
};

// Returns factories and not objects, so that a part comes into being, and leaves its line in
// events, at the moment the form asks for it.
HostParts fakeParts(int tapiResult) {
    HostParts parts;
    parts.loadSpeech = [] { return std::make_unique<FakeSpeech>(); };
    parts.loadWeb = [](frmMain& form) { return std::make_unique<FakeWeb>(form); };
    // The result is captured by value, as the factory is called after this function has returned.
    parts.makeTelephony = [tapiResult] { return std::make_unique<FakeTapi>(tapiResult); };
    parts.loadLine = [](frmMain&) { return std::make_unique<FakeLine>(); };
    parts.makeSoundDevices = [] { return std::make_unique<FakeDevices>(); };
    return parts;
}

} // namespace

class tst_frmMain final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void startUpOrder();
    void telephonyFailureStopsTheStart();
    void lineState_data();
    void lineState();
    void soundDevice_data();
    void soundDevice();
    void processCommands();
    void webPort_data();
    void webPort();
    void openWebWithNothingToLoad();
    void unloadCommand_data();
    void unloadCommand();
    void speechCommands_data();
    void speechCommands();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_frmMain::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    QVERIFY(QDir(m_dir->path()).mkpath(u"Trans"_s));
    QFile language(m_dir->filePath(u"Trans/Test.txt"_s));
    QVERIFY(language.open(QIODevice::WriteOnly));
    for (int n = 1; n <= 1000; ++n)
        language.write("line " + QByteArray::number(n) + "\r\n");
    // Closed by hand so that the buffered lines are on disk before a form reads them.
    language.close();

    mdlGlobal::sAppName = u"Vellumor 1.1"_s;
    mdlGlobal::sAppPath = m_dir->path();
    mdlGlobal::lSoundDev = 0;
    mdlLog::bLogSys = 0;
    mdlLog::bLogWWW = 0;
    mdlAutoMode::sTimeOn.clear();
    mdlAutoMode::sTimeOff.clear();
    mdlAutoMode::nLineMode = 0;
    mdlAutoMode::bAutoMode = false;
    // Emptied so that a text found after Load must come from the file written above and not from
    // an earlier test.
    mdlTrans::sCallTexts.fill(QString());
    mdlWaveFormats::WaveFormats.fill(mdlWaveFormats::WaveFormatRecord{});
    // Forms of the previous test have been destroyed by now, and their parts may have added unload
    // lines on the way.
    events.clear();

    QVERIFY(setSetting(u"Language"_s, u"Select"_s, u"Test.txt"_s));
    QVERIFY(setSetting(u"Properties\\TabLog"_s, u"chkLogSys"_s, u"1"_s));
    QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, u"8080"_s));
    QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s));
    QVERIFY(setSetting(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s, u"8:00 AM"_s));
    QVERIFY(setSetting(u"Properties\\TabLineStat"_s, u"txtTimeOff"_s, u"6:00 PM"_s));
    QVERIFY(setSetting(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s));
    // "Card B" has index 1 in the fake list, which is the device number the speech tests expect.
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s, u"Card B"_s));
}

void tst_frmMain::startUpOrder() {
    frmMain form(fakeParts(0));
    form.Load();
    // The web part sees formats=1 where the speech part saw 0, so the formats are filled between
    // the two. log=1 shows that the journal flag had been read by then.
    QCOMPARE(events, QStringList({u"load frmTTS text1=line 1 formats=0"_s,
                                  u"load frmHTTP port=8080 formats=1 log=1"_s, u"LineInitialize"_s,
                                  u"load frmLine on=8:00 AM off=6:00 PM"_s, u"OpenLine"_s}));
    // "code 0" is the fake's text for the result of LineInitialize; the 0 in brackets is the
    // number passed to the journal, and it stays 0 when telephony fails too.
    QCOMPARE(journalMessages(),
             QStringList({u"->Opening Vellumor 1.1 Process(0)"_s, u"->Init Tapi->code 0(0)"_s}));
    QCOMPARE(form.Caption, u"Vellumor 1.1"_s);
    QCOMPARE(mdlTrans::sCallTexts[20], u"line 20"_s);
    QCOMPARE(form.RCWWWAllow, 1);
    // init stores no start page, so this is the value the form falls back to.
    QCOMPARE(form.RCWWWStartPage, u"Calls"_s);
    QCOMPARE(mdlGlobal::lSoundDev, 1);
    for (const QString& name : {u"frmMain"_s, u"frmTTS"_s, u"frmHTTP"_s, u"frmLine"_s})
        QVERIFY2(mdlGlobal::IsFormLoaded(name), qPrintable(name));

    events.clear();
    QSignalSpy unloaded(&form, &frmMain::Unloaded);
    form.Unload();
    // Parts go in the reverse order of their loading: line, web access, speech.
    QCOMPARE(events, QStringList({u"unload frmLine"_s, u"unload frmHTTP"_s, u"unload frmTTS"_s}));
    QCOMPARE(unloaded.count(), 1);
    for (const QString& name : {u"frmMain"_s, u"frmTTS"_s, u"frmHTTP"_s, u"frmLine"_s})
        QVERIFY2(!mdlGlobal::IsFormLoaded(name), qPrintable(name));
}

void tst_frmMain::telephonyFailureStopsTheStart() {
    QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"0"_s));
    // A start that gets as far as the sound device replaces "0" by the device's name. It is still
    // "0" at the end of this test, so that step was not reached.
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s, u"0"_s));
    frmMain form(fakeParts(5));
    form.Load();
    QCOMPARE(events, QStringList({u"load frmTTS text1=line 1 formats=0"_s, u"LineInitialize"_s}));
    QCOMPARE(journalMessages(),
             QStringList({u"->Opening Vellumor 1.1 Process(0)"_s, u"->Can't Init Tapi->code 5(0)"_s}));
    QCOMPARE(settingValue(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s), u"0"_s);
    QVERIFY(!mdlGlobal::IsFormLoaded(u"frmLine"_s));

    // The form still answers its channels.
    events.clear();
    form.uDiTTS_Received(u"StopSay"_s);
    // Web access was off at the start, so this command loads the web part for the first time,
    // although telephony had failed.
    form.udiProc_Received(u"OPEN_WEB"_s);
    QCOMPARE(events, QStringList({u"StopSpeak"_s, u"load frmHTTP port=8080 formats=1 log=1"_s}));
}

void tst_frmMain::lineState_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("lineMode");
    QTest::addColumn<bool>("autoMode");
    // "0" opens the line, "1" leaves it closed and sets nLineMode to 1, "2" opens it and turns
    // bAutoMode on. Any other text, the empty one included, does none of these.
    QTest::newRow("open") << u"0"_s << true << 0 << false;
    QTest::newRow("closed") << u"1"_s << false << 1 << false;
    QTest::newRow("automatic") << u"2"_s << true << 0 << true;
    QTest::newRow("other") << u"3"_s << false << 0 << false;
    QTest::newRow("empty") << QString() << false << 0 << false;
}

void tst_frmMain::lineState() {
    QFETCH(QString, value);
    QFETCH(bool, opened);
    QFETCH(int, lineMode);
    QFETCH(bool, autoMode);
    QVERIFY(setSetting(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, value));
    mdlAutoMode::nLineMode = 0;
    frmMain form(fakeParts(0));
    form.Load();
    QCOMPARE(events.contains(u"OpenLine"_s), opened);
    QCOMPARE(mdlAutoMode::nLineMode, lineMode);
    QCOMPARE(mdlAutoMode::bAutoMode, autoMode);
}

void tst_frmMain::soundDevice_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("journalled");
    // "0" is replaced in the settings by the name of device 0, "Card A", which is also journalled.
    // The index is then looked up by that name and comes out as 2, the later of the two.
    QTest::newRow("first device asked") << u"0"_s << u"Card A"_s << 2 << true;
    QTest::newRow("by name") << u"Card B"_s << u"Card B"_s << 1 << false;
    // A name that no device has is left in the settings as it is, and the index falls back to 0.
    QTest::newRow("unknown name") << u"Gone"_s << u"Gone"_s << 0 << false;
    QTest::newRow("empty") << QString() << QString() << 0 << false;
}

void tst_frmMain::soundDevice() {
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(bool, journalled);
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s, value));
    frmMain form(fakeParts(0));
    form.Load();
    QCOMPARE(settingValue(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s), stored);
    QCOMPARE(mdlGlobal::lSoundDev, index);
    QCOMPARE(journalMessages().contains(u"->Card A(0)"_s), journalled);
}

void tst_frmMain::processCommands() {
    frmMain form(fakeParts(0));
    form.Load();
    events.clear();

    // Changed after Load, so port 9090 in the event shows that OPEN_WEB reads the setting again.
    QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, u"9090"_s));
    form.udiProc_Received(u"OPEN_WEB"_s);
    // The running server is unloaded before the new one is loaded, so the two do not exist at the
    // same time.
    QCOMPARE(events, QStringList({u"unload frmHTTP"_s, u"load frmHTTP port=9090 formats=1 log=1"_s}));
    QCOMPARE(settingValue(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s), u"1"_s);

    events.clear();
    form.udiProc_Received(u"CLOSE_WEB"_s);
    QCOMPARE(events, QStringList({u"unload frmHTTP"_s}));
    QVERIFY(!form.webServer());
    QCOMPARE(settingValue(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s), u"0"_s);

    // GETSOUNDINDEX looks the stored name up again: "Card A" moves the device from 1 to 2 without
    // a new start.
    QVERIFY(setSetting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s, u"Card A"_s));
    form.udiProc_Received(u"GETSOUNDINDEX"_s);
    QCOMPARE(mdlGlobal::lSoundDev, 2);

    events.clear();
    // The web part is closed at this point, so a text wrongly taken for OPEN_WEB would show as a
    // load. Case, a trailing blank and a further field each make the text unknown.
    for (const QString& text : {u"open_web"_s, u"OPEN_WEB "_s, u"OPEN_WEB\r\nx"_s, QString()})
        form.udiProc_Received(text);
    QCOMPARE(events, QStringList());
}

void tst_frmMain::webPort_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("port");
    // A missing or blank setting gives 8080, while a text that is no number gives 0 and not the
    // default.
    QTest::newRow("never set") << QString() << 8080;
    QTest::newRow("blank") << u" "_s << 8080;
    QTest::newRow("set") << u"9090"_s << 9090;
    QTest::newRow("no number") << u"web"_s << 0;
}

void tst_frmMain::webPort() {
    QFETCH(QString, stored);
    QFETCH(int, port);
    // A null QString stands for "never set". init has stored a port, so it must be removed here;
    // storing an empty text would be a different case.
    if (stored.isNull())
        QVERIFY(e2e::removeSetting(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s));
    else
        QVERIFY(setSetting(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, stored));
    frmMain form(fakeParts(0));
    form.Load();
    QCOMPARE(form.RCWWWPort, port);
    QVERIFY(events.contains(u"load frmHTTP port=%1 formats=1 log=1"_s.arg(port)));
}

void tst_frmMain::openWebWithNothingToLoad() {
    HostParts parts = fakeParts(0);
    // The factory gives a null pointer. The form must then keep no server, leave frmHTTP out of
    // the loaded forms and journal a line for each attempt.
    parts.loadWeb = [](frmMain&) { return std::unique_ptr<LoadedPart>(); };
    frmMain form(std::move(parts));
    form.Load();
    form.udiProc_Received(u"OPEN_WEB"_s);
    QVERIFY(!form.webServer());
    QVERIFY(!mdlGlobal::IsFormLoaded(u"frmHTTP"_s));
    // Once at start (web access is on) and once for the command.
    QCOMPARE(journalMessages().count(u"OpenWeb->No web access server to load(0)"_s), 2);
}

void tst_frmMain::unloadCommand_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unloads");
    QTest::newRow("exact") << u"UNLOAD"_s << true;
    QTest::newRow("with a field") << u"UNLOAD\r\nx"_s << false;
    QTest::newRow("lower case") << u"unload"_s << false;
    QTest::newRow("trailing blank") << u"UNLOAD "_s << false;
}

void tst_frmMain::unloadCommand() {
    QFETCH(QString, text);
    QFETCH(bool, unloads);
    frmMain form(fakeParts(0));
    form.Load();
    // Watches from before the command, so that an unload during the call would be counted as well.
    QSignalSpy unloaded(&form, &frmMain::Unloaded);
    form.udiProc_Received(text);
    // A marker command queued behind it: once it has run, an unload would have happened too.
    form.udiProc_Received(u"CLOSE_WEB"_s);
    QTRY_COMPARE(events.contains(u"unload frmTTS"_s), unloads);
    // In the rows that must not unload, the wait above is satisfied at once; running the events
    // once more gives a late unload the chance to show.
    QCoreApplication::processEvents();
    QCOMPARE(unloaded.count(), unloads ? 1 : 0);
    QCOMPARE(form.IsLoaded(), !unloads);
}

void tst_frmMain::speechCommands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Fields are parted by CR LF: text, voice, rate. Voice and rate are set before the text is
    // spoken, and device 1 comes from the "Card B" that init stored.
    QTest::newRow("test say") << u"TestTTSSay\r\nhello\r\n2\r\n-3"_s
                              << QStringList{u"TTSSetVoice 2"_s, u"SetRate -3"_s, u"SpeakIt hello on 1"_s};
    // Fields that are missing count as 0, so voice and rate are still set.
    QTest::newRow("test say short") << u"TestTTSSay\r\nhello"_s
                                    << QStringList{u"TTSSetVoice 0"_s, u"SetRate 0"_s,
                                                   u"SpeakIt hello on 1"_s};
    // Say takes the one field after its name, so a text with a line break is spoken up to the
    // break.
    QTest::newRow("say up to the break")
        << u"Say\r\nfirst\r\nsecond"_s << QStringList{u"SpeakIt first on 1"_s};
    // The missing text is passed on as an empty one, hence the two blanks in the expected line.
    QTest::newRow("say without text") << u"Say"_s << QStringList{u"SpeakIt  on 1"_s};
    QTest::newRow("stop") << u"StopSay"_s << QStringList{u"StopSpeak"_s};
    QTest::newRow("make wave") << u"MakeWave\r\nhi\r\n/tmp/x.wav"_s
                               << QStringList{u"SaveTextToWav hi /tmp/x.wav on 1"_s};
    // Command names are matched with their case, so "say" calls nothing.
    QTest::newRow("unknown") << u"say\r\nhello"_s << QStringList();
}

void tst_frmMain::speechCommands() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    frmMain form(fakeParts(0));
    form.Load();
    // Drops the lines of the start, so that the list holds the effect of the one text sent next.
    events.clear();
    form.uDiTTS_Received(text);
    QCOMPARE(events, expected);
}

QTEST_GUILESS_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
