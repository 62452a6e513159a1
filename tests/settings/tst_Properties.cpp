#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Autostart.h"
#include "Balloons.h"
#include "FakeDialogs.h"
#include "ModalWindow.h"
#include "PropertiesFixture.h"
#include "RegionalFormat.h"
#include "TextOrder.h"
#include "cSlider.h"
#include "frmInfo.h"
#include "mdlFunctions.h"
#include "NTServiceControl.h"
#include "ServiceFiles.h"
#include "mdlModemState.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString General = u"Properties\\TabGeneral"_s;
const QString Devices = u"Properties\\TabDevices"_s;
const QString LineStat = u"Properties\\TabLineStat"_s;
const QString Speech = u"Properties\\TabTTS"_s;
const QString Log = u"Properties\\TabLog"_s;
// Written as the window's time lists write them. A list holds the 24 full hours with the index
// equal to the hour, so this one is item 16 and the next is item 8.
const QString Four = u"4:00:00 PM"_s;
const QString Eight = u"8:00:00 AM"_s;
// Sent last on a channel after whatever OK sent: once it arrived, nothing else can come.
const QString Marker = u"MARK"_s;

// The voices the line service publishes, as it does at its start.
bool publishVoices(const QStringList& names) {
    RegistryRoutines voices(u"TTS51"_s);
    voices.CreateKey();
    for (const QString& name : names)
        if (!voices.SetRegistryValue(name, QString()))
            return false;
    return true;
}

} // namespace

// The Properties window: its first opening, what OK stores and what it tells the line service, the
// line-state page, the number box, the device report and probe, start at logon and the service mode.
class tst_Properties final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstOpening();
    void okStoresEveryPage();
    void okMessages_data();
    void okMessages();
    void lineStateReportsChooseTheOption();
    void cancelRestoresTheStoredValues();
    void timesKeepTheirOrderRightToLeft();
    void numberBoxTakesDigitsOnly();
    void numberBoxTakesWhatTheLineServiceReads();
    void deviceReport();
    void callerIdProbe_data();
    void callerIdProbe();
    void speechTest();
    void autostart();
    void autostartFailureKeepsTheWindowOpen_data();
    void autostartFailureKeepsTheWindowOpen();
    void diaryFolders();
    void hiddenServiceManagerEntry_data();
    void hiddenServiceManagerEntry();
    void serviceModeBothWays();
    void runningServiceSurvivesAnUnchangedOk();

private:
    std::unique_ptr<PropertiesFixture> m_f;
    // Stands in for the user's configuration folder, so the autostart entry the tests write goes
    // here and not into the real one.
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_Properties::init() {
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Set before the window exists, so that the window looks for the autostart entry in the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    m_f = std::make_unique<PropertiesFixture>();
    QVERIFY(m_f->make());
    mdlFunctions::bAppExiting = false;
    mdlModemState::bAutoMode = false;
    mdlModemState::nLineMode = 0;
    // Kept with its closing slash, unlike the folder's root, which has none.
    NTServiceControl::sAppPath = m_f->link.folder->root() + u'/';
    NTServiceControl::bRunAsProc = false;
    // What the service manager's load started, and its watch that starts it again, are not this
    // window's.
    m_f->link.proc->tmrWatch.stop();
    m_f->link.launcher->started.clear();
}

namespace {

// The stand-in for the line service's program that runs as the system service.
bool installServiceProgram(const e2e::ProgramFolder& folder) {
    const QString program = folder.path(u"Dunlivo"_s);
    // QFile::copy does not overwrite, so a program already in place has to go first. The result is
    // ignored because there may be none.
    QFile::remove(program);
    return QFile::copy(QStringLiteral(SERVICE_TESTEE), program) &&
           QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
}

} // namespace

void tst_Properties::cleanup() {
    // Done after all tests, also those that install nothing. The service must be gone before the
    // fixture is dropped, because its program file lies in the fixture's folder; state 0 is what
    // the service control gives when no service is installed.
    NTServiceControl::RemoveNTService();
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), 0, 15000);
    NTServiceControl::bRunAsProc = false;
    m_f.reset();
    // callerIdProbe sets this variable, and it would otherwise stay for the rest of the process.
    qunsetenv("VELLUMOR_SIMCOM");
}

