/*
 * Runs the Greeting Creator dialog from making a sound to saving it as a named greeting. A
 * microphone recording or a spoken text first becomes a working file under Greets/Working, and OK
 * then checks the name, copies that file to Greets or LegalGreets and selects the name in the
 * caller's list. The tests work the real widgets, feed the recording timer by hand and let
 * ChannelPeer objects take the line service's part. Speech tests must call speechLink() before
 * they send a request.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "AppPaths.h"
#include "Balloons.h"
#include "ChannelControl.h"
#include "Controls.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "FakeDialogs.h"
#include "ProgramFolder.h"
#include "ProgramLogs.h"
#include "SpeechSender.h"
#include "WaveFixtures.h"
#include "WaveFormats.h"
#include "frmGreetCreator.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;
using Role = channels::ChannelControl::Role;

// The Greeting Creator on a program folder of its own: recording from the null sound device, the name's
// checks, OK in every state, and the speech requests to a stand-in for the line service.
class tst_GreetCreator final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordingMakesTheMicrophoneGreeting();
    void recordingEndsAfter180Ticks();
    void nameChecks_data();
    void nameChecks();
    void nameBoxRefusesKeys();
    void nothingMadeInThisOpening_data();
    void nothingMadeInThisOpening();
    void okDuringRecordingSavesAWholeFile();
    void legalGoesIntoLegalGreets();
    void failedCopyIsReportedAndKeepsTheDialog();
    void spokenGreetingFromThisRecordIt();
    void spokenGreetingThatNeverComes();
    void blinkingCaptionsShowWhole();
    void recordingCaptionIsRedOnlyWhileItShows();

private:
    std::unique_ptr<frmGreetCreator> make(const QString& target = u"GREET"_s);
    // A short microphone recording, stopped.
    void record(frmGreetCreator& creator);
    QString greets(const QString& name) const { return m_folder->path(u"Greets/"_s + name + u".wav"_s); }
    // A working file of the Greeting Creator.
    QString working(const QString& name) const {
        return m_folder->path(u"Greets/Working/"_s + name + u".wav"_s);
    }
    // The greetings a list of \Greets\ shows.
    static QStringList listed() {
        // Reads the folder afresh into a list of its own, so it shows what lies on disk, while
        // items() shows the list that was handed to the dialog.
        QComboBox list;
        mdlFunctions::FillGreetingCombo(&list, common::appPath() + u"\\Greets\\*.wav"_s, QString());
        QStringList names;
        for (int i = 0; i < list.count(); ++i)
            names << list.itemText(i);
        return names;
    }
    QStringList items() const {
        QStringList texts;
        for (int i = 0; i < m_list->count(); ++i)
            texts << m_list->itemText(i);
        return texts;
    }
    // Channels 105 and 106 of a stand-in line service, and this process's speech sender joined to them.
    void speechLink();

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QComboBox> m_list;
    // One sender serves all tests and is passed to each dialog. It is bound to the channels of a
    // single test, so cleanup has to unbind it.
    SpeechSender m_speech;
    std::unique_ptr<channels::ChannelControl> m_udiProc;
    std::unique_ptr<channels::ChannelControl> m_uDiTTS;
    std::unique_ptr<e2e::ChannelPeer> m_processPeer;
    std::unique_ptr<e2e::ChannelPeer> m_speechPeer;
};

// Done once for all tests: the messages are compared with the loaded texts, and the wave formats
// are set up before the first recording.
void tst_GreetCreator::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
    mdlWaveFormats::InitWaveFormats();
}

void tst_GreetCreator::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_list = std::make_unique<QComboBox>();
    m_list->addItem(u"Hello"_s);
    // The greeting exists both in the list and on disk. At 8000 frames a second its 0.1 seconds
    // are 800 frames.
    QVERIFY(e2e::writeTone(greets(u"Hello"_s), 0.1));
}

void tst_GreetCreator::cleanup() {
    // The sender was bound to plain pointers, so it lets go of the channels before they are
    // destroyed below.
    m_speech.Bind(nullptr, nullptr);
    m_speechPeer.reset();
    m_processPeer.reset();
    m_uDiTTS.reset();
    m_udiProc.reset();
    m_list.reset();
    m_dialogs.reset();
    m_folder.reset();
}

// The target decides the folder in which OK saves, GREET for Greets and LEGAL for LegalGreets.
// Target and list are set before the dialog is shown; the list stays owned by the test.
std::unique_ptr<frmGreetCreator> tst_GreetCreator::make(const QString& target) {
    auto creator = std::make_unique<frmGreetCreator>(m_speech);
    creator->sGREET_OR_LEGAL = target;
    creator->SetCombList(m_list.get());
    creator->show();
    return creator;
}

// A failed check in here returns from this helper only, so the calling test goes on, though it
// counts as failed.
void tst_GreetCreator::record(frmGreetCreator& creator) {
    click(creator, u"cmdRec"_s);
    QVERIFY(creator.Wave1.IsRecording());
    click(creator, u"cmdStopRec"_s);
    QVERIFY(!creator.Wave1.IsRecording());
}

void tst_GreetCreator::speechLink() {
    m_processPeer = std::make_unique<e2e::ChannelPeer>(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    m_speechPeer = std::make_unique<e2e::ChannelPeer>(u"Dunlivo"_s, ChannelProtocol::SpeechChannel);
    QVERIFY(m_processPeer->waitListening());
    QVERIFY(m_speechPeer->waitListening());
    m_udiProc = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    m_uDiTTS = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    // Only the speech channel is connected here; the process channel is created and bound without
    // a Connect.
    QVERIFY(m_uDiTTS->Connect(ChannelProtocol::SpeechChannel));
    m_speech.Bind(m_udiProc.get(), m_uDiTTS.get());
}

void tst_GreetCreator::recordingMakesTheMicrophoneGreeting() {
    const std::unique_ptr<frmGreetCreator> creator = make();
    QWidget& c = *creator;
    QCOMPARE(creator->windowTitle(), sTrans(179));
    QVERIFY(child<QRadioButton>(c, u"ptnSpeacker"_s)->isChecked());
    QVERIFY(!child<QWidget>(c, u"cmdPlay"_s)->isEnabled());
    QVERIFY(!child<QWidget>(c, u"txtTTS"_s)->isEnabled());
    // Text left over from before, to show that starting a recording empties the speech box.
    child<QPlainTextEdit>(c, u"txtTTS"_s)->setPlainText(u"an earlier text"_s);

    click(c, u"cmdRec"_s);
    const QString mic = working(u"tmpMicGreet"_s);
    QVERIFY(creator->Wave1.IsRecording());
    QVERIFY(creator->bMicRecorded);
    QVERIFY(child<QPlainTextEdit>(c, u"txtTTS"_s)->toPlainText().isEmpty());
    QVERIFY(!child<QWidget>(c, u"cmdRec"_s)->isEnabled());
    QVERIFY(child<QWidget>(c, u"lblRec"_s)->isEnabled());
    QTRY_VERIFY(e2e::soundLog().contains(u"RECORD "_s + mic));
    // The header takes 44 bytes, and 1600 bytes of 16-bit mono sound are 800 frames, a tenth of a
    // second at 8000 a second. Waiting for more than that is what lets the frame check below hold.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(mic).size() > 44 + 1600; }, 10000));
    click(c, u"cmdStopRec"_s);
    QVERIFY(!creator->Wave1.IsRecording());
    const e2e::WaveData wave = e2e::readWave(mic);
    QCOMPARE(wave.rate, 8000);
    QCOMPARE(wave.channels, 1);
    QCOMPARE(wave.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(wave.frames >= 800);
    // After a stop all four buttons are usable, including Play, which was disabled while nothing
    // had been recorded.
    for (const QString& enabled : {u"cmdPlay"_s, u"cmdStopPlay"_s, u"cmdRec"_s, u"cmdStopRec"_s})
        QVERIFY2(child<QWidget>(c, enabled)->isEnabled(), qPrintable(enabled));
    // The working file is no greeting: no list shows it.
    QCOMPARE(listed(), QStringList{u"Hello"_s});

    // Play plays the recording; its Stop stops it.
    click(c, u"cmdPlay"_s);
    QVERIFY(creator->Wave1.IsPlaying());
    QVERIFY(child<QWidget>(c, u"lblPlay"_s)->isEnabled());
    QVERIFY(!child<QWidget>(c, u"cmdRec"_s)->isEnabled());
    click(c, u"cmdStopPlay"_s);
    QVERIFY(!creator->Wave1.IsPlaying());
    QVERIFY(!creator->TimerPlay.isActive());
    // The sound log is filled by the playing side, so the entry may come a little after the click
    // and is waited for.
    QTRY_VERIFY(e2e::soundLog().contains(u"PLAYEND "_s + mic + u" stopped"_s));
}

void tst_GreetCreator::recordingEndsAfter180Ticks() {
    const std::unique_ptr<frmGreetCreator> creator = make();
    QWidget& c = *creator;
    click(c, u"cmdRec"_s);
    QVERIFY(creator->TimerRec.isActive());
    auto* bar = child<QProgressBar>(c, u"ProgressBarRec"_s);
    QCOMPARE(bar->maximum(), 180);
    // Ticks are given by calling the handler directly, so the test need not wait for the timer to
    // run its full time.
    creator->TimerRec_Timer();
    // The label blinks with each tick.
    QVERIFY(!child<QWidget>(c, u"lblRec"_s)->isEnabled());
    // Covers ticks 2 to 179, which is 178 calls; with the one above the bar stands at 179 and the
    // recording still runs.
    for (int tick = 2; tick < 180; ++tick)
        creator->TimerRec_Timer();
    QCOMPARE(bar->value(), 179);
    QVERIFY(creator->Wave1.IsRecording());
    // The 180th tick fills the bar and ends the recording by itself, leaving the same state as a
    // click on Stop, with the file kept.
    creator->TimerRec_Timer();
    QCOMPARE(bar->value(), 180);
    QVERIFY(!creator->Wave1.IsRecording());
    QVERIFY(!creator->TimerRec.isActive());
    QVERIFY(child<QWidget>(c, u"cmdPlay"_s)->isEnabled());
    QVERIFY(!child<QWidget>(c, u"lblRec"_s)->isEnabled());
    QVERIFY(QFile::exists(working(u"tmpMicGreet"_s)));
}

void tst_GreetCreator::nameChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message"); // 0: saved
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("empty") << QString() << 861 << QString();
    QTest::newRow("blanks only") << u"   "_s << 861 << QString();
    // One above the limit; the next row is exactly at it and is saved.
    QTest::newRow("33 characters") << QString(33, u'x') << 862 << QString();
    QTest::newRow("32 characters") << QString(32, u'x') << 0 << QString(32, u'x');
    QTest::newRow("question mark") << u"a?b"_s << 863 << QString();
    QTest::newRow("slash") << u"a/b"_s << 863 << QString();
    // A name of dots alone gets the message for forbidden characters, 863, while a dot in front of
    // other text gets 892.
    QTest::newRow("dot") << u"."_s << 863 << QString();
    QTest::newRow("trimmed") << u"  Welcome  "_s << 0 << u"Welcome"_s;
    // The text is 34 characters long, but the blanks are cut off before the length is checked,
    // which leaves 32.
    QTest::newRow("32 characters with blanks around")
        << u" "_s + QString(32, u'y') + u" "_s << 0 << QString(32, u'y');
    QTest::newRow("dot dot") << u".."_s << 863 << QString();
    QTest::newRow("a leading dot, which no list would show") << u".Welcome"_s << 892 << QString();
    // The null character becomes a blank, and the tab at the end is cut off as surrounding space,
    // so the name is saved as "Wel come".
    QTest::newRow("a control character") << u"Wel"_s + QChar(0) + u"come\t"_s << 0 << u"Wel come"_s;
    // The working files lie apart: a greeting may bear their names without touching them.
    QTest::newRow("the microphone's working file's name") << u"tmpMicGreet"_s << 0 << u"tmpMicGreet"_s;
    // The spelling already in the list wins, so typing hello replaces Hello instead of adding a
    // second entry.
    QTest::newRow("existing name, other case") << u"hello"_s << 0 << u"Hello"_s;
}

void tst_GreetCreator::nameChecks() {
    QFETCH(QString, name);
    QFETCH(int, message);
    QFETCH(QString, savedAs);
    const std::unique_ptr<frmGreetCreator> creator = make();
    record(*creator);
    // Pasted, not typed: only OK checks it.
    child<QLineEdit>(*creator, u"txtGreetingName"_s)->setText(name);
    // The title follows the name as it changes. In the empty row the box was empty before, so
    // nothing changes and the title from the start stays.
    QCOMPARE(creator->windowTitle(), name.isEmpty() ? sTrans(179) : name);
    // Taken before OK so that the row which replaces Hello can show at the end that the file
    // really became another one.
    const qint64 hello = QFileInfo(greets(u"Hello"_s)).size();
    click(*creator, u"cmdOK"_s);
    if (message != 0) {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().prompt, sTrans(message));
        QVERIFY(creator->isVisible());
        // After the message the focus is back in the name box, ready for a correction.
        QCOMPARE(creator->focusWidget(), child<QWidget>(*creator, u"txtGreetingName"_s));
        QCOMPARE(items(), QStringList{u"Hello"_s});
        // Only files are listed, so the Working folder, which holds the recording, does not count
        // here.
        QCOMPARE(QDir(m_folder->path(u"Greets"_s)).entryList(QDir::Files), QStringList{u"Hello.wav"_s});
        return;
    }
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!creator->isVisible());
    QCOMPARE(creator->result(), int(QDialog::Accepted));
    // The saved greeting is a copy: the working file is still there after OK and has the same
    // number of frames.
    QCOMPARE(e2e::readWave(greets(savedAs)).frames, e2e::readWave(working(u"tmpMicGreet"_s)).frames);
    // The list holds the name once, chosen; a name already there in another case is that one.
    QCOMPARE(m_list->currentText(), savedAs);
    QCOMPARE(items().size(), savedAs == u"Hello" ? 1 : 2);
    if (savedAs == u"Hello")
        QVERIFY(QFileInfo(greets(u"Hello"_s)).size() != hello);
}

void tst_GreetCreator::nameBoxRefusesKeys() {
    const std::unique_ptr<frmGreetCreator> creator = make();
    auto* name = child<QLineEdit>(*creator, u"txtGreetingName"_s);
    const auto balloonText = [&creator] { return shownBalloonTexts(*creator); };
    // Of the four keys only the question mark is refused. The others give "abc", and a balloon
    // names the reason.
    QTest::keyClicks(name, u"ab?c"_s);
    QCOMPARE(name->text(), u"abc"_s);
    QVERIFY(balloonText().contains(sTrans(863)));
    QVERIFY(balloonText().contains(sTrans(15)));
    QCOMPARE(creator->windowTitle(), u"abc"_s);
    QTest::keyClicks(name, u"/\\|*<>:\""_s);
    QCOMPARE(name->text(), u"abc"_s);
    // Three characters are there already, so 29 more reach the limit of 32 exactly and all of them
    // are taken.
    QTest::keyClicks(name, QString(29, u'd'));
    QCOMPARE(name->text().size(), 32);
    QTest::keyClicks(name, u"e"_s);
    QCOMPARE(name->text().size(), 32);
    QVERIFY(balloonText().contains(sTrans(862)));
    // At the limit a refused character tells of the length.
    QTest::keyClicks(name, u"?"_s);
    QVERIFY(balloonText().contains(sTrans(862)));
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(name->text().size(), 31);
    // Clearing changes the text, so the title follows to empty; it does not go back to the title
    // shown at the start.
    name->clear();
    QCOMPARE(creator->windowTitle(), QString());
}

void tst_GreetCreator::nothingMadeInThisOpening_data() {
    // The value selects a branch in the test by its exact text; "nothing" matches none of them and
    // goes straight to OK.
    QTest::addColumn<QString>("done");
    QTest::newRow("nothing") << u"nothing"_s;
    QTest::newRow("speech chosen after a recording") << u"recorded, then speech"_s;
    QTest::newRow("Speak alone, an old spoken file there") << u"spoke"_s;
    QTest::newRow("microphone chosen after Record It") << u"spoken file, then microphone"_s;
}

// Each row must end in message 860. Old working files do not count as a greeting, and neither does
// one made for a source that is no longer the chosen one.
void tst_GreetCreator::nothingMadeInThisOpening() {
    QFETCH(QString, done);
    // Both working files of an earlier opening are there.
    QVERIFY(QDir().mkpath(m_folder->path(u"Greets/Working"_s)));
    QVERIFY(e2e::writeTone(working(u"tmpMicGreet"_s), 0.1));
    QVERIFY(e2e::writeTone(working(u"tmpTTSGreet"_s), 0.1));
    speechLink();
    const std::unique_ptr<frmGreetCreator> creator = make();
    QWidget& c = *creator;
    child<QPlainTextEdit>(c, u"txtTTS"_s)->setPlainText(u"Hello"_s);
    if (done == u"recorded, then speech") {
        // The recording is genuine and finished, but choosing speech afterwards means that OK
        // looks for a spoken file.
        record(*creator);
        click(c, u"ptnTTS"_s);
    } else if (done == u"spoke") {
        click(c, u"ptnTTS"_s);
        click(c, u"SpeakBtn"_s);
        QVERIFY(m_speechPeer->waitFor(u"Say\r\nHello"_s));
        // The flag shows that the text went out to be spoken. That alone makes no file, so OK must
        // still refuse.
        QVERIFY(creator->bTTSSent);
    } else if (done == u"spoken file, then microphone") {
        click(c, u"ptnTTS"_s);
        click(c, u"cmdCreateGreeting"_s);
        // Waits until the request for a file has really gone out, so that switching back to the
        // microphone is what makes OK refuse.
        QVERIFY(m_speechPeer->waitFor(ChannelProtocol::message(
            ChannelProtocol::MakeWave,
            {u"Hello"_s, common::appPath() + u"\\Greets\\Working\\tmpTTSGreet.wav"_s})));
        click(c, u"ptnSpeacker"_s);
    }
    child<QLineEdit>(c, u"txtGreetingName"_s)->setText(u"Mine"_s);
    click(c, u"cmdOK"_s);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().prompt, sTrans(860));
    QVERIFY(creator->isVisible());
    QVERIFY(!QFile::exists(greets(u"Mine"_s)));
    QCOMPARE(items(), QStringList{u"Hello"_s});
}

void tst_GreetCreator::okDuringRecordingSavesAWholeFile() {
    const std::unique_ptr<frmGreetCreator> creator = make();
    click(*creator, u"cmdRec"_s);
    // Waits for more than 1600 bytes of sound after the 44-byte header, so that the recording has
    // something worth saving when OK interrupts it.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(working(u"tmpMicGreet"_s)).size() > 44 + 1600; }, 10000));
    child<QLineEdit>(*creator, u"txtGreetingName"_s)->setText(u"Busy"_s);
    click(*creator, u"cmdOK"_s);
    QVERIFY(m_dialogs->messages.isEmpty());
    // OK has to end the recording before it copies, because the sizes in a wave header are final
    // only once the file is closed.
    QVERIFY(!creator->Wave1.IsRecording());
    const std::optional<e2e::WaveHeaderClaim> claim = e2e::waveHeaderClaim(greets(u"Busy"_s));
    QVERIFY(claim);
    QVERIFY(claim->dataBytes >= 1600);
    QCOMPARE(claim->dataBytes, claim->bytesOnDisk);
    // The size field at the start of a RIFF file leaves out the first 8 bytes, which are the tag
    // and the field itself.
    QCOMPARE(claim->riffBytes, claim->fileBytes - 8);
    QCOMPARE(m_list->currentText(), u"Busy"_s);
}

void tst_GreetCreator::legalGoesIntoLegalGreets() {
    const std::unique_ptr<frmGreetCreator> creator = make(u"LEGAL"_s);
    record(*creator);
    child<QLineEdit>(*creator, u"txtGreetingName"_s)->setText(u"Notice"_s);
    click(*creator, u"cmdOK"_s);
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(QFile::exists(m_folder->path(u"LegalGreets/Notice.wav"_s)));
    // The greeting must land in the one folder only; a copy in Greets as well would show up among
    // the ordinary greetings.
    QVERIFY(!QFile::exists(greets(u"Notice"_s)));
    QCOMPARE(m_list->currentText(), u"Notice"_s);
}

void tst_GreetCreator::failedCopyIsReportedAndKeepsTheDialog() {
    // With the target folder gone the copy cannot succeed. The dialog then stays open with message
    // 948, and the list gains no entry for a file that does not exist.
    QVERIFY(QDir(m_folder->path(u"LegalGreets"_s)).removeRecursively());
    const std::unique_ptr<frmGreetCreator> creator = make(u"LEGAL"_s);
    record(*creator);
    child<QLineEdit>(*creator, u"txtGreetingName"_s)->setText(u"Notice"_s);
    click(*creator, u"cmdOK"_s);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().prompt, sTrans(948));
    QVERIFY(creator->isVisible());
    QCOMPARE(items(), QStringList{u"Hello"_s});
}

void tst_GreetCreator::spokenGreetingFromThisRecordIt() {
    const QString spoken = working(u"tmpTTSGreet"_s);
    QVERIFY(QDir().mkpath(m_folder->path(u"Greets/Working"_s)));
    QVERIFY(e2e::writeTone(spoken, 0.1));
    // A greeting that bears the working file's name is in use by the answering machine.
    QVERIFY(e2e::writeTone(greets(u"tmpTTSGreet"_s), 0.2));
    m_list->addItem(u"tmpTTSGreet"_s);
    speechLink();
    const std::unique_ptr<frmGreetCreator> creator = make();
    QWidget& c = *creator;
    click(c, u"ptnTTS"_s);
    QVERIFY(child<QWidget>(c, u"txtTTS"_s)->isEnabled());
    QVERIFY(!child<QWidget>(c, u"cmdRec"_s)->isEnabled());
    // The line break is there on purpose: in the requests below it has become a blank, since line
    // breaks separate the parts of a message.
    child<QPlainTextEdit>(c, u"txtTTS"_s)->setPlainText(u"Hello,\nplease leave a message"_s);
    click(c, u"SpeakBtn"_s);
    QVERIFY(m_speechPeer->waitFor(u"Say\r\nHello, please leave a message"_s));
    click(c, u"StopBtn"_s);
    QVERIFY(m_speechPeer->waitFor(u"StopSay"_s));
    click(c, u"cmdCreateGreeting"_s);
    QVERIFY(m_speechPeer->waitFor(u"MakeWave\r\nHello, please leave a message\r\n"_s + common::appPath() +
                                  u"\\Greets\\Working\\tmpTTSGreet.wav"_s));
    // The earlier opening's file went before the request; the greeting in use stays as it was.
    QVERIFY(!QFile::exists(spoken));
    // The tone of 0.2 seconds at 8000 frames a second makes 1600 frames, so any overwriting by the
    // new speech would show.
    QCOMPARE(e2e::readWave(greets(u"tmpTTSGreet"_s)).frames, 1600);

    // OK waits for the line service on a timer: the window goes on answering meanwhile, its OK
    // disabled, nothing said yet.
    child<QLineEdit>(c, u"txtGreetingName"_s)->setText(u"Spoken"_s);
    click(c, u"cmdOK"_s);
    QVERIFY(creator->isVisible());
    QVERIFY(!child<QWidget>(c, u"cmdOK"_s)->isEnabled());
    QVERIFY(m_dialogs->messages.isEmpty());
    // The line service writes the new file whole under its name, beside it first.
    const QString part = m_folder->path(u"Greets/Working/.tmpTTSGreet.wav.part"_s);
    QVERIFY(e2e::writeTone(part, 0.5));
    // The rename makes the file appear under its final name all at once, so the waiting dialog
    // cannot pick up a half-written one.
    QVERIFY(QFile::rename(part, spoken));
    // The event loop runs while this waits, which lets the dialog's timer find the file and finish
    // the OK that was begun earlier.
    QTRY_VERIFY(!creator->isVisible());
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(creator->result(), int(QDialog::Accepted));
    // Half a second is 4000 frames, which tells the new file apart from the old working file of
    // 800 and the greeting of 1600.
    QCOMPARE(e2e::readWave(greets(u"Spoken"_s)).frames, 4000);
    QCOMPARE(m_list->currentText(), u"Spoken"_s);
    // The name tmpTTSGreet in this list is the greeting from the start of the test, not the
    // working file, which lies one folder deeper.
    QCOMPARE(listed(), (QStringList{u"Hello"_s, u"Spoken"_s, u"tmpTTSGreet"_s}));
}

void tst_GreetCreator::spokenGreetingThatNeverComes() {
    speechLink();
    const std::unique_ptr<frmGreetCreator> creator = make();
    QWidget& c = *creator;
    click(c, u"ptnTTS"_s);
    child<QPlainTextEdit>(c, u"txtTTS"_s)->setPlainText(u"Hello"_s);
    click(c, u"cmdCreateGreeting"_s);
    child<QLineEdit>(c, u"txtGreetingName"_s)->setText(u"Spoken"_s);
    click(c, u"cmdOK"_s);
    // Cancel while OK waits: nothing is saved, even when the spoken file comes after all.
    click(c, u"cmdCancel"_s);
    QVERIFY(!creator->isVisible());
    QCOMPARE(creator->result(), int(QDialog::Rejected));
    QVERIFY(e2e::writeTone(working(u"tmpTTSGreet"_s), 0.1));
    // Success here means that the full 500 milliseconds pass with neither a file nor a message.
    // Events are handled meanwhile, so a timer left running by the cancelled OK would get its
    // chance to act.
    QVERIFY(!QTest::qWaitFor(
        [&] { return QFile::exists(greets(u"Spoken"_s)) || !m_dialogs->messages.isEmpty(); }, 500));
    QCOMPARE(items(), QStringList{u"Hello"_s});
}

void tst_GreetCreator::blinkingCaptionsShowWhole() {
    const std::unique_ptr<frmGreetCreator> creator = make();
    creator->show();
    // Their right edges stay at the progress bars' as designed.
    for (const QString& name : {u"lblRec"_s, u"lblPlay"_s}) {
        const auto* label = creator->findChild<QLabel*>(name);
        QVERIFY(label);
        // The label must be at least as wide as its text needs, or the caption would be cut off.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name));
        // QRect::right() is the last column inside the rectangle, x + width - 1, so a wider label
        // has to grow to the left to keep this value.
        QCOMPARE(label->geometry().right(), name == u"lblRec" ? 422 : 421);
    }
}

void tst_GreetCreator::recordingCaptionIsRedOnlyWhileItShows() {
    const std::unique_ptr<frmGreetCreator> creator = make();
    auto* caption = creator->findChild<QLabel*>(u"lblRec"_s);
    QVERIFY(caption);
    // Draws the label and looks for one clearly red pixel. The loose bounds allow for smoothed
    // letter edges, whose colour is mixed with the background.
    const auto drawnRed = [caption] {
        const QImage drawn = caption->grab().toImage();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    // Nothing records: greyed as any disabled caption.
    QVERIFY(!drawnRed());
    click(*creator, u"cmdRec"_s);
    // Starting the recording enables the caption, so it is red at once, before the first tick.
    QVERIFY(drawnRed());
    // Each tick of the recording turns it off and on again: it blinks.
    creator->TimerRec_Timer();
    QVERIFY(!drawnRed());
    creator->TimerRec_Timer();
    QVERIFY(drawnRed());
    // The caption is on at this point, so the stop itself has to grey it; the blinking could not
    // have done so.
    click(*creator, u"cmdStopRec"_s);
    QVERIFY(!drawnRed());
}

QTEST_MAIN(tst_GreetCreator)
#include "tst_GreetCreator.moc"
