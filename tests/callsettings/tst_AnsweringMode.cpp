/*
 * Drives the Answering Mode dialog by its controls' names and compares what it shows with what
 * regtool reads back from the settings. A typical test stores values with store(), builds the
 * dialog with make(), which reads them at once, shows and clicks it, and then checks the controls
 * through shown() and the settings through storedValue() or regtool::query(). Values meant to be
 * there at loading must therefore be stored before make(). init() gives each data row a fresh
 * program folder and fresh fakes, while the loaded language, the reading direction and the exit
 * flag are shared by the whole process and have to be put back. The last test reaches the dialog
 * through the main window's toolbar instead.
 */
#include <QAction>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "Balloons.h"
#include "Controls.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "FakeSysTray.h"
#include "FakeWavePlayer.h"
#include "Forms.h"
#include "GreetingPicker.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "SpeechSender.h"
#include "CaptionOrder.h"
#include "WaveFixtures.h"
#include "cSlider.h"
#include "frmAnsweringMode.h"
#include "frmMain.h"
#include "frmRecNumOfCallToRec.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;

namespace {

// The three settings keys the dialog spreads its values over. They are relative to the product
// key, so the same text serves store() for writing and regtool::query() for reading back.
const QString Answering = u"Answer\\TabAnsweringMachine"_s;
const QString Recording = u"Answer\\TabCallsRecord"_s;
const QString Disconnect = u"Answer\\TabDisconnectMode"_s;

// What a control shows, as the settings store it: a check box as "1"/"0", a slider's number, a list's
// or a box's text.
QString shown(QWidget& window, const QString& name) {
    // The casts decide by the control's real class, because the name prefixes mislead:
    // "txtNumOfRing" is a combo box and "cmbMaxRecCall" a line edit. A name passed here has to
    // belong to one of the four kinds handled, since whatever is left is read as a line edit.
    QWidget* control = child<QWidget>(window, name);
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->isChecked() ? u"1"_s : u"0"_s;
    if (auto* slider = qobject_cast<cSlider*>(control))
        return QString::number(slider->Value());
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentText();
    return qobject_cast<QLineEdit*>(control)->text();
}

// Runs regtool anew at each call, so the answer is what is stored now and not what the dialog
// holds in memory.
QString storedValue(const QString& key, const QString& name) {
    for (const auto& [stored, value] : regtool::query(key))
        if (stored == name)
            return value;
    // Keeps a value that was not written apart from one stored as empty text, which txtNumOfRing
    // can be. A failed regtool run gives the same text, because query() then returns an empty
    // list.
    return u"<missing>"_s;
}

} // namespace

// The Answering Mode dialog on a program folder of its own: its settings read and stored, its enabling
// rules, its number boxes, the one-call-in-N dialog and its life between showings. Message boxes and
// the help viewer are fakes; the greeting players play on a fake wave control.
class tst_AnsweringMode final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared, with init() and cleanup() around every data
    // row. A slot ending in _data fills the table for the test of the same name, and the two must
    // keep matching names.
    void initTestCase();
    void init();
    void cleanup();
    void emptyKeysLoadThenOkStoresDefaults();
    void storedValueShownAndKept_data();
    void storedValueShownAndKept();
    void enablingRules_data();
    void enablingRules();
    void numberBoxesTakeDigitsOnly_data();
    void numberBoxesTakeDigitsOnly();
    void numberBoxesTakeWhatTheLineServiceReads_data();
    void numberBoxesTakeWhatTheLineServiceReads();
    void oneCallInN_data();
    void oneCallInN();
    void descriptionOpensNothingForOtherRules_data();
    void descriptionOpensNothingForOtherRules();
    void valueWrittenWhileHiddenShowsAndIsKept();
    void cancelAndCloseBoxHideAndRestore_data();
    void cancelAndCloseBoxHideAndRestore();
    void greetingDeleteStoresOnlyTheChoiceItRemoved_data();
    void greetingDeleteStoresOnlyTheChoiceItRemoved();
    void escapeIsNotBound();
    void helpPages_data();
    void helpPages();
    void smallBoxesBesideWholeCaptions_data();
    void smallBoxesBesideWholeCaptions();
    void mainToolbarOpensOnTabOne();

private:
    // Builds a dialog that has already loaded the settings. The caller owns it and keeps it in a
    // local, so it is destroyed when the test function returns, before cleanup() takes the fakes
    // and the folder away.
    std::unique_ptr<frmAnsweringMode> make();
    // Returns whether the write succeeded, and the tests wrap each call in QVERIFY. A setting that
    // could not be written then ends the test there instead of looking like a wrong default later.
    bool store(const QString& key, const QString& name, const QString& value) const {
        return m_folder->setting(key, name, value);
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<FakeBrowser> m_browser;
    // Handed to each dialog made here but not bound to any channel in this class, so these tests
    // need no running line service.
    SpeechSender m_speech;
    FakeWavePlayer* m_wave = nullptr;
};

// Loaded once and before any table is filled, which matters because some rows call sTrans() to
// name the text they expect. Any other return value than 0 fails here, and the tests are then not
// run.
void tst_AnsweringMode::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_AnsweringMode::init() {
    // The folder comes first because the greeting files below are written into it and the dialogs
    // built later read their settings from it.
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    // Two files for each list, so that a test can tell the first choice from a stored one: "Hello"
    // and "Notice" are what the lists fall back to, "Welcome" and "Recorded" are what a test has
    // to ask for.
    for (const QString& file : {u"Greets/Hello.wav"_s, u"Greets/Welcome.wav"_s, u"LegalGreets/Notice.wav"_s,
                                u"LegalGreets/Recorded.wav"_s})
        QVERIFY(e2e::writeTone(m_folder->path(file), 0.2));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_browser = std::make_unique<FakeBrowser>();
    // Both flags belong to the process, not to a dialog, so a value left behind by an earlier test
    // would change how the next one behaves.
    mdlFunctions::bAppExiting = false;
    mdlTrans::bRTL = false;
}

// Runs after a failed test as well, so a right-to-left row that stops halfway does not turn the
// following tests around. The objects go in the reverse order of init(), the folder last.
void tst_AnsweringMode::cleanup() {
    mdlTrans::bRTL = false;
    m_browser.reset();
    m_dialogs.reset();
    m_folder.reset();
}