// With nothing stored, the window must not invent choices: no box is checked and no line state is
// picked, yet the lists still need sensible starting entries.
void tst_Properties::firstOpening() {
    // The program folder journals; here nothing is stored at all.
    QVERIFY(m_f->link.folder->removeSetting(Log, u"chkLogSys"_s));
    QVERIFY(m_f->link.folder->removeSetting(LineStat, u"cmbLineStat"_s));
    QVERIFY(publishVoices({u"Voice One"_s, u"Voice Two"_s}));
    frmProperties& w = m_f->shown();
    for (const QCheckBox* box : w.findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(m_f->control<QLineEdit>(u"txtlNumOfItemsInLast"_s)->text(), QString());
    for (const QRadioButton* option : w.findChildren<QRadioButton*>())
        QVERIFY2(!option->isChecked(), qPrintable(option->objectName()));
    auto* from = m_f->control<QComboBox>(u"txtTimeOn"_s);
    // The time lists are enabled here although automatic is not chosen; they follow the option
    // only once one has been set, as lineStateReportsChooseTheOption checks.
    QVERIFY(from->isEnabled());
    QCOMPARE(from->count(), 24);
    QCOMPARE(from->itemText(0), common::longTime(QTime(0, 0)));
    QCOMPARE(from->itemText(16), Four);
    QCOMPARE(m_f->control<QComboBox>(u"TTSVoices"_s)->currentText(), u"Voice One"_s);
    QCOMPARE(m_f->control<cSlider>(u"sldrTTS"_s)->Value(), 0);
    QCOMPARE(m_f->control<QComboBox>(u"cmbLogFor"_s)->currentText(), mdlTrans::sTrans(606));
    // The two device lists start differently: the sound list on its first entry, the modem list
    // with nothing chosen (-1), although it offers two.
    QCOMPARE(m_f->control<QComboBox>(u"cmbSoundDev"_s)->currentIndex(), 0);
    auto* modems = m_f->control<QComboBox>(u"cmbModemDev"_s);
    QCOMPARE(modems->count(), 2);
    QCOMPARE(modems->currentIndex(), -1);
    // Filling the window must not count as choosing a line state, or the next OK would send one to
    // the line service.
    QVERIFY(!w.bModemStateClicked);
}

// Changes something on all six pages before a single OK, which shows that OK stores pages that are
// not in front too.
void tst_Properties::okStoresEveryPage() {
    QVERIFY(m_f->link.folder->removeSetting(Log, u"chkLogSys"_s));
    QVERIFY(m_f->link.folder->removeSetting(LineStat, u"cmbLineStat"_s));
    QVERIFY(publishVoices({u"Voice One"_s, u"Voice Two"_s}));
    QVERIFY(m_f->store(General, u"txtlNumOfItemsInLast"_s, u"12"_s));
    // Both cached flags start false, so finding them true at the end can only come from this OK.
    mdlFunctions::bMarkAsReadInPlay = false;
    mdlFunctions::bDblClickOnCallOpenCallDetails = false;
    frmProperties& w = m_f->shown();
    m_f->click(u"chkListMessagesOnly"_s);
    m_f->click(u"chkMarkAsReadInPlay"_s);
    m_f->click(u"Check1"_s);
    // The box held 12. Emptied, it must be stored as 30, neither as the old number nor as an empty
    // text.
    m_f->control<QLineEdit>(u"txtlNumOfItemsInLast"_s)->clear();
    w.vbalTreeView1_NodeClick(u"2"_s);
    m_f->choose(u"cmbModemDev"_s, u"Modem B"_s);
    w.vbalTreeView1_NodeClick(u"3"_s);
    m_f->click(u"ptnAuto"_s);
    m_f->choose(u"txtTimeOn"_s, Four);
    m_f->choose(u"txtTimeOff"_s, Eight);
    w.vbalTreeView1_NodeClick(u"4"_s);
    m_f->choose(u"TTSVoices"_s, u"Voice Two"_s);
    m_f->control<cSlider>(u"sldrTTS"_s)->setValue(-4);
    w.vbalTreeView1_NodeClick(u"5"_s);
    m_f->click(u"chkLogCalls"_s);
    m_f->choose(u"cmbLogFor"_s, mdlTrans::sTrans(609));
    w.vbalTreeView1_NodeClick(u"6"_s);
    m_f->click(u"chkDoEventsWhenGUI"_s);
    m_f->click(u"cmdOK"_s);
    QVERIFY(!w.isVisible());

    // Subkey, name and value. Boxes left alone are written as "0", except chkViewDiaryDir, which
    // stays unwritten while it is unchanged. Lists differ in what they store: the modem and sound
    // lists their text, the voice list and cmbLogFor an index. Text 606 is the first entry of
    // cmbLogFor, so choosing text 609 stores "3". Check1 is the box behind
    // bDblClickOnCallOpenCallDetails.
    const QList<std::array<QString, 3>> expected = {
        {General, u"chkListMessagesOnly"_s, u"1"_s},
        {General, u"chkViewDiaryDir"_s, QString()},
        {General, u"chkMarkAsReadInPlay"_s, u"1"_s},
        {General, u"chkMoveNextMessageInPlay"_s, u"0"_s},
        {General, u"chkDelFromDiaryWhenDelLast"_s, u"0"_s},
        {General, u"ClearRecycleOnExit"_s, u"0"_s},
        {General, u"bDblClickOnCallOpenCallDetails"_s, u"1"_s},
        {General, u"txtlNumOfItemsInLast"_s, u"30"_s},
        {General, u"chkQuickToolBar"_s, u"0"_s},
        {General, u"chkModemSoundControl"_s, u"0"_s},
        {General, u"chkReloadDev"_s, u"0"_s},
        {General, u"chkRunOnStart"_s, u"0"_s},
        {General, u"ChkRunAsProc"_s, u"0"_s},
        {General, u"chkDoEventsWhenGUI"_s, u"1"_s},
        {Devices, u"cmbModemDev"_s, u"Modem B"_s},
        {Devices, u"cmbSoundDev"_s, m_f->control<QComboBox>(u"cmbSoundDev"_s)->itemText(0)},
        {Devices, u"chkDisplayRecomendedDevices"_s, u"0"_s},
        {LineStat, u"cmbLineStat"_s, u"2"_s},
        {LineStat, u"txtTimeOn"_s, Four},
        {LineStat, u"txtTimeOff"_s, Eight},
        {Speech, u"TTSVoices"_s, u"1"_s},
        {Speech, u"sldrTTS"_s, u"-4"_s},
        {Log, u"chkLogSys"_s, u"0"_s},
        {Log, u"chkLogCalls"_s, u"1"_s},
        {Log, u"chkLogWWW"_s, u"0"_s},
        {Log, u"chkWornBeforeDelete"_s, u"0"_s},
        {Log, u"cmbLogFor"_s, u"3"_s},
    };
    for (const auto& [subkey, name, value] : expected)
        QVERIFY2(m_f->stored(subkey, name) == value,
                 qPrintable(name + u": "_s + m_f->stored(subkey, name) + u" instead of "_s + value));
    // The box shows what was stored; the cached copies follow.
    QCOMPARE(m_f->control<QLineEdit>(u"txtlNumOfItemsInLast"_s)->text(), u"30"_s);
    QVERIFY(mdlFunctions::bMarkAsReadInPlay);
    QVERIFY(mdlFunctions::bDblClickOnCallOpenCallDetails);
    QCOMPARE(mdlModemState::sTimeOn, Four);
    QCOMPARE(mdlModemState::sTimeOff, Eight);
    QVERIFY(!w.bModemStateClicked);
}

// What OK does before it is pressed.
enum class Change { None, SoundDevice, VisitLinePage, ChooseOff, ChooseAuto, Modem, ModemAutoReportDuringOk };

// The line state is stored as "0" for on, "1" for off and "2" for automatic. on105 lists what the
// process channel should receive, on108 what the command channel should, both in order. GetTTSProp
// closes the command list in all rows, even when nothing was changed.
void tst_Properties::okMessages_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("callStatus");
    QTest::addColumn<QStringList>("on105");
    QTest::addColumn<QStringList>("on108");
    QTest::addColumn<QString>("storedState");
    const QString props = u"GetTTSProp"_s;
    // Three lines joined by CR LF: the word AUTO, the time the line goes on and the time it goes
    // off.
    const QString automatic = u"AUTO\r\n"_s + Four + u"\r\n"_s + Eight;
    QTest::newRow("unchanged") << u"0"_s << int(Change::None) << u"NOTHING"_s << QStringList()
                               << QStringList{props} << u"0"_s;
    QTest::newRow("new sound device") << u"0"_s << int(Change::SoundDevice) << u"NOTHING"_s
                                      << QStringList{u"GETSOUNDINDEX"_s} << QStringList{props} << u"0"_s;
    // Opening the page is enough to send the state again: "1" is stored, nothing is clicked, and
    // OFF still goes out.
    QTest::newRow("line-state page visited") << u"1"_s << int(Change::VisitLinePage) << u"NOTHING"_s
                                             << QStringList() << QStringList{u"OFF"_s, props} << u"1"_s;
    QTest::newRow("line off chosen") << u"0"_s << int(Change::ChooseOff) << u"NOTHING"_s << QStringList()
                                     << QStringList{u"OFF"_s, props} << u"1"_s;
    QTest::newRow("automatic chosen") << u"0"_s << int(Change::ChooseAuto) << u"NOTHING"_s << QStringList()
                                      << QStringList{automatic, props} << u"2"_s;
    // During a call the choice is stored as "1" but no OFF is sent, so the call is not cut.
    QTest::newRow("state chosen during a call")
        << u"0"_s << int(Change::ChooseOff) << u"INCOME"_s << QStringList() << QStringList{props} << u"1"_s;
    // A new line device leaves the line in the state in force.
    QTest::newRow("new modem, line on") << u"0"_s << int(Change::Modem) << u"NOTHING"_s << QStringList()
                                        << QStringList{u"OFF"_s, u"ON"_s, props} << u"0"_s;
    QTest::newRow("new modem, line off") << u"1"_s << int(Change::Modem) << u"NOTHING"_s << QStringList()
                                         << QStringList{u"OFF"_s, props} << u"1"_s;
    QTest::newRow("new modem, automatic") << u"2"_s << int(Change::Modem) << u"NOTHING"_s << QStringList()
                                          << QStringList{u"OFF"_s, automatic, props} << u"2"_s;
    // The line service reports the line on while OK waits: the owner's choice still goes out.
    QTest::newRow("new modem and automatic chosen, report meanwhile")
        << u"0"_s << int(Change::ModemAutoReportDuringOk) << u"NOTHING"_s << QStringList()
        << QStringList{u"OFF"_s, u"ON"_s, automatic, props} << u"2"_s;
}

