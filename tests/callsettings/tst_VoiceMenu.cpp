/*
 * Drives the frmAccessPhoneProp dialog through its child widgets and checks two outcomes: the
 * values stored under the Messages and Digits keys, and the texts that reach the speech peer. A
 * new program folder, browser and pair of sending controls are set up for each data row, and
 * make() builds the dialog on the shared m_speech with a fixed time. Tests that need an unset menu
 * first remove the seeded values, and a second dialog shows what a reopening reads back.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ChannelControl.h"
#include "Controls.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "FakeBrowser.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "SpeechSender.h"
#include "cTextBoxXP.h"
#include "frmAccessPhoneProp.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using Role = channels::ChannelControl::Role;

namespace {

const QString Messages = u"Access\\Phone\\Messages"_s;
const QString Digits = u"Access\\Phone\\Digits"_s;
// The order counts: okStores() types and compares keys by index, and the stored list must come
// back in this order.
const QStringList KeyBoxes{u"cmbFirstMessageDigit"_s, u"cmbNextMessageDigit"_s, u"cmbPrevMessageDigit"_s,
                           u"cmbPlayMessageDigit"_s,  u"cmbCloseRCDigit"_s,     u"cmbDelRCDigit"_s};
// A fixed clock gives the <TIME> preview one known result: 9:05:07 is sent as 9:05 AM.
const QDateTime Now(QDate(2026, 12, 16), QTime(9, 5, 7));

} // namespace

// The voice-menu dialog on a program folder of its own: the texts and keys OK stores, the first key's
// filter, and the previews it sends to a stand-in for the line service in a process of its own.
class tst_VoiceMenu final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void okStores_data();
    void okStores();
    void firstSettingsHoldWhatOkStores();
    void firstKeyTakesDigitsOnly();
    void previewsAndStops();

private:
    // A test holds the dialog as a local, so it is destroyed before cleanup() unbinds m_speech and
    // destroys the controls.
    std::unique_ptr<frmAccessPhoneProp> make() {
        return std::make_unique<frmAccessPhoneProp>(m_speech, [] { return Now; });
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<channels::ChannelControl> m_udiProc;
    std::unique_ptr<channels::ChannelControl> m_uDiTTS;
    SpeechSender m_speech;
};

void tst_VoiceMenu::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_VoiceMenu::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_browser = std::make_unique<FakeBrowser>();
    m_udiProc = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    m_uDiTTS = std::make_unique<channels::ChannelControl>(Role::Sending, u"Vellumor"_s);
    m_speech.Bind(m_udiProc.get(), m_uDiTTS.get());
}

void tst_VoiceMenu::cleanup() {
    m_speech.Bind(nullptr, nullptr);
    m_uDiTTS.reset();
    m_udiProc.reset();
    m_browser.reset();
    m_folder.reset();
}

void tst_VoiceMenu::okStores_data() {
    QTest::addColumn<QString>("welcome"); // typed into the welcome box
    QTest::addColumn<QStringList>("typedKeys");
    QTest::addColumn<QString>("storedWelcome");
    QTest::addColumn<QStringList>("storedKeys");
    // Close has 6 and delete has 5, because KeyBoxes lists close first; sorting these would swap
    // the two.
    const QStringList defaults{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"6"_s, u"5"_s}; // in the order of KeyBoxes
    const QString defaultWelcome = u"<NUM_CALLS> calls Listed, <NUM_MSG> messages Listed, <NUM_NEW_MSG> new "
                                   u"messages, <NUM_NEW_CALLS> new calls."_s;
    // QStringList(6) holds six empty strings, one for each box, so the loop that types by index
    // stays in range.
    QTest::newRow("all empty") << QString() << QStringList(6) << defaultWelcome << defaults;
    // The fourth box, play, is the one left empty, yet 9, 8, 7, * and # are dropped as well and
    // all six defaults stored. The welcome text "Hi" is kept, so texts and keys are defaulted
    // separately.
    QTest::newRow("one key empty resets all")
        << u"Hi"_s << QStringList{u"9"_s, u"8"_s, u"7"_s, QString(), u"*"_s, u"#"_s} << u"Hi"_s << defaults;
    // A single space counts as a filled-in welcome text and is not replaced. The key 2 stands
    // twice, so OK does not ask for distinct keys.
    QTest::newRow("duplicates and any character kept")
        << u" "_s << QStringList{u"2"_s, u"2"_s, u"a"_s, u"*"_s, u"#"_s, u"0"_s} << u" "_s
        << QStringList{u"2"_s, u"2"_s, u"a"_s, u"*"_s, u"#"_s, u"0"_s};
}

void tst_VoiceMenu::okStores() {
    QFETCH(QString, welcome);
    QFETCH(QStringList, typedKeys);
    QFETCH(QString, storedWelcome);
    QFETCH(QStringList, storedKeys);
    // Nothing stored, as in a store made before the menu was among the first settings.
    for (const common::SeededSetting& value : common::voiceMenuDefaults())
        QVERIFY(m_folder->removeSetting(value.key, value.name));
    // With nothing stored the key boxes open empty: the defaults come in with OK, not when the
    // dialog is loaded.
    const auto dialog = make();
    for (const QString& box : KeyBoxes)
        QVERIFY(child<QLineEdit>(*dialog, box)->text().isEmpty());
    child<QPlainTextEdit>(*dialog, u"txtRCTTSWllcome"_s)->setPlainText(welcome);
    for (int i = 0; i < KeyBoxes.size(); ++i)
        child<QLineEdit>(*dialog, KeyBoxes[i])->setText(typedKeys[i]);
    child<QPushButton>(*dialog, u"cmdOK"_s)->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The before and after boxes are left untouched in each row, so their defaults are expected
    // whatever the welcome text is.
    const QList<QPair<QString, QString>> texts{
        {u"txtRCTTSWllcome"_s, storedWelcome},
        {u"txtRCTTSBefore"_s, common::voiceMenuDefault(u"txtRCTTSBefore"_s)},
        {u"txtRCTTSAfter"_s, common::voiceMenuDefault(u"txtRCTTSAfter"_s)}};
    QCOMPARE(regtool::query(Messages), texts);
    QList<QPair<QString, QString>> keys;
    for (int i = 0; i < KeyBoxes.size(); ++i)
        keys.append({KeyBoxes[i], storedKeys[i]});
    QCOMPARE(regtool::query(Digits), keys);
    // The next opening shows what was stored.
    const auto again = make();
    QCOMPARE(child<QPlainTextEdit>(*again, u"txtRCTTSWllcome"_s)->toPlainText(), storedWelcome);
    // Index 4 is the close key. In the row with one empty key, * was typed here and the box must
    // reopen with 6.
    QCOMPARE(child<QLineEdit>(*again, u"cmbCloseRCDigit"_s)->text(), storedKeys[4]);
}

void tst_VoiceMenu::firstSettingsHoldWhatOkStores() {
    // A fresh folder holds the menu that the first OK over empty boxes stores, in the same order.
    const QList<QPair<QString, QString>> seeded = regtool::query(Messages) + regtool::query(Digits);
    // Three texts and six keys. The count also keeps the last comparison from passing on two empty
    // lists.
    QCOMPARE(seeded.size(), 9);
    for (const common::SeededSetting& value : common::voiceMenuDefaults())
        QVERIFY(m_folder->removeSetting(value.key, value.name));
    const auto dialog = make();
    child<QPushButton>(*dialog, u"cmdOK"_s)->click();
    QCOMPARE(regtool::query(Messages) + regtool::query(Digits), seeded);
}

void tst_VoiceMenu::firstKeyTakesDigitsOnly() {
    const auto dialog = make();
    dialog->show();
    // The boxes are emptied first: each takes one key, and a fresh folder fills them.
    auto* first = child<QLineEdit>(*dialog, u"cmbFirstMessageDigit"_s);
    first->clear();
    // Sent as key events, so that the box's own filter takes part: * leaves it empty, 7 goes in.
    // The next-message box below accepts the same *.
    QTest::keyClicks(first, u"*"_s);
    QVERIFY(first->text().isEmpty());
    QTest::keyClicks(first, u"7"_s);
    QCOMPARE(first->text(), u"7"_s);
    auto* next = child<QLineEdit>(*dialog, u"cmbNextMessageDigit"_s);
    next->clear();
    QTest::keyClicks(next, u"*"_s);
    QCOMPARE(next->text(), u"*"_s);
}

void tst_VoiceMenu::previewsAndStops() {
    e2e::ChannelPeer process(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    e2e::ChannelPeer speech(u"Dunlivo"_s, ChannelProtocol::SpeechChannel);
    QVERIFY(process.waitListening());
    QVERIFY(speech.waitListening());
    QVERIFY(m_uDiTTS->Connect(ChannelProtocol::SpeechChannel));
    // The stored 4 differs from the 9 entered below, so the first preview tells which of the two
    // is used, and the last check whether Cancel wrote anything.
    QVERIFY(m_folder->setting(Digits, u"cmbPlayMessageDigit"_s, u"4"_s));
    auto dialog = make();
    QWidget& d = *dialog;
    // Unsaved texts and keys are what is heard.
    child<QLineEdit>(d, u"cmbPlayMessageDigit"_s)->setText(u"9"_s);
    // <PLAY> becomes the 9 from the key box, the line break a space and <MESSAGEORCALL> "voice
    // message"; <MARK> is sent as it stands.
    child<QPlainTextEdit>(d, u"txtRCTTSAfter"_s)->setPlainText(u"Press <PLAY>\nfor <MESSAGEORCALL> <MARK>"_s);
    child<QPlainTextEdit>(d, u"txtRCTTSBefore"_s)->setPlainText(u"From <CALLER_NAME> at <TIME>"_s);
    // The preview puts the word "Number" in place of <NUM_CALLS>, not a count.
    child<QPlainTextEdit>(d, u"txtRCTTSWllcome"_s)->setPlainText(u"<NUM_CALLS> calls"_s);
    child<QPushButton>(d, u"cmdSay_After"_s)->click();
    QVERIFY(speech.waitFor(u"Say\r\nPress 9 for voice message <MARK>"_s));
    child<QPushButton>(d, u"cmdSay_Before"_s)->click();
    QVERIFY(speech.waitFor(u"Say\r\nFrom Sample Caller Name at 9:05 AM"_s));
    child<QPushButton>(d, u"cmdSay_Wellcome"_s)->click();
    QVERIFY(speech.waitFor(u"Say\r\nNumber calls"_s));
    child<QPushButton>(d, u"cmdStopSay_Before"_s)->click();
    QVERIFY(speech.waitFor(u"StopSay"_s));
    // Three previews and one stop. A StopSay is already in the list, so the one sent on closing is
    // recognised by the count rising to 5 and by its place at the end.
    QCOMPARE(speech.received().size(), 4);
    // Closing stops what may still be speaking; Cancel stores nothing.
    child<QPushButton>(d, u"cmdCancel"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(speech.received().size(), 5, 10000);
    QCOMPARE(speech.received().last().text, u"StopSay"_s);
    QCOMPARE(m_folder->settingValue(Digits, u"cmbPlayMessageDigit"_s), u"4"_s);
}

QTEST_MAIN(tst_VoiceMenu)
#include "tst_VoiceMenu.moc"