// The fake wave control is handed over to the dialog, which owns it from then on. The pointer kept
// in m_wave is taken before the move, since the unique_ptr is empty afterwards, and it does not
// keep the fake alive.
std::unique_ptr<frmAnsweringMode> tst_AnsweringMode::make() {
    auto wave = std::make_unique<FakeWavePlayer>();
    m_wave = wave.get();
    return std::make_unique<frmAnsweringMode>(std::move(wave), m_speech);
}

// Covers a first start with nothing stored. Loading leaves the number boxes empty, and the
// defaults appear only when OK stores them, so the test looks at the controls before the click and
// at the settings after it.
void tst_AnsweringMode::emptyKeysLoadThenOkStoresDefaults() {
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    QWidget& d = *dialog;
    for (const QString& box :
         {u"chkRunAnsIfNotAnswered"_s, u"cmdRecordMessage"_s, u"chkPreScreen"_s, u"chkMaxRec"_s,
          u"chkDetectPickUp"_s, u"chkLegalRecMSG"_s, u"chkMaxRecCall"_s, u"chkRecPreScreen"_s,
          u"chkDropIfSilnce"_s, u"chkListRecMoreThen"_s, u"chkRecCutTheSilense"_s, u"chkDropIfSilnceRec"_s,
          u"chkCutTheSilense"_s, u"chkDropIfDigit"_s})
        QVERIFY2(!child<QCheckBox>(d, box)->isChecked(), qPrintable(box));
    for (const QString& list : {u"cmbRecWhen"_s, u"cmbRecordFormatRec"_s, u"cmbAnsweringFormatRec"_s})
        QCOMPARE(child<QComboBox>(d, list)->currentIndex(), 0);
    // Without a stored number of rings the list selects nothing, although it has 20 entries. The
    // greeting lists behave differently and show their first file.
    QCOMPARE(child<QComboBox>(d, u"txtNumOfRing"_s)->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(d, u"txtNumOfRing"_s)->count(), 20);
    QCOMPARE(shown(d, u"CmbGreetsMessages"_s), u"Hello"_s);
    QCOMPARE(shown(d, u"cmbLegalRecMSG"_s), u"Notice"_s);
    for (const QString& box : {u"txtRecLong"_s, u"cmbMaxRecCall"_s, u"txtSilenceSec"_s, u"txtSilenceSecRec"_s,
                               u"txtListRecMoreThen"_s, u"txtDropIfDigit"_s})
        QVERIFY2(shown(d, box).isEmpty(), qPrintable(box));
    QCOMPARE(shown(d, u"cSliderSilence"_s), u"0"_s);
    QCOMPARE(shown(d, u"cSliderSilenceRec"_s), u"0"_s);
    QCOMPARE(child<QLabel>(d, u"lblSilenceVal"_s)->text(), u"0"_s);
    QCOMPARE(child<QLabel>(d, u"lblSilenceValRec"_s)->text(), u"0"_s);
    QCOMPARE(dialog->lblNumOfCallToRec, 0);
    QCOMPARE(child<QLabel>(d, u"lblRecWhenDescription"_s)->text(), sTrans(241));
    // The second rule is the one whose description carries N, here still 0. The list goes back to
    // the first rule afterwards, because OK would otherwise store "1" for cmbRecWhen and the
    // comparison below would fail.
    child<QComboBox>(d, u"cmbRecWhen"_s)->setCurrentIndex(1);
    QCOMPARE(child<QLabel>(d, u"lblRecWhenDescription"_s)->text(),
             mdlFunctions::FillPlaceholder(sTrans(243), u"0"_s));
    child<QComboBox>(d, u"cmbRecWhen"_s)->setCurrentIndex(0);

    // The spy has to be connected before OK is clicked. The count of exactly 1 also catches a
    // signal sent twice for one click.
    QSignalSpy stored(dialog.get(), &frmAnsweringMode::AnsweringStored);
    dialog->show();
    click(d, u"cmdOK"_s);
    QCOMPARE(stored.count(), 1);
    QVERIFY(!dialog->isVisible());
    using Values = QList<QPair<QString, QString>>;
    // query() keeps the stored order, so this comparison fixes the order in which OK writes as
    // well as the values, and one value too many fails it too. An empty txtRecLong becomes "5",
    // but an empty ring number stays empty and does not become a number.
    QCOMPARE(regtool::query(Answering), (Values{{u"chkRunAnsIfNotAnswered"_s, u"0"_s},
                                                {u"txtNumOfRing"_s, QString()},
                                                {u"CmbGreetsMessages"_s, u"Hello"_s},
                                                {u"cmdRecordMessage"_s, u"0"_s},
                                                {u"cmbAnsweringFormatRec"_s, u"0"_s},
                                                {u"chkPreScreen"_s, u"0"_s},
                                                {u"chkMaxRec"_s, u"0"_s},
                                                {u"txtRecLong"_s, u"5"_s}}));
    QCOMPARE(regtool::query(Recording), (Values{{u"chkDetectPickUp"_s, u"0"_s},
                                                {u"cmbRecWhen"_s, u"0"_s},
                                                {u"lblNumOfCallToRec"_s, u"0"_s},
                                                {u"chkLegalRecMSG"_s, u"0"_s},
                                                {u"cmbLegalRecMSG"_s, u"Notice"_s},
                                                {u"cmbRecordFormatRec"_s, u"0"_s},
                                                {u"cmbMaxRecCall"_s, u"30"_s},
                                                {u"chkMaxRecCall"_s, u"0"_s},
                                                {u"chkRecPreScreen"_s, u"0"_s}}));
    // Both silence boxes and the shortest length to list were empty and are stored as "10", while
    // the empty txtDropIfDigit is stored as "0". Unlike the boxes, the two sliders already showed
    // their 0 before OK.
    QCOMPARE(regtool::query(Disconnect), (Values{{u"chkDropIfSilnce"_s, u"0"_s},
                                                 {u"txtSilenceSec"_s, u"10"_s},
                                                 {u"cSliderSilence"_s, u"0"_s},
                                                 {u"txtListRecMoreThen"_s, u"10"_s},
                                                 {u"chkListRecMoreThen"_s, u"0"_s},
                                                 {u"chkRecCutTheSilense"_s, u"0"_s},
                                                 {u"chkDropIfSilnceRec"_s, u"0"_s},
                                                 {u"txtSilenceSecRec"_s, u"10"_s},
                                                 {u"cSliderSilenceRec"_s, u"0"_s},
                                                 {u"chkCutTheSilense"_s, u"0"_s},
                                                 {u"chkDropIfDigit"_s, u"0"_s},
                                                 {u"txtDropIfDigit"_s, u"0"_s}}));
    // The defaults went into the boxes too.
    QCOMPARE(shown(d, u"cmbMaxRecCall"_s), u"30"_s);
    QCOMPARE(shown(d, u"txtDropIfDigit"_s), u"0"_s);
}