void tst_Properties::okMessages() {
    QFETCH(QString, state);
    QFETCH(int, change);
    QFETCH(QString, callStatus);
    std::vector<std::unique_ptr<e2e::ChannelPeer>> peers;
    for (const int channel :
         {ChannelProtocol::ProcessChannel, ChannelProtocol::SpeechChannel, ChannelProtocol::CommandChannel}) {
        // The peers have to listen before the window opens and OK is pressed, or messages sent
        // earlier would be missing from the lists compared below.
        peers.push_back(std::make_unique<e2e::ChannelPeer>(u"Dunlivo"_s, channel));
        QVERIFY(peers.back()->waitListening());
    }
    QVERIFY(m_f->store(LineStat, u"cmbLineStat"_s, state));
    QVERIFY(m_f->store(LineStat, u"txtTimeOn"_s, Four));
    QVERIFY(m_f->store(LineStat, u"txtTimeOff"_s, Eight));
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem A"_s));
    frmProc& proc = *m_f->link.proc;
    proc.sCallStatus = callStatus;
    frmProperties& w = m_f->shown();
    switch (Change(change)) {
    case Change::None:
        break;
    case Change::SoundDevice:
        // Changes the name the window remembers, not the selection. OK then sees a different sound
        // device without a second sound card being needed.
        w.sOriginalSoundDeviceName = u"Another Card"_s;
        break;
    case Change::VisitLinePage:
        w.vbalTreeView1_NodeClick(u"3"_s);
        break;
    case Change::ChooseOff:
        m_f->click(u"ptnOff"_s);
        break;
    case Change::ChooseAuto:
        m_f->click(u"ptnAuto"_s);
        break;
    case Change::Modem:
        m_f->choose(u"cmbModemDev"_s, u"Modem B"_s);
        break;
    case Change::ModemAutoReportDuringOk:
        m_f->choose(u"cmbModemDev"_s, u"Modem B"_s);
        m_f->click(u"ptnAuto"_s);
        // The timer fires while the click on OK below is still waiting. Its report says line on,
        // which alone would move the option from automatic to on, as
        // lineStateReportsChooseTheOption shows; the message sent must not change with it.
        QTimer::singleShot(300, [this] {
            m_f->link.on107(ChannelProtocol::LineStatus, {u"0"_s, u"0"_s, u"False"_s});
        });
        break;
    }
    m_f->link.main->log.clear();
    m_f->click(u"cmdOK"_s);
    QVERIFY(!w.isVisible());
    // With a call in progress the main window's panel shows text 813 after OK; a row without a
    // call has nothing to check here.
    if (callStatus != u"NOTHING")
        QCOMPARE(m_f->link.main->panel, mdlTrans::sTrans(813));

    QVERIFY(proc.udiProc.Connect(ChannelProtocol::ProcessChannel));
    QVERIFY(proc.udiProc.Send(Marker));
    QVERIFY(proc.uDiTTS.Send(Marker));
    QVERIFY(proc.udiOut.Connect(ChannelProtocol::CommandChannel));
    QVERIFY(proc.udiOut.Send(Marker));
    for (const auto& peer : peers)
        QVERIFY(peer->waitFor(Marker));
    QFETCH(QStringList, on105);
    QFETCH(QStringList, on108);
    // Whole lists are compared, so one message too many, or two in the wrong order, fails as
    // surely as a missing one. The speech channel must carry the marker alone: OK has nothing to
    // say there.
    QCOMPARE(CallWindowsFixture::texts(*peers[0]), on105 + QStringList{Marker});
    QCOMPARE(CallWindowsFixture::texts(*peers[1]), QStringList{Marker});
    QCOMPARE(CallWindowsFixture::texts(*peers[2]), on108 + QStringList{Marker});
    QTEST(m_f->stored(LineStat, u"cmbLineStat"_s), "storedState");
}