// Each row follows one stored text through the dialog: "stored" goes into the settings, "shows" is
// what the control makes of it, and "okStores" is what stands there after OK without any change by
// the user. An empty "control" means that the value is held in the dialog's field and not in a
// control.
void tst_AnsweringMode::storedValueShownAndKept_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("okStores");
    QTest::newRow("slider above its range")
        << Disconnect << u"cSliderSilence"_s << u"150"_s << u"cSliderSilence"_s << u"100"_s << u"100"_s;
    // The slider keeps its own start, 50.
    QTest::newRow("slider not a number")
        << Disconnect << u"cSliderSilenceRec"_s << u"abc"_s << u"cSliderSilenceRec"_s << u"50"_s << u"50"_s;
    QTest::newRow("rings in the list")
        << Answering << u"txtNumOfRing"_s << u"7"_s << u"txtNumOfRing"_s << u"7"_s << u"7"_s;
    // The list ends at 20, so 25 selects nothing, yet OK keeps the 25 and does not replace it with
    // an empty text. The same holds for 0, which is below the list. A user who only looks at the
    // dialog must not lose a value it cannot show.
    QTest::newRow("rings beyond the list")
        << Answering << u"txtNumOfRing"_s << u"25"_s << u"txtNumOfRing"_s << QString() << u"25"_s;
    QTest::newRow("rings 0") << Answering << u"txtNumOfRing"_s << u"0"_s << u"txtNumOfRing"_s << QString()
                             << u"0"_s;
    QTest::newRow("greeting") << Answering << u"CmbGreetsMessages"_s << u"Welcome"_s << u"CmbGreetsMessages"_s
                              << u"Welcome"_s << u"Welcome"_s;
    // The stored file does not exist, so the first greeting is chosen and OK stores that choice,
    // dropping the old name for good. This is the opposite of the ring number, which survives
    // unseen.
    QTest::newRow("vanished greeting") << Answering << u"CmbGreetsMessages"_s << u"Gone"_s
                                       << u"CmbGreetsMessages"_s << u"Hello"_s << u"Hello"_s;
    QTest::newRow("legal greeting") << Recording << u"cmbLegalRecMSG"_s << u"Recorded"_s
                                    << u"cmbLegalRecMSG"_s << u"Recorded"_s << u"Recorded"_s;
    QTest::newRow("check box ticked")
        << Answering << u"chkPreScreen"_s << u"1"_s << u"chkPreScreen"_s << u"1"_s << u"1"_s;
    QTest::newRow("check box not a number")
        << Answering << u"chkPreScreen"_s << u"yes"_s << u"chkPreScreen"_s << u"0"_s << u"0"_s;
    QTest::newRow("rule") << Recording << u"cmbRecWhen"_s << u"2"_s << u"cmbRecWhen"_s << sTrans(244)
                          << u"2"_s;
    // An index past the end falls back to the first format and is stored as 0. It is not kept the
    // way a ring number outside its list is.
    QTest::newRow("format beyond the list")
        << Recording << u"cmbRecordFormatRec"_s << u"4"_s << u"cmbRecordFormatRec"_s << sTrans(236) << u"0"_s;
    QTest::newRow("box") << Answering << u"txtRecLong"_s << u"12"_s << u"txtRecLong"_s << u"12"_s << u"12"_s;
    QTest::newRow("N") << Recording << u"lblNumOfCallToRec"_s << u"6"_s << QString() << u"6"_s << u"6"_s;
    QTest::newRow("N not a number") << Recording << u"lblNumOfCallToRec"_s << u"x"_s << QString() << u"0"_s
                                    << u"0"_s;
}

// The stored text goes in before make(), and the first comparison comes before show(), so it
// proves that building the dialog is enough to load the settings.
void tst_AnsweringMode::storedValueShownAndKept() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, control);
    QFETCH(QString, shows);
    QFETCH(QString, okStores);
    QVERIFY(store(key, name, stored));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    QCOMPARE(control.isEmpty() ? QString::number(dialog->lblNumOfCallToRec) : shown(*dialog, control), shows);
    // Each slider has a label that repeats its number. The label must agree even when the slider
    // corrected the stored text, as with 150, where both have to say 100.
    if (control.startsWith(u"cSlider"))
        QCOMPARE(
            child<QLabel>(*dialog, control == u"cSliderSilence" ? u"lblSilenceVal"_s : u"lblSilenceValRec"_s)
                ->text(),
            shows);
    dialog->show();
    click(*dialog, u"cmdOK"_s);
    QCOMPARE(storedValue(key, name), okStores);
}

// "record" and "answer" are the master boxes of the two groups, "legal" and "message" the minor
// ones below them. The row that ticks only the minor boxes checks that a ticked minor box enables
// nothing while its master is off.
void tst_AnsweringMode::enablingRules_data() {
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("legal");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("message");
    QTest::newRow("all off") << false << false << false << false;
    QTest::newRow("minor boxes without their masters") << false << true << false << true;
    QTest::newRow("recording without legal greeting") << true << false << false << false;
    QTest::newRow("recording with legal greeting") << true << true << false << false;
    QTest::newRow("answering without message") << false << false << true << false;
    QTest::newRow("answering with message") << false << false << true << true;
    QTest::newRow("all on") << true << true << true << true;
}

// Checks the same rules on two ways in: the state loaded from the settings and the state reached
// by clicking. A rule that was applied only in a click handler, or only at loading, fails one of
// the two.
void tst_AnsweringMode::enablingRules() {
    QFETCH(bool, record);
    QFETCH(bool, legal);
    QFETCH(bool, answer);
    QFETCH(bool, message);
    // The "path" text tells in a failure message which of the two ways was being checked. A failed
    // QVERIFY in here leaves only this lambda: the failure is recorded, but the test function goes
    // on after the call.
    const auto expect = [&](frmAnsweringMode& d, const char* path) {
        const auto enabled = [&d](const QString& name) { return child<QWidget>(d, name)->isEnabled(); };
        // The picker's buttons must agree with each other, so a single one in the wrong state
        // gives false. The separator is no button to enable and is checked on its own at the end.
        const auto buttons = [](GreetingPicker& picker, bool on) {
            for (int button : {0, 1, 3, 4})
                if (picker.ButtonAt(button)->isEnabled() != on)
                    return false;
            return true;
        };
        for (const QString& name :
             {u"cmbRecWhen"_s, u"lblRecWhenDescription"_s, u"lblRecFormat"_s, u"cmbRecordFormatRec"_s,
              u"chkMaxRecCall"_s, u"cmbMaxRecCall"_s, u"chkLegalRecMSG"_s, u"chkRecPreScreen"_s})
            QVERIFY2(enabled(name) == record, qPrintable(name + u' ' + QLatin1String(path)));
        QVERIFY2(enabled(u"cmbLegalRecMSG"_s) == (record && legal), path);
        QVERIFY2(buttons(d.LegalGreetingPlayer(), record && legal), path);
        for (const QString& name : {u"lblNumOfRings"_s, u"lblGreeting"_s, u"txtNumOfRing"_s,
                                    u"CmbGreetsMessages"_s, u"cmdRecordMessage"_s})
            QVERIFY2(enabled(name) == answer, qPrintable(name + u' ' + QLatin1String(path)));
        QVERIFY2(buttons(d.GreetingPlayer(), answer), path);
        for (const QString& name : {u"lblRecAnsweringMachineFormat"_s, u"cmbAnsweringFormatRec"_s,
                                    u"chkPreScreen"_s, u"chkMaxRec"_s, u"txtRecLong"_s})
            QVERIFY2(enabled(name) == (answer && message), qPrintable(name + u' ' + QLatin1String(path)));
        // These stay enabled in every row. They include the two master boxes, which the user needs
        // to turn a group on again, and disconnect settings that depend on neither group.
        for (const QString& name :
             {u"chkDetectPickUp"_s, u"chkRunAnsIfNotAnswered"_s, u"lblSetRec"_s, u"lblSetAnswering"_s,
              u"chkDropIfSilnce"_s, u"txtSilenceSec"_s, u"cSliderSilenceRec"_s, u"txtDropIfDigit"_s})
            QVERIFY2(enabled(name), qPrintable(name + u' ' + QLatin1String(path)));
        QVERIFY2(d.GreetingPlayer().ButtonAt(GreetingPicker::Separator)->isSeparator(), path);
    };

    // Read from the settings.
    QVERIFY(store(Recording, u"chkDetectPickUp"_s, record ? u"1"_s : u"0"_s));
    QVERIFY(store(Recording, u"chkLegalRecMSG"_s, legal ? u"1"_s : u"0"_s));
    QVERIFY(store(Answering, u"chkRunAnsIfNotAnswered"_s, answer ? u"1"_s : u"0"_s));
    QVERIFY(store(Answering, u"cmdRecordMessage"_s, message ? u"1"_s : u"0"_s));
    // The dialog lives only until the end of this statement, so it is gone before the settings are
    // changed for the second half.
    expect(*make(), "loaded");

    // Clicked by the user, from everything on: the minor boxes first, while they take clicks.
    for (const QString& name : {u"chkDetectPickUp"_s, u"chkLegalRecMSG"_s})
        QVERIFY(store(Recording, name, u"1"_s));
    for (const QString& name : {u"chkRunAnsIfNotAnswered"_s, u"cmdRecordMessage"_s})
        QVERIFY(store(Answering, name, u"1"_s));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    dialog->show();
    frmAnsweringMode& d = *dialog;
    // Real mouse clicks need a visible box, so the page that holds it has to be the current one
    // first.
    d.TabControl1()->setCurrentIndex(0);
    // Unticking the master first would disable this box and the click on it would be lost. In the
    // row "all off" that would leave "legal" ticked under a master that is off, which is a
    // different case from the one meant.
    if (!legal)
        QTest::mouseClick(child<QCheckBox>(d, u"chkLegalRecMSG"_s), Qt::LeftButton);
    if (!record)
        QTest::mouseClick(child<QCheckBox>(d, u"chkDetectPickUp"_s), Qt::LeftButton);
    d.TabControl1()->setCurrentIndex(1);
    if (!message)
        QTest::mouseClick(child<QCheckBox>(d, u"cmdRecordMessage"_s), Qt::LeftButton);
    if (!answer)
        QTest::mouseClick(child<QCheckBox>(d, u"chkRunAnsIfNotAnswered"_s), Qt::LeftButton);
    expect(d, "clicked");
}

void tst_AnsweringMode::numberBoxesTakeDigitsOnly_data() {
    QTest::addColumn<QString>("box");
    for (const char* box : {"cmbMaxRecCall", "txtRecLong", "txtSilenceSec", "txtSilenceSecRec",
                            "txtListRecMoreThen", "txtDropIfDigit", "txtRecCallNum"})
        QTest::newRow(box) << QString::fromLatin1(box);
}