void tst_Properties::lineStateReportsChooseTheOption() {
    frmProperties& w = m_f->shown();
    auto* from = m_f->control<QComboBox>(u"txtTimeOn"_s);
    // A report carries the mode and an automatic flag. Mode "1" gives off; mode "0" gives
    // automatic when the flag is "True" and on when it is "False". Only automatic enables the
    // times.
    const struct {
        QString mode;
        QString automatic;
        const char16_t* option;
        bool timesEnabled;
    } reports[] = {{u"1"_s, u"False"_s, u"ptnOff", false},
                   {u"0"_s, u"True"_s, u"ptnAuto", true},
                   {u"0"_s, u"False"_s, u"ptnOn", false}};
    for (const auto& report : reports) {
        // Cleared in each round, so the check at the end of the loop proves that this very report
        // set it.
        w.bModemStateClicked = false;
        m_f->link.on107(ChannelProtocol::LineStatus, {u"0"_s, report.mode, report.automatic});
        const QString option = QString::fromUtf16(report.option);
        QVERIFY2(m_f->control<QRadioButton>(option)->isChecked(), qPrintable(option));
        QCOMPARE(from->isEnabled(), report.timesEnabled);
        // Chosen as a click chooses it: the next OK sends it.
        QVERIFY(w.bModemStateClicked);
    }
}

void tst_Properties::timesKeepTheirOrderRightToLeft() {
    mdlTrans::bRTL = true;
    // A guard and not a plain line at the end, because a failed check returns early and init does
    // not reset bRTL here; the tests that follow would run mirrored.
    const auto leftToRightAgain = qScopeGuard([] { mdlTrans::bRTL = false; });
    QVERIFY(m_f->store(LineStat, u"txtTimeOn"_s, Four));
    m_f->shown(u"3"_s);
    auto* from = m_f->control<QComboBox>(u"txtTimeOn"_s);
    QCOMPARE(from->layoutDirection(), Qt::RightToLeft);
    // The stored time is chosen, and reads "4:00:00 PM" in the window, not "PM 4:00:00".
    QCOMPARE(from->currentIndex(), 16);
    // Looks at where the characters stand when drawn: the ":00" has to be left of the "M" of AM or
    // PM, although the list itself runs from right to left.
    for (const QString& shown : {from->currentText(), from->itemText(8)})
        QVERIFY2(textorder::leftOf(shown, Qt::RightToLeft, u":00"_s, u"M"_s), qPrintable(shown));

    // What OK stores is the time itself.
    from->setCurrentIndex(17);
    m_f->control<QComboBox>(u"txtTimeOff"_s)->setCurrentIndex(8);
    m_f->click(u"cmdOK"_s);
    // Compared with the plain time text, so anything the list adds to keep the order on screen
    // must be taken off before storing.
    QCOMPARE(m_f->stored(LineStat, u"txtTimeOn"_s), common::longTime(QTime(17, 0)));
    QCOMPARE(m_f->stored(LineStat, u"txtTimeOff"_s), Eight);
    QCOMPARE(mdlModemState::sTimeOff, Eight);
}