// Types into one box at a time and expects every character but a digit to be dropped, while the
// digits around it still arrive.
void tst_AnsweringMode::numberBoxesTakeDigitsOnly() {
    QFETCH(QString, box);
    // Every box enabled.
    QVERIFY(store(Recording, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(store(Answering, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(store(Answering, u"cmdRecordMessage"_s, u"1"_s));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    // The one-call-in-N dialog's box, in the window that owns it while it is open.
    std::unique_ptr<frmRecNumOfCallToRec> nDialog;
    // From here on "window" is whichever window holds the box, so the same steps serve both
    // dialogs. The small dialog is given the Answering Mode dialog by reference and is declared
    // after it, so it is destroyed first.
    QWidget* window = dialog.get();
    if (box == u"txtRecCallNum") {
        nDialog = std::make_unique<frmRecNumOfCallToRec>(*dialog);
        window = nDialog.get();
    }
    window->show();
    auto* edit = child<QLineEdit>(*window, box);
    // The number boxes are direct children of their tab page, which is why the parent can be
    // passed as the page to select. Keys are sent only once the box is visible and enabled.
    if (!nDialog)
        dialog->TabControl1()->setCurrentWidget(edit->parentWidget());
    QVERIFY(edit->isVisible() && edit->isEnabled());
    edit->clear();
    // The "a" is refused and raises a balloon, whose two texts are looked for in the window right
    // after the keystrokes.
    QTest::keyClicks(edit, u"4a"_s);
    QCOMPARE(edit->text(), u"4"_s);
    const QStringList texts = shownBalloonTexts(*window);
    QVERIFY2(texts.contains(sTrans(15)) && texts.contains(sTrans(16)), qPrintable(texts.join(u" | ")));
    // Signs, stars and hashes are dropped in the middle of typing without ending it: of the four
    // characters only the 2 is added, giving 42. Backspace afterwards shows that the filter lets
    // editing keys through.
    QTest::keyClicks(edit, u"-*#2"_s);
    QCOMPARE(edit->text(), u"42"_s);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), u"4"_s);
}

void tst_AnsweringMode::numberBoxesTakeWhatTheLineServiceReads_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key"); // "" for N, which its dialog keeps
    QTest::addColumn<QString>("largest");
    // Seconds are read as 32-bit numbers; minutes as far as a recording's seconds are counted.
    QTest::newRow("recording's minutes") << u"cmbMaxRecCall"_s << Recording << u"35791394"_s;
    // 35791394 minutes are 2147483640 seconds, which still fits a signed 32-bit number with its
    // largest value of 2147483647. One minute more would be 2147483700 and would not fit.
    QTest::newRow("message's minutes") << u"txtRecLong"_s << Answering << u"35791394"_s;
    QTest::newRow("message's silence") << u"txtSilenceSec"_s << Disconnect << u"2147483647"_s;
    QTest::newRow("recording's silence") << u"txtSilenceSecRec"_s << Disconnect << u"2147483647"_s;
    QTest::newRow("seconds to list") << u"txtListRecMoreThen"_s << Disconnect << u"2147483647"_s;
    QTest::newRow("N") << u"txtRecCallNum"_s << QString() << u"2147483647"_s;
}

// Holds each box to its largest number on four ways in: a stored value refused by OK, typed
// digits, and a pasted number above and at the limit. The three settings stored first enable the
// boxes, so that they take keys.
void tst_AnsweringMode::numberBoxesTakeWhatTheLineServiceReads() {
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(QString, largest);
    QVERIFY(store(Recording, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(store(Answering, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(store(Answering, u"cmdRecordMessage"_s, u"1"_s));
    // Twenty nines exceed even a 64-bit integer, so the limit has to hold for a text that cannot
    // be converted to a number at all.
    const QString past = u"99999999999999999999"_s;
    if (!key.isEmpty())
        QVERIFY(store(key, box, past));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    std::unique_ptr<frmRecNumOfCallToRec> nDialog;
    QWidget* window = dialog.get();
    if (key.isEmpty()) {
        nDialog = std::make_unique<frmRecNumOfCallToRec>(*dialog);
        window = nDialog.get();
    }
    window->show();
    auto* edit = child<QLineEdit>(*window, box);
    // The message box and the balloon use the same text, filled with the box's own limit, so a box
    // given another box's limit fails here as well.
    const QString limit = mdlFunctions::FillPlaceholder(sTrans(893), largest);
    if (!key.isEmpty()) {
        // A value stored past the limit (before it came, or by another program) is refused by OK,
        // which says why on the box's page; nothing is stored.
        QCOMPARE(edit->text(), past);
        // The test leaves the page as it opened and does not select the box's own page. OK
        // therefore has to find the page and move the focus there itself.
        click(*dialog, u"cmdOK"_s);
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().prompt, limit);
        QCOMPARE(dialog->TabControl1()->currentWidget(), edit->parentWidget());
        QCOMPARE(dialog->focusWidget(), edit);
        // The test did not store chkPreScreen, and an accepted OK would write it. That it is still
        // missing shows that OK checks all boxes before it writes the first value.
        QCOMPARE(storedValue(Answering, u"chkPreScreen"_s), u"<missing>"_s);
    }
    edit->clear();
    QTest::keyClicks(edit, largest);
    QCOMPARE(edit->text(), largest);
    // One more digit is past the largest: refused, and the balloon says so.
    QTest::keyClicks(edit, u"0"_s);
    QCOMPARE(edit->text(), largest);
    const QStringList texts = shownBalloonTexts(*window);
    QVERIFY2(texts.contains(limit), qPrintable(texts.join(u" | ")));
    // Pasted numbers are held to it too.
    edit->clear();
    // A paste arrives as one piece. It must be refused whole, leaving the box empty, and not cut
    // down to the digits that would fit.
    QGuiApplication::clipboard()->setText(past);
    edit->paste();
    QCOMPARE(edit->text(), QString());
    // A leading zero makes the text one digit longer than the limit but leaves its value equal,
    // and it is accepted. The limit is thus on the number, not on the count of digits.
    QGuiApplication::clipboard()->setText(u"0"_s + largest);
    edit->paste();
    QCOMPARE(edit->text(), u"0"_s + largest);
}

// The stored N is 5, so every row can be told from "nothing happened" except the last, where
// keeping 5 is the point. An empty box gives 3, and 0 is raised to 1.
void tst_AnsweringMode::oneCallInN_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("n");
    QTest::newRow("empty box") << QString() << 3;
    QTest::newRow("0 is one call in one") << u"0"_s << 1;
    QTest::newRow("a number") << u"7"_s << 7;
    QTest::newRow("beyond 32 bits keeps N") << u"99999999999"_s << 5;
}

// Clicking the description opens the small dialog under the rule stored here as 1. Its OK changes
// N in the Answering Mode dialog only, which is why the later Cancel can bring the 5 back.
void tst_AnsweringMode::oneCallInN() {
    QFETCH(QString, typed);
    QFETCH(int, n);
    QVERIFY(store(Recording, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(store(Recording, u"cmbRecWhen"_s, u"1"_s));
    QVERIFY(store(Recording, u"lblNumOfCallToRec"_s, u"5"_s));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    dialog->show();
    auto* description = child<QLabel>(*dialog, u"lblRecWhenDescription"_s);
    QCOMPARE(description->text(), mdlFunctions::FillPlaceholder(sTrans(243), u"5"_s));

    QString offered;
    // Must be queued before the click below. That click does not return until the small dialog
    // closes, so the timer fires inside the dialog's own event loop, reads the number offered,
    // enters the new one and presses OK.
    QTimer::singleShot(0, this, [&] {
        auto* nDialog = qobject_cast<frmRecNumOfCallToRec*>(QApplication::activeModalWidget());
        QVERIFY(nDialog);
        offered = nDialog->txtRecCallNum()->text();
        QCOMPARE(nDialog->focusWidget(), child<QWidget>(*nDialog, u"cmdOK"_s));
        nDialog->txtRecCallNum()->setText(typed);
        click(*nDialog, u"cmdOK"_s);
    });
    QTest::mouseClick(description, Qt::LeftButton);
    // Filled in by the timer, so it also proves that the dialog really opened. Had it not, the
    // text would still be empty.
    QCOMPARE(offered, u"5"_s);
    QCOMPARE(dialog->lblNumOfCallToRec, n);
    QCOMPARE(description->text(), mdlFunctions::FillPlaceholder(sTrans(243), QString::number(n)));

    // Only OK stores N: Cancel reads the stored one back.
    click(*dialog, u"cmdCancel"_s);
    QCOMPARE(dialog->lblNumOfCallToRec, 5);
    QCOMPARE(description->text(), mdlFunctions::FillPlaceholder(sTrans(243), u"5"_s));
}

void tst_AnsweringMode::descriptionOpensNothingForOtherRules_data() {
    QTest::addColumn<int>("rule");
    QTest::newRow("every call") << 0;
    QTest::newRow("no call") << 2;
}

// The counterpart of the test above: under the first and the third rule the description has no N
// to change, so a click on it must do nothing.
void tst_AnsweringMode::descriptionOpensNothingForOtherRules() {
    QFETCH(int, rule);
    QVERIFY(store(Recording, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(store(Recording, u"cmbRecWhen"_s, QString::number(rule)));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    dialog->show();
    QWidget* opened = nullptr;
    // A window that did open would keep the click from returning, so the timer closes it and the
    // test can fail instead of hanging. The Answering Mode dialog itself is left alone.
    QTimer::singleShot(0, this, [&] {
        opened = QApplication::activeModalWidget();
        if (opened && opened != dialog.get())
            opened->close();
    });
    QTest::mouseClick(child<QLabel>(*dialog, u"lblRecWhenDescription"_s), Qt::LeftButton);
    // When no window opens, the click returns before the timer has fired. Handling the pending
    // events here gives it its turn, so that the check below rests on what it saw.
    QCoreApplication::processEvents();
    QVERIFY(!qobject_cast<frmRecNumOfCallToRec*>(opened));
}

// The dialog is built once and shown many times, so the values it loaded at first can be out of
// date. Showing it has to read the settings again, or OK would write the old "0" over what another
// program stored meanwhile.
void tst_AnsweringMode::valueWrittenWhileHiddenShowsAndIsKept() {
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    QWidget& d = *dialog;
    QCOMPARE(shown(d, u"chkDetectPickUp"_s), u"0"_s);
    // The web page's four values, written by another program while the dialog is hidden.
    QVERIFY(regtool::add(Recording, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(regtool::add(Answering, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(regtool::add(Answering, u"cmdRecordMessage"_s, u"1"_s));
    QVERIFY(regtool::add(Answering, u"txtNumOfRing"_s, u"7"_s));
    dialog->show();
    QCOMPARE(shown(d, u"chkDetectPickUp"_s), u"1"_s);
    QCOMPARE(shown(d, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
    QCOMPARE(shown(d, u"cmdRecordMessage"_s), u"1"_s);
    QCOMPARE(shown(d, u"txtNumOfRing"_s), u"7"_s);
    // Reading again must also apply the enabling rules. The second list depends on two of the
    // values written, the answering machine and its message recording.
    QVERIFY(child<QWidget>(d, u"cmbRecWhen"_s)->isEnabled());
    QVERIFY(child<QWidget>(d, u"cmbAnsweringFormatRec"_s)->isEnabled());
    click(d, u"cmdOK"_s);
    QCOMPARE(storedValue(Recording, u"chkDetectPickUp"_s), u"1"_s);
    QCOMPARE(storedValue(Answering, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
    QCOMPARE(storedValue(Answering, u"cmdRecordMessage"_s), u"1"_s);
    QCOMPARE(storedValue(Answering, u"txtNumOfRing"_s), u"7"_s);
}

void tst_AnsweringMode::cancelAndCloseBoxHideAndRestore_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

// Cancel and the close box must do the same: hide the dialog, store nothing and load the settings
// again at once. The controls are therefore read while the dialog is still hidden.
void tst_AnsweringMode::cancelAndCloseBoxHideAndRestore() {
    QFETCH(bool, closeBox);
    QVERIFY(store(Recording, u"chkDetectPickUp"_s, u"1"_s));
    QVERIFY(store(Answering, u"chkRunAnsIfNotAnswered"_s, u"1"_s));
    QVERIFY(store(Answering, u"txtRecLong"_s, u"3"_s));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    QWidget& d = *dialog;
    dialog->show();
    child<QCheckBox>(d, u"chkDetectPickUp"_s)->setChecked(false);
    child<QCheckBox>(d, u"chkRunAnsIfNotAnswered"_s)->setChecked(false);
    child<QLineEdit>(d, u"txtRecLong"_s)->setText(u"9"_s);
    // Shows that the unticked box had really disabled its group, so finding the list enabled after
    // the cancel proves that it was restored and not just left untouched.
    QVERIFY(!child<QWidget>(d, u"cmbRecWhen"_s)->isEnabled());
    if (closeBox)
        dialog->close();
    else
        click(d, u"cmdCancel"_s);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(shown(d, u"chkDetectPickUp"_s), u"1"_s);
    QCOMPARE(shown(d, u"chkRunAnsIfNotAnswered"_s), u"1"_s);
    QCOMPARE(shown(d, u"txtRecLong"_s), u"3"_s);
    QVERIFY(child<QWidget>(d, u"cmbRecWhen"_s)->isEnabled());
    QVERIFY(child<QWidget>(d, u"CmbGreetsMessages"_s)->isEnabled());
    QCOMPARE(storedValue(Answering, u"txtRecLong"_s), u"3"_s);
    QCOMPARE(storedValue(Recording, u"chkDetectPickUp"_s), u"1"_s);
}

// "Zed" exists only in this test, and each list gets one row where the deleted file is the stored
// choice and one where it is only picked on the screen.
void tst_AnsweringMode::greetingDeleteStoresOnlyTheChoiceItRemoved_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("stored"); // the stored choice; "Zed" is the greeting deleted
    QTest::addColumn<QString>("after");  // stored after the delete, and shown after Cancel
    QTest::newRow("greeting, another one deleted") << u"CmbGreetsMessages"_s << u"Welcome"_s << u"Welcome"_s;
    QTest::newRow("greeting, the stored one deleted") << u"CmbGreetsMessages"_s << u"Zed"_s << u"Hello"_s;
    QTest::newRow("legal notice, another one deleted")
        << u"cmbLegalRecMSG"_s << u"Recorded"_s << u"Recorded"_s;
    QTest::newRow("legal notice, the stored one deleted") << u"cmbLegalRecMSG"_s << u"Zed"_s << u"Notice"_s;
}

// Deleting a file cannot be undone by Cancel, so a stored choice that named it is corrected at
// once. A choice that was merely picked and not yet stored must not reach the settings that way:
// with "Welcome" stored and "Zed" deleted, "Welcome" stays.
void tst_AnsweringMode::greetingDeleteStoresOnlyTheChoiceItRemoved() {
    QFETCH(QString, list);
    QFETCH(QString, stored);
    QFETCH(QString, after);
    const bool legal = list == u"cmbLegalRecMSG";
    const QString key = legal ? Recording : Answering;
    QVERIFY(e2e::writeTone(m_folder->path((legal ? u"LegalGreets"_s : u"Greets"_s) + u"/Zed.wav"_s), 0.1));
    QVERIFY(store(key, list, stored));
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    QWidget& d = *dialog;
    dialog->show();
    auto* greetings = child<QComboBox>(d, list);
    QCOMPARE(greetings->currentText(), stored);
    // The owner picks Zed, deletes it, and cancels.
    greetings->setCurrentIndex(greetings->findText(u"Zed"_s));
    // Set before the delete button is pressed, so that the question the fake dialogs receive is
    // answered with Yes and the file goes.
    m_dialogs->answer = mdlFunctions::AnswerYes;
    (legal ? dialog->LegalGreetingPlayer() : dialog->GreetingPlayer()).ButtonClick(GreetingPicker::Delete);
    QVERIFY(!QFile::exists(m_folder->path((legal ? u"LegalGreets"_s : u"Greets"_s) + u"/Zed.wav"_s)));
    // Only a stored choice that named the deleted file changes, at once, to the list's new choice.
    QCOMPARE(storedValue(key, list), after);
    // After the cancel the list must show the corrected choice when the dialog opens again, which
    // checks that it reads the new setting and does not go back to the deleted name.
    click(d, u"cmdCancel"_s);
    QCOMPARE(storedValue(key, list), after);
    dialog->show();
    QCOMPARE(greetings->currentText(), after);
}

// Qt's own dialogs close on Escape by default. This one has to stay open, so that unsaved changes
// are not dropped by a stray key.
void tst_AnsweringMode::escapeIsNotBound() {
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
}

void tst_AnsweringMode::helpPages_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("call recording") << 0 << QStringList{u"help RecordPhoneCalls"_s};
    QTest::newRow("answering machine") << 1 << QStringList{u"help AnsweringMachine"_s};
    QTest::newRow("disconnect rules") << 2 << QStringList{u"help HangUp"_s};
}

// The help button follows the current tab. The fake browser is new for each row and the whole list
// is compared, so a second page opened by the same click would fail too.
void tst_AnsweringMode::helpPages() {
    QFETCH(int, tab);
    QFETCH(QStringList, asked);
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    dialog->show();
    dialog->TabControl1()->setCurrentIndex(tab);
    click(*dialog, u"cmdHelp"_s);
    QCOMPARE(m_browser->asked, asked);
    QVERIFY(dialog->isVisible());
}

void tst_AnsweringMode::smallBoxesBesideWholeCaptions_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<bool>("longCaption");
    QTest::newRow("left to right") << false << false;
    QTest::newRow("right to left") << true << false;
    QTest::newRow("left to right, a long caption") << false << true;
    QTest::newRow("right to left, a long caption") << true << true;
}

// Checks the layout in both reading directions, with the usual captions and with one far longer,
// because boxes and captions have to share the width whatever the language.
void tst_AnsweringMode::smallBoxesBesideWholeCaptions() {
    QFETCH(bool, rightToLeft);
    QFETCH(bool, longCaption);
    mdlTrans::bRTL = rightToLeft;
    if (longCaption) {
        // A language whose caption of the recorded calls' shortest length runs far longer.
        QFile english(QStringLiteral(ENGLISH_TXT));
        QVERIFY(english.open(QIODevice::ReadOnly));
        // Splitting at the line feed leaves a carriage return at the end of a line, so the
        // replacement brings its own. The index counts from 0, which makes this the 248th line of
        // the file, and all other lines keep their numbers.
        QList<QByteArray> lines = english.readAll().split('\n');
        lines[247] = "List a recorded call in the calls list only when it lasts longer than (seconds):\r";
        QFile language(m_folder->path(u"Trans/Long.txt"_s));
        QVERIFY(language.open(QIODevice::WriteOnly) && language.write(lines.join('\n')) > 0);
        // Closing writes out what is still buffered, so that LoadTrans reads the complete file.
        language.close();
        QCOMPARE(mdlTrans::LoadTrans(language.fileName()), 0);
    }
    // The translations belong to the process, so the long caption would show up in later tests.
    // The guard loads English again on every way out from here, a failed check included, and runs
    // after the dialog declared below it is destroyed.
    const auto english = qScopeGuard([] { mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)); });
    const std::unique_ptr<frmAnsweringMode> dialog = make();
    QWidget& d = *dialog;
    dialog->show();
    QCOMPARE(dialog->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    if (longCaption)
        QVERIFY(dialog->width() > 407);

    // Right to left the boxes stand 720 twips from the page's left edge, 920 on tab 3; left to right
    // each column's boxes line up, as designed or further right.
    const QList<QStringList> columns = {
        {u"txtNumOfRing"_s, u"cmbMaxRecCall"_s, u"txtRecLong"_s},
        {u"txtSilenceSec"_s, u"txtSilenceSecRec"_s, u"txtDropIfDigit"_s, u"txtListRecMoreThen"_s}};
    // At 15 twips to a pixel, 720 twips are 48 pixels and 920 are 61, rounded down. Right to left
    // these places are exact, while left to right 280 and 296 are the least, since a long caption
    // may push its column further right.
    const QList<int> designed = rightToLeft ? QList<int>{48, 61} : QList<int>{280, 296};
    for (int column = 0; column < 2; ++column) {
        // The first box sets the place for its column and the others must match it, so a column
        // that moves has to move as a whole. Positions count from the page a box stands on.
        const int x = child<QWidget>(d, columns[column].first())->x();
        QVERIFY(rightToLeft ? x == designed[column] : x >= designed[column]);
        for (const QString& box : columns[column])
            QVERIFY2(child<QWidget>(d, box)->x() == x, qPrintable(box));
    }
    // No caption's text runs under the box beside it.
    const QList<std::pair<QString, QString>> rows = {{u"chkMaxRecCall"_s, u"cmbMaxRecCall"_s},
                                                     {u"lblNumOfRings"_s, u"txtNumOfRing"_s},
                                                     {u"chkMaxRec"_s, u"txtRecLong"_s},
                                                     {u"chkDropIfSilnceRec"_s, u"txtSilenceSecRec"_s},
                                                     {u"chkListRecMoreThen"_s, u"txtListRecMoreThen"_s},
                                                     {u"chkDropIfDigit"_s, u"txtDropIfDigit"_s},
                                                     {u"chkDropIfSilnce"_s, u"txtSilenceSec"_s}};
    for (const auto& [captionName, boxName] : rows) {
        const QWidget* caption = child<QWidget>(d, captionName);
        const QRect box = child<QWidget>(d, boxName)->geometry();
        // The size hint gives the width the text needs, and that is compared, because the
        // caption's own rectangle may be wider than its text. Left to right, a text 200 wide that
        // starts at 48 ends at 248 and clears a box at 280. Right to left the text ends at the
        // caption's right edge, so its left end has to clear the box.
        const int text = caption->sizeHint().width();
        QVERIFY2(rightToLeft ? caption->geometry().right() - text >= box.right()
                             : caption->x() + text < box.x(),
                 qPrintable(captionName));
    }
    // Nor off its page; the checks keep their places.
    for (int tab = 0; tab < 3; ++tab) {
        dialog->TabControl1()->setCurrentIndex(tab);
        const QWidget* page = dialog->TabControl1()->currentWidget();
        for (const QWidget* caption : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const auto* label = qobject_cast<const QLabel*>(caption);
            // Leaves out everything but check boxes and single-line labels. A label with word wrap
            // may be narrower than its text, so its width says nothing about a cut caption.
            if (!qobject_cast<const QCheckBox*>(caption) && !(label && !label->wordWrap()))
                continue;
            QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->objectName()));
            QVERIFY2(caption->geometry().right() < page->width(), qPrintable(caption->objectName()));
        }
    }
    // The check stands at 48 in all four rows, so neither the reading direction nor the long
    // caption may move it.
    QCOMPARE(child<QWidget>(d, u"chkMaxRecCall"_s)->x(), 48);
    QCOMPARE(bool(child<QLabel>(d, u"lblNumOfRings"_s)->alignment() & Qt::AlignRight), rightToLeft);
    // The captions that end in a colon keep it at their end, whichever way the dialog reads.
    const textorder::ColonCaptions captions = textorder::colonCaptions(d);
    // The exact count guards the comparison below, which would also pass if no caption with a
    // colon had been found.
    QCOMPARE(captions.count, 6);
    QCOMPARE(captions.misplaced, QStringList());
}

// Goes the way the user does, from the main window's toolbar, with fakes for the tray, the
// launcher and the wave control. The log is declared before the forms, so it is still there while
// they are destroyed.
void tst_AnsweringMode::mainToolbarOpensOnTabOne() {
    QStringList trayLog;
    NTServiceControl::bRunAsProc = false;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(trayLog);
    parts.launcher = std::make_shared<FakeLauncher>();
    parts.makeWave = [] { return std::make_unique<FakeWavePlayer>(); };
    Forms forms(std::move(parts));
    frmMain& main = forms.Main();
    frmAnsweringMode* dialog = forms.AnsweringMode();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    // Leaves the third tab current on purpose: finding the first one after the button is pressed
    // then proves that the toolbar selects it, and not that it was current anyway.
    dialog->TabControl1()->setCurrentIndex(2);
    QAction* button = nullptr;
    // The button is recognised by the number in its data and not by its caption, which changes
    // with the language.
    for (QAction* action : main.findChild<QToolBar*>(u"cToolbar1"_s)->actions())
        if (!action->isSeparator() && action->data().toInt() == 2)
            button = action;
    QVERIFY(button && button->isEnabled());
    // Start values that cannot pass the checks below, so a timer that did not run is noticed.
    int tab = -1;
    bool modal = false;
    // The toolbar opens the dialog modally, so trigger() returns only when it closes. This has to
    // be queued first, note what it finds and then cancel, or the test would wait there without
    // end.
    QTimer::singleShot(0, this, [&] {
        modal = QApplication::activeModalWidget() == dialog;
        tab = dialog->TabControl1()->currentIndex();
        click(*dialog, u"cmdCancel"_s);
    });
    button->trigger();
    QVERIFY(modal);
    QCOMPARE(tab, 0);
    QVERIFY(!dialog->isVisible());
    // Ends the program's main window in the regular way before the forms that hold it are
    // destroyed at the end of the function.
    main.ExitApp();
}

QTEST_MAIN(tst_AnsweringMode)
#include "tst_AnsweringMode.moc"