void tst_Properties::cancelRestoresTheStoredValues() {
    // One box starts from a stored "1", the other from no stored value. After Cancel the first
    // must be checked again and the second must be unchecked and still unwritten.
    QVERIFY(m_f->store(General, u"chkViewDiaryDir"_s, u"1"_s));
    frmProperties& w = m_f->shown();
    m_f->click(u"chkViewDiaryDir"_s);
    m_f->click(u"chkListMessagesOnly"_s);
    w.vbalTreeView1_NodeClick(u"3"_s);
    m_f->click(u"ptnOff"_s);
    m_f->click(u"cmdCancel"_s);
    QVERIFY(!w.isVisible());
    QCOMPARE(m_f->stored(General, u"chkViewDiaryDir"_s), u"1"_s);
    QCOMPARE(m_f->stored(General, u"chkListMessagesOnly"_s), QString());
    QVERIFY(m_f->control<QCheckBox>(u"chkViewDiaryDir"_s)->isChecked());
    QVERIFY(!m_f->control<QCheckBox>(u"chkListMessagesOnly"_s)->isChecked());
    // The click on the line-off option is taken back as well; otherwise the next OK would send a
    // choice that was cancelled.
    QVERIFY(!w.bModemStateClicked);
    // The close box does the same; at the exit the window really goes.
    w.show();
    m_f->click(u"chkListMessagesOnly"_s);
    // close() returns false when the window refuses the close event. The window only hides and can
    // be shown again with its stored values.
    QVERIFY(!w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(!m_f->control<QCheckBox>(u"chkListMessagesOnly"_s)->isChecked());
    // The diary box was switched and then cancelled, so the main window must not have been told to
    // show or hide the folders.
    QVERIFY(m_f->link.main->entries(u"diary"_s).isEmpty());
}

void tst_Properties::numberBoxTakesDigitsOnly() {
    m_f->shown();
    auto* box = m_f->control<QLineEdit>(u"txtlNumOfItemsInLast"_s);
    box->setFocus();
    // The letter and the minus sign are dropped one by one while the digits around them stay:
    // "4a-2" gives "42".
    QTest::keyClicks(box, u"4a-2"_s);
    QCOMPARE(box->text(), u"42"_s);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), u"4"_s);
    // Pasted text is held to digits too.
    QGuiApplication::clipboard()->setText(u"1x"_s);
    // Pasted text is taken whole or not at all. "1x" leaves "4" and does not become "41", while
    // "07" is added to give "407".
    box->paste();
    QCOMPARE(box->text(), u"4"_s);
    QGuiApplication::clipboard()->setText(u"07"_s);
    box->paste();
    QCOMPARE(box->text(), u"407"_s);
}

void tst_Properties::numberBoxTakesWhatTheLineServiceReads() {
    FakeDialogs dialogs;
    // Stored past the 32 bits the line service reads (it would journal an overflow at each call and
    // keep 30): OK refuses it on the general page, saying why, and sends nothing.
    QVERIFY(m_f->store(General, u"txtlNumOfItemsInLast"_s, u"99999999999999999999"_s));
    // Opens on the log page, so that OK has to change to the general page by itself before it can
    // put the focus on the box at fault.
    frmProperties& w = m_f->shown(u"5"_s);
    m_f->control<QCheckBox>(u"chkLogCalls"_s)->setChecked(true);
    // 2147483647 is 2^31 - 1, the largest signed 32-bit number; it is put into the text's
    // placeholder.
    const QString limit = mdlFunctions::FillPlaceholder(mdlTrans::sTrans(893), u"2147483647"_s);
    m_f->click(u"cmdOK"_s);
    QVERIFY(w.isVisible());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().prompt, limit);
    QVERIFY(m_f->control<QWidget>(u"TabGeneral"_s)->isVisible());
    auto* box = m_f->control<QLineEdit>(u"txtlNumOfItemsInLast"_s);
    QCOMPARE(w.focusWidget(), box);
    // The box checked on the log page was not stored either: the number is tested before the first
    // page is written.
    QVERIFY(m_f->stored(u"Properties\\TabLog"_s, u"chkLogCalls"_s) != u"1");
    // Typing past the largest is refused with a balloon that names it.
    box->clear();
    // Eleven digits are typed. The first ten make exactly 2147483647 and are accepted; the 0 after
    // them would go past the limit and is refused.
    QTest::keyClicks(box, u"21474836470"_s);
    QCOMPARE(box->text(), u"2147483647"_s);
    const QStringList texts = shownBalloonTexts(w);
    QVERIFY2(texts.contains(limit), qPrintable(texts.join(u" | ")));
    // The largest number itself is allowed, so this OK closes the window and stores it.
    m_f->click(u"cmdOK"_s);
    QVERIFY(!w.isVisible());
    QCOMPARE(m_f->stored(General, u"txtlNumOfItemsInLast"_s), u"2147483647"_s);
}

void tst_Properties::deviceReport() {
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem B"_s));
    frmProperties& w = m_f->shown(u"2"_s);
    const QString expected =
        u"Line Index:1\r\nDevice Name:Modem B\r\nTapi Capability:Yes\r\nVoice Modem:Yes\r\n"
        u"Monitor Digits:Yes\r\nGenerate Digits:Yes\r\n"_s;
    QCOMPARE(w.ModemDeviceReport(), expected);
    QString title;
    QString details;
    // The texts are copied while the details window is open, because it need not exist any more
    // once withModal returns.
    const bool shown = withModal(
        u"frmInfo"_s, [this] { m_f->click(u"lblModemDeviceDetails"_s); },
        [&](QWidget& info) {
            title = static_cast<frmInfo&>(info).lblTitle->text();
            details = static_cast<frmInfo&>(info).txtDetails->toPlainText();
        });
    QVERIFY(shown);
    QCOMPARE(title, u"Modem B"_s);
    // The box holds the report as ShownLines prepares it for display, not with the raw CR LF that
    // ModemDeviceReport returns.
    QCOMPARE(details, mdlFunctions::ShownLines(expected));
}

// handedState uses the numbers of the stored line state: the automatic flag gives 2 even though
// the line mode is 0, and without it the mode itself, 0 or 1, is handed on.
void tst_Properties::callerIdProbe_data() {
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("lineMode");
    QTest::addColumn<int>("handedState");
    QTest::addColumn<QString>("report");
    const QString head = u"Results for - Device Name: Modem B\r\n"_s;
    QTest::newRow("port 3, automatic") << QByteArray("3") << true << 0 << 2 << head + u"Port: 3\r\n"_s;
    QTest::newRow("no port, line on")
        << QByteArray() << false << 0 << 0 << head + u"This device may not support AT-Commands\r\n"_s;
    QTest::newRow("no port, line off")
        << QByteArray() << false << 1 << 1 << head + u"This device may not support AT-Commands\r\n"_s;
}

void tst_Properties::callerIdProbe() {
    QFETCH(QByteArray, port);
    QFETCH(bool, automatic);
    QFETCH(int, lineMode);
    // An empty port means a device without one, so the variable is removed instead of being set to
    // an empty text.
    if (port.isEmpty())
        qunsetenv("VELLUMOR_SIMCOM");
    else
        qputenv("VELLUMOR_SIMCOM", port);
    e2e::ChannelPeer line(u"Dunlivo"_s, ChannelProtocol::CommandChannel);
    QVERIFY(line.waitListening());
    std::optional<CallerIdProbe> handed;
    // Takes the probe in place of the window that would work with it. handed stays empty unless
    // the button really got that far.
    m_f->callerId = [&](const CallerIdProbe& probe) { handed = probe; };
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem B"_s));
    m_f->shown(u"2"_s);
    mdlModemState::bAutoMode = automatic;
    mdlModemState::nLineMode = lineMode;
    m_f->click(u"cmdCallerIDfeature"_s);
    QVERIFY(handed);
    QTEST(handed->nLineState, "handedState");
    QCOMPARE(handed->sDeviceName, u"Modem B"_s);
    // A device without a port is handed on as -1, not as 0.
    QCOMPARE(handed->lPortNum, port.isEmpty() ? -1 : port.toInt());
    QTEST(handed->txtReport, "report");
    // The line service let the line go first; the device list still works afterwards.
    QVERIFY(line.waitFor(u"OFF"_s));
    m_f->click(u"chkDisplayRecomendedDevices"_s);
    QCOMPARE(m_f->control<QComboBox>(u"cmbModemDev"_s)->count(), 2);
    QCOMPARE(m_f->control<QComboBox>(u"cmbModemDev"_s)->currentText(), u"Modem B"_s);
}

// The first click comes before a process channel exists and the second after. The speech channel's
// full list at the end therefore proves that the first one sent nothing.
void tst_Properties::speechTest() {
    e2e::ChannelPeer speech(u"Dunlivo"_s, ChannelProtocol::SpeechChannel);
    QVERIFY(speech.waitListening());
    QVERIFY(publishVoices({u"Voice One"_s, u"Voice Two"_s}));
    m_f->shown(u"4"_s);
    // Without the line service's process channel nothing goes out.
    m_f->click(u"cmdSay_DC"_s);
    e2e::ChannelPeer process(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(process.waitListening());
    m_f->choose(u"TTSVoices"_s, u"Voice Two"_s);
    m_f->control<cSlider>(u"sldrTTS"_s)->setValue(3);
    m_f->control<QPlainTextEdit>(u"txtTTS"_s)->setPlainText(u"Two\nlines"_s);
    m_f->click(u"cmdSay_DC"_s);
    m_f->click(u"cmdStopSay_DC"_s);
    QVERIFY(speech.waitFor(u"StopSay"_s));
    // Fields are separated by CR LF, so the line break inside the text has to become a space or it
    // would be read as a further field. After the text come the voice's index, 1 for "Voice Two",
    // and the slider's value 3. StopSay is sent last, so its arrival means the list is complete.
    QCOMPARE(CallWindowsFixture::texts(speech),
             (QStringList{u"TestTTSSay\r\nTwo lines\r\n1\r\n3"_s, u"StopSay"_s}));
}

void tst_Properties::autostart() {
    // XDG_CONFIG_HOME points at m_config, so the entry belongs in the autostart folder below it.
    const QString entry = m_config->filePath(u"autostart/Vellumor.desktop"_s);
    QCOMPARE(Autostart::EntryPath(), entry);
    frmProperties& w = m_f->shown(u"6"_s);
    m_f->click(u"chkRunOnStart"_s);
    m_f->click(u"cmdOK"_s);
    QFile written(entry);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    written.close();
    // The folder is named: the program started through a link would take the link target's folder.
    const QString root = m_f->link.folder->root();
    QVERIFY2(
        text.contains(u"\nExec=env \"VELLUMOR_HOME="_s + root + u"\" \""_s + root + u"/Vellumor\" -st\n"_s),
        qPrintable(text));
    QCOMPARE(m_f->stored(General, u"chkRunOnStart"_s), u"1"_s);
    m_f->shown(u"6"_s);
    QVERIFY(m_f->control<QCheckBox>(u"chkRunOnStart"_s)->isChecked());

    // Another program folder's entry is not this one's.
    QVERIFY(written.open(QIODevice::WriteOnly));
    // The file still exists but starts the program from another folder. The box must go by the
    // folder in the entry, not by the file's mere presence.
    written.write(QString(text).replace(m_f->link.folder->root(), u"/opt/elsewhere"_s).toUtf8());
    written.close();
    m_f->shown(u"6"_s);
    QVERIFY(!m_f->control<QCheckBox>(u"chkRunOnStart"_s)->isChecked());

    // An empty text means success. This puts this folder's own entry back over the foreign one, so
    // the box is checked when the window opens next.
    QCOMPARE(Autostart::Write(), QString());
    m_f->shown(u"6"_s);
    m_f->click(u"chkRunOnStart"_s);
    m_f->click(u"cmdOK"_s);
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(m_f->stored(General, u"chkRunOnStart"_s), u"0"_s);
    // Already gone: OK has nothing more to do.
    m_f->shown(u"6"_s);
    m_f->click(u"cmdOK"_s);
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!w.isVisible());
}

// The first three rows fail while writing the entry (text 886), the last while removing it (text
// 888).
void tst_Properties::autostartFailureKeepsTheWindowOpen_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("reason"); // the text that says why; 0: the system's words
    QTest::newRow("a file in place of the autostart folder") << u"file"_s << true << 886 << 0;
    QTest::newRow("a program folder path with a line break") << u"line break"_s << true << 886 << 887;
    QTest::newRow("a program folder path with an equals sign") << u"equals sign"_s << true << 886 << 958;
    QTest::newRow("a folder in place of the entry") << u"folder"_s << false << 888 << 0;
}

void tst_Properties::autostartFailureKeepsTheWindowOpen() {
    QFETCH(QString, obstacle);
    QFETCH(bool, wanted);
    QFETCH(int, text);
    QFETCH(int, reason);
    const QString entry = m_config->filePath(u"autostart/Vellumor.desktop"_s);
    const QString home = m_f->link.folder->root();
    // Only the line break and equals sign rows use this path. It becomes a link to the real
    // folder, so settings are still found while the path itself holds the troublesome character.
    const QString broken = m_config->filePath(obstacle == u"equals sign" ? u"a=b"_s : u"line\nbreak"_s);
    const auto restoreHome = [&] { qputenv("VELLUMOR_HOME", QFile::encodeName(home)); };
    // Runs on an early return too, so a failed row does not leave VELLUMOR_HOME on the link. The
    // same function is also called before the second OK, and calling it twice does no harm.
    const auto restored = qScopeGuard(restoreHome);
    if (obstacle == u"file") {
        // A plain file named autostart keeps the folder of that name from being made.
        QFile file(m_config->filePath(u"autostart"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (obstacle == u"folder") {
        // The entry's own path becomes a folder with something in it, so it can be removed neither
        // as a file nor as an empty folder.
        QVERIFY(QDir().mkpath(entry + u"/inside"_s));
    } else {
        // The same program folder, reached through a path that holds a line break or an "=".
        QVERIFY(QFile::link(home, broken));
        qputenv("VELLUMOR_HOME", QFile::encodeName(broken));
    }
    QVERIFY(m_f->store(General, u"chkRunOnStart"_s, wanted ? u"0"_s : u"1"_s));
    FakeDialogs dialogs;
    // Opens on page "1" although the box is on page "6"; its being visible later shows that the
    // failed OK went to the page concerned.
    frmProperties& w = m_f->shown(u"1"_s);
    auto* box = m_f->control<QCheckBox>(u"chkRunOnStart"_s);
    box->setChecked(wanted);
    m_f->click(u"cmdOK"_s);

    // Said, with nothing stored, and the window still open on the box.
    QCOMPARE(dialogs.messages.size(), 1);
    const QString prompt = dialogs.messages.first().prompt;
    // The message is the text with the entry's path filled in, a blank line and then the reason.
    // The system's own words can differ from machine to machine, so for reason 0 it is only
    // checked that something follows.
    const QString said = mdlFunctions::FillPlaceholder(mdlTrans::sTrans(text), entry) + u"\n\n"_s;
    QVERIFY2(prompt.startsWith(said) && prompt.size() > said.size(), qPrintable(prompt));
    if (reason != 0)
        QCOMPARE(prompt.mid(said.size()), mdlTrans::sTrans(reason));
    QVERIFY(w.isVisible());
    QVERIFY(box->isVisible());
    QCOMPARE(box->isChecked(), wanted);
    // The store keeps the opposite of what was wanted, so the setting does not claim an autostart
    // entry that could not be written or removed.
    QCOMPARE(m_f->stored(General, u"chkRunOnStart"_s), wanted ? u"0"_s : u"1"_s);
    QVERIFY(m_f->control<QAbstractButton>(u"cmdOK"_s)->isEnabled());
    // Holds for the folder row as well: something exists at that path, but it is no file.
    QCOMPARE(QFileInfo(entry).isFile(), false);

    // The obstacle gone, the same OK goes through.
    if (obstacle == u"file")
        QVERIFY(QFile::remove(m_config->filePath(u"autostart"_s)));
    else if (obstacle == u"folder")
        QVERIFY(QDir(entry).removeRecursively());
    restoreHome();
    m_f->click(u"cmdOK"_s);
    // Still the one message from before, so the second OK went through without a further
    // complaint.
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(Autostart::IsSet(), wanted);
    QCOMPARE(m_f->stored(General, u"chkRunOnStart"_s), wanted ? u"1"_s : u"0"_s);
}

void tst_Properties::diaryFolders() {
    QVERIFY(m_f->store(General, u"chkViewDiaryDir"_s, u"0"_s));
    // Opened four times with "0" stored: untouched, switched on, untouched, switched off. The main
    // window may hear of it only in the second and fourth round; an OK that leaves the box as it
    // was must stay silent.
    const QStringList clicks[] = {{}, {u"chkViewDiaryDir"_s}, {}, {u"chkViewDiaryDir"_s}};
    const QStringList shown[] = {{}, {u"diary folders shown"_s}, {}, {u"diary folders hidden"_s}};
    for (int opening = 0; opening < 4; ++opening) {
        m_f->link.main->log.clear();
        m_f->shown();
        for (const QString& box : clicks[opening])
            m_f->click(box);
        m_f->click(u"cmdOK"_s);
        QCOMPARE(m_f->link.main->entries(u"diary"_s), shown[opening]);
    }
}

// Only the right button with Shift and nothing else opens the service manager; another key held as
// well, or the left button, does not.
void tst_Properties::hiddenServiceManagerEntry_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right, Shift") << int(Qt::RightButton) << int(Qt::ShiftModifier) << true;
    QTest::newRow("right, Shift and Ctrl")
        << int(Qt::RightButton) << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
    QTest::newRow("right alone") << int(Qt::RightButton) << int(Qt::NoModifier) << false;
    QTest::newRow("left, Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false;
}

void tst_Properties::hiddenServiceManagerEntry() {
    QFETCH(int, button);
    QFETCH(int, keys);
    m_f->shown(u"6"_s);
    auto* box = m_f->control<QCheckBox>(u"ChkRunAsProc"_s);
    const bool opened = withModal(
        u"frmProc"_s,
        [&] {
            // Aims 6 pixels in from the left edge at half height, on the check mark's end of the
            // control, since the control may be wider than its text.
            QTest::mouseClick(box, Qt::MouseButton(button), Qt::KeyboardModifiers(keys),
                              box->rect().topLeft() + QPoint(6, box->height() / 2));
        },
        [](QWidget&) {});
    QTEST(opened, "opens");
}

// Three rounds of OK: service mode chosen while no line service answers, the same choice with one
// answering, and back to the plain process.
void tst_Properties::serviceModeBothWays() {
    QVERIFY(installServiceProgram(*m_f->link.folder));
    m_f->shown(u"6"_s);
    m_f->click(u"ChkRunAsProc"_s);
    // No line service process to end: only the choice is stored, and tried again at the next OK.
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(General, u"ChkRunAsProc"_s), u"1"_s);
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
    QVERIFY(!NTServiceControl::bRunAsProc);

    // From here on a line service process seems to be running, and it is the one that has to be
    // ended before the service can take its place.
    e2e::ChannelPeer process(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(process.waitListening());
    m_f->shown(u"6"_s);
    QVERIFY(m_f->control<QCheckBox>(u"ChkRunAsProc"_s)->isChecked());
    m_f->click(u"cmdOK"_s);
    QVERIFY(process.waitFor(u"UNLOAD"_s));
    QVERIFY(NTServiceControl::bRunAsProc);
    // The service needs a moment to come up, so its state is polled; OK does not have to wait for
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), platform::service::SERVICE_RUNNING,
                              15000);
    // In service mode the line service must not be started as an ordinary process as well.
    QVERIFY(m_f->link.launcher->started.isEmpty());

    m_f->shown(u"6"_s);
    m_f->click(u"ChkRunAsProc"_s);
    m_f->click(u"cmdOK"_s);
    // Read without waiting: when OK returns, the service is already gone, so the process started
    // after it does not meet it.
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
    QVERIFY(!NTServiceControl::bRunAsProc);
    QCOMPARE(m_f->stored(General, u"ChkRunAsProc"_s), u"0"_s);
    QCOMPARE(m_f->link.launcher->started, QStringList{m_f->link.folder->path(u"Dunlivo -gc"_s)});
}

void tst_Properties::runningServiceSurvivesAnUnchangedOk() {
    QVERIFY(m_f->store(General, u"ChkRunAsProc"_s, u"0"_s));
    // Gets the window loaded but not opened, while the setting is still "0". The service and the
    // "1" come after that, so opening the window has to read the setting again.
    frmProperties& w = m_f->window();
    // The service manager finds the service running after the window's load read the setting.
    QVERIFY(installServiceProgram(*m_f->link.folder));
    QString account = QString::fromUtf16(NTServiceControl::LocalSystem);
    QCOMPARE(NTServiceControl::InstallNTService(account, {}), 0);
    QCOMPARE(NTServiceControl::StartNTService(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), platform::service::SERVICE_RUNNING,
                              15000);
    QVERIFY(m_f->store(General, u"ChkRunAsProc"_s, u"1"_s));
    NTServiceControl::bRunAsProc = true;

    // OK is pressed with nothing changed. Had the window kept the "0" from its load, this OK would
    // take the service for unwanted and end it.
    const bool opened = withModal(
        u"frmProperties"_s, [&w] { w.Open(u"1"_s); }, [this](QWidget&) { m_f->click(u"cmdOK"_s); });
    QVERIFY(opened);
    QCOMPARE(NTServiceControl::GetNTServiceState(), platform::service::SERVICE_RUNNING);
    QVERIFY(NTServiceControl::bRunAsProc);
    QCOMPARE(m_f->stored(General, u"ChkRunAsProc"_s), u"1"_s);
    // No line service process was started beside the running service.
    QVERIFY(m_f->link.launcher->started.isEmpty());
}

QTEST_MAIN(tst_Properties)
#include "tst_Properties.moc"
