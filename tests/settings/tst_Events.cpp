/*
 * Drives the Events window through its controls and checks what reaches the settings, the cached
 * globals in mdlFunctions, the call card, the speech channel and the Sound folder. One table ties
 * each stored value to its control, and shown() gives a control's state in stored form, so the
 * same table checks loading and storing. The window is made at the first call of window() or
 * control() and loads its values then, so a test stores its settings before that call. The globals
 * belong to the process and survive from test to test. The last test drops the fixture and runs
 * the program's own set of windows.
 */
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QImage>
#include <QTest>
#include <QToolBar>

#include "CallWindowsFixture.h"
#include "ContactBook.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "FakeWavePlayer.h"
#include "Forms.h"
#include "NTServiceControl.h"
#include "frmContact.h"
#include "frmMain.h"
#include "GreetingPicker.h"
#include "ChannelPeer.h"
#include "ModalWindow.h"
#include "RegionalFormat.h"
#include "SpeechSender.h"
#include "CaptionOrder.h"
#include "WaveFixtures.h"
#include "cSlider.h"
#include "frmEvents.h"
#include "frmMessenger.h"
#include "mdlFunctions.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;
namespace mf = mdlFunctions;

namespace {

const QString Incoming = u"Events\\TabInCommingCall"_s;
const QString Ended = u"Events\\TabDisconnectCall"_s;
const QString Advanced = u"Events\\Advanced"_s;

// The twelve cached copies by the name of their global.
struct Cached {
    // One of the two pointers is set and the other is null; which one tells whether the global is
    // a flag or a number.
    bool* flag;
    qint32* number;
};
// A name that is not in the table gives two null pointers, which the two functions below would
// follow, so the names used in the data rows and in Globals have to be keys here.
Cached cached(const QString& global) {
    static const QHash<QString, Cached> globals = {
        {u"bICViewCD"_s, {&mf::bICViewCD, nullptr}},
        {u"lCallDisplayStyleIncomming"_s, {nullptr, &mf::lCallDisplayStyleIncomming}},
        {u"bViewLineControl_IC"_s, {&mf::bViewLineControl_IC, nullptr}},
        {u"bWhenCallerID"_s, {&mf::bWhenCallerID, nullptr}},
        {u"bDCViewCD"_s, {&mf::bDCViewCD, nullptr}},
        {u"lCallDisplayStyleDiconnect"_s, {nullptr, &mf::lCallDisplayStyleDiconnect}},
        {u"bOnlyIfGotMessage"_s, {&mf::bOnlyIfGotMessage, nullptr}},
        {u"bOpenApplication_DC"_s, {&mf::bOpenApplication_DC, nullptr}},
        {u"bAnimate"_s, {&mf::bAnimate, nullptr}},
        {u"lAnimateVal"_s, {nullptr, &mf::lAnimateVal}},
        {u"bClosePersonalAfter"_s, {&mf::bClosePersonalAfter, nullptr}},
        {u"lClosePersonalAfter"_s, {nullptr, &mf::lClosePersonalAfter}},
    };
    return globals.value(global);
}
// Flags come back as 0 or 1, so that flags and numbers can be compared with the same int column.
int cachedValue(const QString& global) {
    const Cached copy = cached(global);
    return copy.flag ? int(*copy.flag) : *copy.number;
}
// Any value but 0 sets a flag to true, while a number takes the value as it is.
void setCached(const QString& global, int value) {
    const Cached copy = cached(global);
    if (copy.flag)
        *copy.flag = value != 0;
    else
        *copy.number = value;
}
// The first letter carries meaning for the tests: b marks a flag and l a number, and both
// cachedCopies() and storedValuesRoundTrip() choose by it.
const QStringList Globals = {u"bICViewCD"_s,
                             u"lCallDisplayStyleIncomming"_s,
                             u"bViewLineControl_IC"_s,
                             u"bWhenCallerID"_s,
                             u"bDCViewCD"_s,
                             u"lCallDisplayStyleDiconnect"_s,
                             u"bOnlyIfGotMessage"_s,
                             u"bOpenApplication_DC"_s,
                             u"bAnimate"_s,
                             u"lAnimateVal"_s,
                             u"bClosePersonalAfter"_s,
                             u"lClosePersonalAfter"_s};

// The 25 stored values: key, value name, the control that shows it.
struct Value {
    // The stored name and the control's name are kept apart because they often differ: chkICViewCD
    // is shown by chkViewCD_IC.
    QString key;
    QString name;
    QString control;
};
// A value added to the window belongs in this table too, or the tests that loop over it will not
// notice when it is not loaded or stored. Style is shown by a pair of radio buttons and stands
// here under ptnDefault.
const QList<Value> Values = {
    {Incoming, u"chkViewLineControl_IC"_s, u"chkViewLineControl_IC"_s},
    {Incoming, u"chkICViewCD"_s, u"chkViewCD_IC"_s},
    {Incoming, u"cmbCallDisplayStyleIncomming"_s, u"cmbCallDisplayStyleIncomming"_s},
    {Incoming, u"chkPlayInCall"_s, u"chkPlayIn_IC"_s},
    {Incoming, u"CmbPlayWhenCall"_s, u"CmbPlayWhen_IC"_s},
    {Incoming, u"chkSayInCommingCall"_s, u"chkSayInCall_IC"_s},
    {Incoming, u"IC_txtTTS"_s, u"txtTTS_IC"_s},
    {Incoming, u"chkWhenCallerID"_s, u"chkWhenCallerID"_s},
    {Ended, u"chkDCViewCD"_s, u"chkViewCD_DC"_s},
    {Ended, u"cmbCallDisplayStyleDiconnect"_s, u"cmbCallDisplayStyleDiconnect"_s},
    {Ended, u"chkPlayInDis"_s, u"chkPlayIn_DC"_s},
    {Ended, u"CmbPlayWhenDis"_s, u"CmbPlayWhen_DC"_s},
    {Ended, u"chkSayInDisCall"_s, u"chkSayInCall_DC"_s},
    {Ended, u"DC_txtTTS"_s, u"txtTTS_DC"_s},
    {Ended, u"chkOnlyIfGotMessage"_s, u"chkOnlyIfGotMessage"_s},
    {Ended, u"chkOpenApplication_DC"_s, u"chkOpenApplication_DC"_s},
    {Advanced, u"chkAnimate"_s, u"chkAnimate"_s},
    {Advanced, u"sldAnimateVal"_s, u"sldAnimateVal"_s},
    {Advanced, u"chkClosePersonalAfrter"_s, u"chkClosePersonalAfrter"_s},
    {Advanced, u"txtCLosePersonalAfter"_s, u"txtCLosePersonalAfter"_s},
    {Advanced, u"txtCLoseBallonAfter"_s, u"txtCLoseBallonAfter"_s},
    {Advanced, u"Style"_s, u"ptnDefault"_s},
    {Advanced, u"picTitle"_s, u"picTitle"_s},
    {Advanced, u"picBG"_s, u"picBG"_s},
    {Advanced, u"picFont"_s, u"picFont"_s},
};

} // namespace

// The Events window on a program folder of its own, with the service manager loaded (its main window
// faked): loading and storing its values, the cached copies, the enabling rules, the previews, the
// spoken tries and the sound lists. Sounds a.wav, b.wav and c.wav lie in \Sound\.
class tst_Events final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cachedCopies_data();
    void cachedCopies();
    void firstOpening();
    void storedValuesRoundTrip();
    void enabling_data();
    void enabling();
    void tryLinkLooksAsItActs_data();
    void tryLinkLooksAsItActs();
    void cancelStoresNothing();
    void contactEditorsValueSurvivesOk();
    void secondsBoxesTakeDigitsOnly();
    void helpAndRightToLeft();
    void tryShowsBalloonOrCard_data();
    void tryShowsBalloonOrCard();
    void testStoresTheLookAndReloadsTheCard();
    void sayFillsTheSampleCall_data();
    void sayFillsTheSampleCall();
    void installedSounds();
    void soundsPlayAndStop();
    void soundAdded();
    void soundDelete_data();
    void soundDelete();
    void soundDeleteStoresOnlyTheChoiceItRemoved_data();
    void soundDeleteStoresOnlyTheChoiceItRemoved();
    void mainWindowOpensItOnTheFirstPage_data();
    void mainWindowOpensItOnTheFirstPage();

private:
    // Makes the window at the first call and returns the same one until cleanup().
    frmEvents& window();
    // Goes through window(), so looking up a control can be what makes the window and loads its
    // values. A wrong name ends the run with the name in the message instead of a null pointer.
    template <typename T> T* control(const QString& name) {
        T* found = window().findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // What a control shows, in the form the settings keep it.
    QString shown(const QString& name);
    QString stored(const QString& key, const QString& name) const {
        return m_link->folder->settingValue(key, name);
    }
    bool store(const QString& key, const QString& name, const QString& value) const {
        return m_link->folder->setting(key, name, value);
    }
    // A failed QVERIFY marks the test as failed but leaves only this helper; the test that called
    // it goes on.
    void removeAll() {
        for (const Value& value : Values)
            QVERIFY(m_link->folder->removeSetting(value.key, value.name));
    }

    // Members are destroyed from the last to the first, so the window goes before the dialogs, the
    // speech sender and the service manager it works with. cleanup() keeps the same order.
    std::unique_ptr<CallWindowsFixture> m_link;
    SpeechSender m_speech;
    // Not owned: the window owns the player through its links, so the pointer is good only from
    // the first window() call until the window is destroyed.
    FakeWavePlayer* m_wave = nullptr;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<frmEvents> m_window;
};

// The three tones have to lie in the folder before the window fills its sound lists from it. The
// exiting flag is a global, so it is put in a known state for each test.
void tst_Events::init() {
    m_link = std::make_unique<CallWindowsFixture>();
    QVERIFY(m_link->make());
    m_speech.Bind(&m_link->proc->udiProc, &m_link->proc->uDiTTS);
    for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
        QVERIFY(e2e::writeTone(m_link->folder->path(u"Sound/"_s + name + u".wav"_s), 0.1));
    m_dialogs = std::make_unique<FakeDialogs>();
    mf::bAppExiting = false;
}

void tst_Events::cleanup() {
    m_window.reset();
    m_dialogs.reset();
    // The sender holds pointers into the service manager, so it is unbound before m_link destroys
    // that.
    m_speech.Bind(nullptr, nullptr);
    m_link.reset();
}

frmEvents& tst_Events::window() {
    if (!m_window) {
        frmEvents::Links links;
        links.proc = [this] { return m_link->proc.get(); };
        links.main = m_link->main.get();
        links.speech = &m_speech;
        auto wave = std::make_unique<FakeWavePlayer>();
        // The pointer is taken before the player moves into the links; afterwards only the window
        // could reach it.
        m_wave = wave.get();
        links.wave = std::move(wave);
        // A fixed clock, so that the spoken date and time are known: sayFillsTheSampleCall()
        // expects Wednesday, December 16, 2026 at 9:05 PM, without the seconds.
        links.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(21, 5, 7)); };
        m_window = std::make_unique<frmEvents>(std::move(links));
    }
    return *m_window;
}

QString tst_Events::shown(const QString& name) {
    QWidget* widget = control<QWidget>(name);
    // Tested by name before the casts, because the setting is one word for the pair of radio
    // buttons: Default when this one is checked, Personal otherwise.
    if (name == u"ptnDefault")
        return static_cast<QRadioButton*>(widget)->isChecked() ? u"Default"_s : u"Personal"_s;
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return box->isChecked() ? u"1"_s : u"0"_s;
    // The display style lists are stored as an index and the sound lists as the file name shown.
    if (auto* list = qobject_cast<QComboBox*>(widget))
        return name.startsWith(u"cmbCallDisplayStyle") ? QString::number(list->currentIndex())
                                                       : list->currentText();
    // The box holds plain line feeds and the setting CR LF pairs, so the text is converted before
    // it is compared.
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        return mf::StoredLines(text->toPlainText());
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* slider = qobject_cast<cSlider*>(widget))
        return QString::number(slider->Value());
    // What is left are the colour buttons, which keep their colour as a number in a property.
    return widget->property("colour").toString();
}

void tst_Events::cachedCopies_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("incomingOnly");
    QTest::addColumn<QString>("global");
    QTest::addColumn<int>("expected"); // -1: left as it was
    // The names are UTF-16 literals turned into QString in the loop below. The tag stays a plain
    // char pointer, since that is what QTest::newRow takes.
    struct Row {
        const char* tag;
        QString key;
        const char16_t* name;
        const char16_t* value;
        bool incomingOnly;
        const char16_t* global;
        int expected;
    };
    // The first twelve rows cover each global once. The others cover parsing (0, a number other
    // than 1, empty text, words) and the shorter reading at the end of a call, which takes the
    // incoming call's values and leaves those of the other two pages alone.
    const QList<Row> rows = {
        {"view incoming", Incoming, u"chkICViewCD", u"1", false, u"bICViewCD", 1},
        {"incoming style", Incoming, u"cmbCallDisplayStyleIncomming", u"1", false,
         u"lCallDisplayStyleIncomming", 1},
        {"line control", Incoming, u"chkViewLineControl_IC", u"1", false, u"bViewLineControl_IC", 1},
        {"caller ID", Incoming, u"chkWhenCallerID", u"1", false, u"bWhenCallerID", 1},
        {"view ended", Ended, u"chkDCViewCD", u"1", false, u"bDCViewCD", 1},
        {"ended style", Ended, u"cmbCallDisplayStyleDiconnect", u"1", false, u"lCallDisplayStyleDiconnect",
         1},
        {"messages only", Ended, u"chkOnlyIfGotMessage", u"1", false, u"bOnlyIfGotMessage", 1},
        {"open application", Ended, u"chkOpenApplication_DC", u"1", false, u"bOpenApplication_DC", 1},
        {"animate", Advanced, u"chkAnimate", u"1", false, u"bAnimate", 1},
        {"animate speed", Advanced, u"sldAnimateVal", u"37", false, u"lAnimateVal", 37},
        {"close card", Advanced, u"chkClosePersonalAfrter", u"1", false, u"bClosePersonalAfter", 1},
        {"close seconds", Advanced, u"txtCLosePersonalAfter", u"12", false, u"lClosePersonalAfter", 12},
        {"unticked", Incoming, u"chkICViewCD", u"0", false, u"bICViewCD", 0},
        {"any number but 0 is true", Ended, u"chkDCViewCD", u"2", false, u"bDCViewCD", 1},
        {"empty keeps", Advanced, u"txtCLosePersonalAfter", u"", false, u"lClosePersonalAfter", -1},
        {"no number keeps", Advanced, u"txtCLosePersonalAfter", u"ten", false, u"lClosePersonalAfter", -1},
        {"no number keeps a flag", Incoming, u"chkWhenCallerID", u"sometimes", false, u"bWhenCallerID", -1},
        {"end of call: incoming read", Incoming, u"chkWhenCallerID", u"1", true, u"bWhenCallerID", 1},
        {"end of call: style read", Incoming, u"cmbCallDisplayStyleIncomming", u"0", true,
         u"lCallDisplayStyleIncomming", 0},
        {"end of call: ended not read", Ended, u"chkDCViewCD", u"0", true, u"bDCViewCD", -1},
        {"end of call: advanced not read", Advanced, u"sldAnimateVal", u"37", true, u"lAnimateVal", -1},
    };
    for (const Row& row : rows)
        QTest::newRow(row.tag) << row.key << QString::fromUtf16(row.name) << QString::fromUtf16(row.value)
                               << row.incomingOnly << QString::fromUtf16(row.global) << row.expected;
}

// Only the settings store and the globals take part here; no window is made.
void tst_Events::cachedCopies() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, incomingOnly);
    QFETCH(QString, global);
    QFETCH(int, expected);
    QVERIFY(store(key, name, value));
    // Each global starts from a value no row stores, so a copy that was not read shows.
    const int before = global.startsWith(u'b') ? (expected == 1 ? 0 : 1) : 99;
    setCached(global, before);
    mf::ReadEventsSettings(incomingOnly ? mf::EventsSettings::IncomingCall : mf::EventsSettings::All);
    // With -1 the starting value itself is expected, so the row passes only if the reading left
    // the global alone.
    QCOMPARE(cachedValue(global), expected == -1 ? before : expected);
}

void tst_Events::firstOpening() {
    // Has to run before window(), which loads the values as it is made.
    removeAll();
    frmEvents& w = window();
    QCOMPARE(w.TabControl1()->currentIndex(), 0);
    QCOMPARE(w.TabControl1()->currentWidget()->objectName(), u"TabInCommingCall"_s);
    QCOMPARE(w.windowTitle(), sTrans(270));
    // Only the controls that do not show "0" need an entry, but a few zeros are written out as
    // well. The loop below takes "0" for each control that is not listed, which covers the check
    // boxes.
    const QHash<QString, QString> expected = {
        {u"cmbCallDisplayStyleIncomming"_s, u"0"_s},
        {u"cmbCallDisplayStyleDiconnect"_s, u"0"_s},
        {u"CmbPlayWhen_IC"_s, u"a.wav"_s},
        {u"CmbPlayWhen_DC"_s, u"a.wav"_s},
        {u"txtTTS_IC"_s, {}},
        {u"txtTTS_DC"_s, {}},
        {u"sldAnimateVal"_s, u"0"_s},
        {u"txtCLosePersonalAfter"_s, {}},
        {u"txtCLoseBallonAfter"_s, {}},
        {u"ptnDefault"_s, u"Personal"_s},
        {u"picTitle"_s, u"0"_s},
        {u"picBG"_s, u"0"_s},
        {u"picFont"_s, u"0"_s},
    };
    for (const Value& value : Values)
        QCOMPARE(shown(value.control), expected.value(value.control, u"0"_s));
    // With nothing stored, the animation is off and its slider hidden, while the look is Personal
    // and its colour buttons can be used.
    QVERIFY(control<cSlider>(u"sldAnimateVal"_s)->isHidden());
    QVERIFY(control<QPushButton>(u"picTitle"_s)->isEnabled());
    QCOMPARE(control<QComboBox>(u"cmbCallDisplayStyleIncomming"_s)->itemText(1), sTrans(282));

    // OK on an untouched window writes the defaults out, so after a first opening each value
    // exists in the store.
    w.cmdOk()->click();
    for (const Value& value : Values) {
        const QString form =
            value.control == u"ptnDefault" ? u"Personal"_s : expected.value(value.control, u"0"_s);
        QCOMPARE(stored(value.key, value.name), form);
    }
}

void tst_Events::storedValuesRoundTrip() {
    // Every value other than what a first opening shows, the texts with a line break.
    const QHash<QString, QString> values = {
        {u"cmbCallDisplayStyleIncomming"_s, u"1"_s},
        {u"cmbCallDisplayStyleDiconnect"_s, u"1"_s},
        {u"CmbPlayWhenCall"_s, u"b.wav"_s},
        {u"CmbPlayWhenDis"_s, u"c.wav"_s},
        {u"IC_txtTTS"_s, u"Call from\r\n<CALLER_NAME>"_s},
        {u"DC_txtTTS"_s, u"Ended <TIME>"_s},
        {u"sldAnimateVal"_s, u"42"_s},
        {u"txtCLosePersonalAfter"_s, u"7"_s},
        {u"txtCLoseBallonAfter"_s, u"9"_s},
        {u"Style"_s, u"Default"_s},
        {u"picTitle"_s, u"255"_s},
        {u"picBG"_s, u"65280"_s},
        {u"picFont"_s, u"16711680"_s},
    };
    for (const Value& value : Values)
        QVERIFY(store(value.key, value.name, values.value(value.name, u"1"_s)));
    // Cleared so that the 42 and the 7 found at the end must have been put there during this test.
    mf::lClosePersonalAfter = 0;
    mf::lAnimateVal = 0;
    window();
    for (const Value& value : Values)
        QCOMPARE(shown(value.control), values.value(value.name, u"1"_s));
    // OK writes every value again, whatever the store holds.
    removeAll();
    // The store was emptied just before, so a value that OK skipped because it had not changed
    // would be missing in the loop below.
    window().cmdOk()->click();
    for (const Value& value : Values)
        QCOMPARE(stored(value.key, value.name), values.value(value.name, u"1"_s));
    QVERIFY(window().isHidden());
    // Each check box was stored as "1", so OK has to leave each of the flags true. The numbers are
    // checked one by one after the loop.
    for (const QString& global : Globals)
        if (global.startsWith(u'b'))
            QVERIFY2(cachedValue(global) == 1, qPrintable(global));
    QCOMPARE(mf::lCallDisplayStyleIncomming, 1);
    QCOMPARE(mf::lAnimateVal, 42);
    QCOMPARE(mf::lClosePersonalAfter, 7);
}

// A row names an option and the controls that follow it, either by being enabled or by being
// visible. An entry such as "tlbrCmbPlayerINC 3" means the action at index 3 of that toolbar;
// index 2 is left out of the lists. Only the animation hides its controls instead of disabling
// them.
void tst_Events::enabling_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("view incoming") << u"chkViewCD_IC"_s
                                   << QStringList{u"cmbCallDisplayStyleIncomming"_s, u"lblTry_IC"_s}
                                   << QStringList{};
    QTest::newRow("view ended") << u"chkViewCD_DC"_s
                                << QStringList{u"cmbCallDisplayStyleDiconnect"_s, u"lblTry_DC"_s}
                                << QStringList{};
    QTest::newRow("play incoming") << u"chkPlayIn_IC"_s
                                   << QStringList{u"CmbPlayWhen_IC"_s, u"tlbrCmbPlayerINC 0"_s,
                                                  u"tlbrCmbPlayerINC 1"_s, u"tlbrCmbPlayerINC 3"_s,
                                                  u"tlbrCmbPlayerINC 4"_s}
                                   << QStringList{};
    QTest::newRow("play ended") << u"chkPlayIn_DC"_s
                                << QStringList{u"CmbPlayWhen_DC"_s, u"tlbrCmbPlayerDIS 0"_s,
                                               u"tlbrCmbPlayerDIS 1"_s, u"tlbrCmbPlayerDIS 3"_s,
                                               u"tlbrCmbPlayerDIS 4"_s}
                                << QStringList{};
    QTest::newRow("say incoming") << u"chkSayInCall_IC"_s
                                  << QStringList{u"txtTTS_IC"_s, u"cmdSay_IC"_s, u"cmdStopSay_IC"_s}
                                  << QStringList{};
    QTest::newRow("say ended") << u"chkSayInCall_DC"_s
                               << QStringList{u"txtTTS_DC"_s, u"cmdSay_DC"_s, u"cmdStopSay_DC"_s}
                               << QStringList{};
    QTest::newRow("animate") << u"chkAnimate"_s << QStringList{}
                             << QStringList{u"sldAnimateVal"_s, u"lblAnimateVal"_s};
    QTest::newRow("close card") << u"chkClosePersonalAfrter"_s << QStringList{u"txtCLosePersonalAfter"_s}
                                << QStringList{};
    QTest::newRow("personal look") << u"ptnPersonal"_s
                                   << QStringList{u"lblTitle"_s, u"lblBG"_s, u"lblFontColor"_s,
                                                  u"picTitle"_s, u"picBG"_s, u"picFont"_s}
                                   << QStringList{};
}

void tst_Events::tryLinkLooksAsItActs_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("incoming call") << u"IC"_s;
    QTest::newRow("ended call") << u"DC"_s;
}

// Compares what is painted with what the link does: its colour has to follow its enabled state.
void tst_Events::tryLinkLooksAsItActs() {
    QFETCH(QString, page);
    frmEvents& w = window();
    w.show();
    auto* link = control<QLabel>(u"lblTry_"_s + page);
    auto* view = control<QAbstractButton>(u"chkViewCD_"_s + page);
    // Drawn in the link colour while it can be followed, in the grey of disabled text otherwise.
    const auto drawnAsLink = [link] {
        // The active group is named so that the colour searched for stays the same when the label
        // is disabled.
        const QColor colour = link->palette().color(QPalette::Active, QPalette::Link);
        const QImage drawn = link->grab().toImage();
        // Smoothed letter edges mix the text colour with the background, so a single pixel of the
        // exact colour is enough to count as drawn in it.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    // The first pass checks the state the window opened in and the second the opposite one, so it
    // does not matter which of them comes first.
    for (int click = 0; click < 2; ++click) {
        QCOMPARE(drawnAsLink(), link->isEnabled());
        view->click();
    }
    // An empty label would paint no link colour at all, so the text itself is checked too.
    QVERIFY(!link->text().isEmpty());
}

void tst_Events::enabling() {
    QFETCH(QString, option);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, visible);
    // The stored values tick every option, so the first click takes each away.
    for (const Value& value : Values)
        QVERIFY(store(value.key, value.name, value.name == u"Style" ? u"Personal"_s : u"1"_s));
    frmEvents& w = window();
    w.show();
    // Reads the state of each named control in order. "tlbrCmbPlayerINC 3" is split at the blank
    // into the toolbar's name and the index of its action.
    const auto states = [this](const QStringList& names, bool visibility) {
        QList<bool> got;
        for (const QString& name : names) {
            if (name.contains(u' ')) {
                auto* bar = control<QToolBar>(name.section(u' ', 0, 0));
                got << bar->actions().value(name.section(u' ', 1).toInt())->isEnabled();
            } else {
                QWidget* widget = control<QWidget>(name);
                // isVisible() would be false for any control on a page that is not in front, so
                // isHidden() is used: it tells whether the control itself was hidden.
                got << (visibility ? !widget->isHidden() : widget->isEnabled());
            }
        }
        return got;
    };
    const QList<bool> on(enabled.size(), true);
    const QList<bool> off(enabled.size(), false);
    const QList<bool> shownOn(visible.size(), true);
    const QList<bool> shownOff(visible.size(), false);
    QCOMPARE(states(enabled, false), on);
    QCOMPARE(states(visible, true), shownOn);
    // A checked radio button cannot be cleared by clicking it, so its partner is clicked to take
    // the choice away.
    if (option == u"ptnPersonal")
        control<QRadioButton>(u"ptnDefault"_s)->click();
    else
        control<QAbstractButton>(option)->click();
    QCOMPARE(states(enabled, false), off);
    QCOMPARE(states(visible, true), shownOff);
    // The second click brings the option back, which shows that the rule works both ways and not
    // just at loading.
    control<QAbstractButton>(option)->click();
    QCOMPARE(states(enabled, false), on);
    QCOMPARE(states(visible, true), shownOn);
}

void tst_Events::cancelStoresNothing() {
    QVERIFY(store(Incoming, u"chkICViewCD"_s, u"0"_s));
    QVERIFY(store(Advanced, u"sldAnimateVal"_s, u"10"_s));
    // The global is set by hand to match the stored 0, so the check after Cancel shows whether
    // Cancel changed it.
    mf::bICViewCD = false;
    frmEvents& w = window();
    w.show();
    control<QCheckBox>(u"chkViewCD_IC"_s)->setChecked(true);
    control<cSlider>(u"sldAnimateVal"_s)->setValue(80);
    // Leaves the last page in front, so that the check at the end, which opens the window again,
    // can see it return to the first.
    w.TabControl1()->setCurrentIndex(2);
    w.cmdCancel()->click();
    QVERIFY(w.isHidden());
    QCOMPARE(stored(Incoming, u"chkICViewCD"_s), u"0"_s);
    QCOMPARE(stored(Advanced, u"sldAnimateVal"_s), u"10"_s);
    QVERIFY(!mf::bICViewCD);
    // Hidden, the window shows the stored values again; the close box does the same as Cancel.
    QCOMPARE(shown(u"chkViewCD_IC"_s), u"0"_s);
    // The slider was moved to 80, so the 10 here can only come from reading the setting again; its
    // label has to follow.
    QCOMPARE(shown(u"sldAnimateVal"_s), u"10"_s);
    QCOMPARE(control<QLabel>(u"lblAnimateVal"_s)->text(), u"10"_s);
    w.show();
    control<QCheckBox>(u"chkViewCD_IC"_s)->setChecked(true);
    w.close();
    QVERIFY(w.isHidden());
    QCOMPARE(shown(u"chkViewCD_IC"_s), u"0"_s);
    QCOMPARE(stored(Incoming, u"chkICViewCD"_s), u"0"_s);
    // The next showing opens on the first page.
    QVERIFY(withModal(
        u"frmEvents"_s, [&w] { w.Open(); },
        [&w](QWidget&) { QCOMPARE(w.TabControl1()->currentIndex(), 0); }));
}

void tst_Events::contactEditorsValueSurvivesOk() {
    QVERIFY(store(Incoming, u"chkWhenCallerID"_s, u"0"_s));
    // Made now, while the setting is still 0, so the window holds a value that is out of date once
    // the next store changes it.
    frmEvents& w = window();
    // The contact editor's OK, while the window is hidden.
    QVERIFY(store(Incoming, u"chkWhenCallerID"_s, u"1"_s));
    QVERIFY(withModal(
        u"frmEvents"_s, [&w] { w.Open(); }, [&w](QWidget&) { w.cmdOk()->click(); }));
    // Open() has to read the settings again before it shows the window. Otherwise OK would write
    // back the old 0 and undo the contact editor's choice.
    QCOMPARE(stored(Incoming, u"chkWhenCallerID"_s), u"1"_s);
    QVERIFY(mf::bWhenCallerID);
}

void tst_Events::secondsBoxesTakeDigitsOnly() {
    for (const QString& name : {u"txtCLosePersonalAfter"_s, u"txtCLoseBallonAfter"_s}) {
        // Stored before control() makes the window in the first pass, so that the card's seconds
        // box is enabled and takes the typed keys.
        QVERIFY(store(Advanced, u"chkClosePersonalAfrter"_s, u"1"_s));
        auto* box = control<QLineEdit>(name);
        window().show();
        box->clear();
        // The x is refused, so the box holds 12 and Backspace leaves 1. That also shows that keys
        // which type no character still work.
        QTest::keyClicks(box, u"1x2"_s);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), u"1"_s);
    }
    // The card's seconds are read as a 32-bit number: typing past the largest is refused, and a value
    // stored past it is refused by OK, on its page, saying why.
    const QString limit = mf::FillPlaceholder(sTrans(893), u"2147483647"_s);
    auto* card = control<QLineEdit>(u"txtCLosePersonalAfter"_s);
    card->clear();
    // The first ten digits make 2147483647, the largest 32-bit number; the eleventh would pass it
    // and is not taken.
    QTest::keyClicks(card, u"21474836470"_s);
    QCOMPARE(card->text(), u"2147483647"_s);
    // Cancel reads the settings afresh.
    QVERIFY(store(Advanced, u"txtCLosePersonalAfter"_s, u"99999999999999999999"_s));
    window().cmdCancel()->click();
    window().show();
    // The first page is put in front so that OK has to turn to the card's page itself. The limit
    // on typing does not reach a loaded value, which is why OK checks again.
    window().TabControl1()->setCurrentIndex(0);
    window().cmdOk()->click();
    QVERIFY(window().isVisible());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().prompt, limit);
    QVERIFY(window().TabControl1()->currentWidget()->isAncestorOf(card));
    // The box at fault also has the focus, so the user can correct it at once.
    QCOMPARE(window().focusWidget(), card);
}

void tst_Events::helpAndRightToLeft() {
    // Takes the help request in place of a real browser and records it.
    FakeBrowser browser;
    // The direction is read while the window is made, so the global is set only around that call
    // and does not reach the tests that follow.
    mdlTrans::bRTL = true;
    frmEvents& w = window();
    mdlTrans::bRTL = false;
    w.show();
    control<QPushButton>(u"cmdHelp"_s)->click();
    QCOMPARE(browser.asked, QStringList{u"help Events"_s});
    // Right to left, each seconds box stands at the left of its row, the label at the right.
    w.TabControl1()->setCurrentIndex(2);
    QCOMPARE(w.layoutDirection(), Qt::RightToLeft);
    for (const auto& [box, label] : {std::pair{u"txtCLoseBallonAfter"_s, u"lblCLoseBallonAfter"_s},
                                     std::pair{u"txtCLosePersonalAfter"_s, u"chkClosePersonalAfrter"_s}})
        QVERIFY(control<QWidget>(box)->geometry().right() < control<QWidget>(label)->geometry().left());
    QVERIFY(control<QLabel>(u"lblCLoseBallonAfter"_s)->alignment() & Qt::AlignRight);
    // A check box's caption that ends in a colon keeps it at its end, as the label's does.
    const textorder::ColonCaptions captions = textorder::colonCaptions(w);
    // One caption was checked, so the empty list of misplaced ones below is not empty just because
    // nothing was looked at.
    QCOMPARE(captions.count, 1);
    QCOMPARE(captions.misplaced, QStringList());
}

// The title column is the number of a translated text, which differs between an incoming and an
// ended call. Style 0 asks for the card and style 1 for the balloon.
void tst_Events::tryShowsBalloonOrCard_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("title");
    QTest::newRow("incoming, card") << u"IC"_s << 0 << 802;
    QTest::newRow("incoming, balloon") << u"IC"_s << 1 << 802;
    QTest::newRow("ended, card") << u"DC"_s << 0 << 810;
    QTest::newRow("ended, balloon") << u"DC"_s << 1 << 810;
}

void tst_Events::tryShowsBalloonOrCard() {
    QFETCH(QString, page);
    QFETCH(int, style);
    QFETCH(int, title);
    QVERIFY(store(Incoming, u"chkICViewCD"_s, u"1"_s));
    QVERIFY(store(Ended, u"chkDCViewCD"_s, u"1"_s));
    // The card's members come from the Advanced page as it stands, not as stored.
    QVERIFY(store(Advanced, u"txtCLosePersonalAfter"_s, u"3"_s));
    frmEvents& w = window();
    w.show();
    // The style is chosen in the list and not stored, so the preview has to follow what the page
    // shows at the moment.
    control<QComboBox>(page == u"IC" ? u"cmbCallDisplayStyleIncomming"_s : u"cmbCallDisplayStyleDiconnect"_s)
        ->setCurrentIndex(style);
    // The stored seconds are 3 and the box now says 5; the card's close time below shows which of
    // the two was used.
    control<QCheckBox>(u"chkClosePersonalAfrter"_s)->setChecked(true);
    control<QLineEdit>(u"txtCLosePersonalAfter"_s)->setText(u"5"_s);
    control<cSlider>(u"sldAnimateVal"_s)->setValue(30);
    // Anything logged while the window was made is dropped, so the log then holds the preview
    // alone.
    m_link->main->log.clear();
    // The label's signal is sent directly, so the test does not depend on where the link is
    // painted.
    emit control<QLabel>(u"lblTry_"_s + page)->linkActivated(u"try"_s);

    frmMessenger* card = m_link->proc->Messenger();
    if (style == 1) {
        // The balloon goes to the main window's log and makes no card, so this row ends here.
        QCOMPARE(m_link->main->log,
                 QStringList{u"balloon 1 30000: %1 | %2"_s.arg(sTrans(title), sTrans(286))});
        QVERIFY(!card);
        return;
    }
    QVERIFY(m_link->main->log.isEmpty());
    QVERIFY(card);
    QCOMPARE(card->lblTitle->text(), sTrans(title));
    QCOMPARE(card->lblContact->text(), sTrans(404));
    QCOMPARE(card->lblCallerName->text(), sTrans(153));
    QCOMPARE(card->lblCallerNumber->text(), sTrans(154));
    QCOMPARE(card->lblCallerName->toolTip(), sTrans(286));
    // A preview card is marked as a test. It closes by itself because that box is ticked and does
    // not animate because that one is not, though it still gets the slider's speed.
    QVERIFY(card->bTest && card->bClose && !card->bAnimate);
    QCOMPARE(card->lCloseAfter, 5);
    QCOMPARE(card->lAnimateFaster, 30);
    // A card on screen is reused; a seconds text that is no number leaves its close time.
    control<QLineEdit>(u"txtCLosePersonalAfter"_s)->clear();
    emit control<QLabel>(u"lblTry_"_s + page)->linkActivated(u"try"_s);
    QCOMPARE(m_link->proc->Messenger(), card);
    QCOMPARE(card->lCloseAfter, 5);
    // A real call that reuses the card shows its caller.
    mf::bICViewCD = true;
    mf::lCallDisplayStyleIncomming = 0;
    m_link->proc->DoInCallActions();
    QCOMPARE(m_link->proc->Messenger(), card);
    // None of the sample texts may remain on the reused card. With no caller known, the name falls
    // back to UNKNOWN.
    QCOMPARE(card->lblCallerName->text(), u"UNKNOWN"_s);
    QVERIFY(card->lblContact->text().isEmpty());
    QVERIFY(card->lblCallerName->toolTip().isEmpty());
}

void tst_Events::testStoresTheLookAndReloadsTheCard() {
    QVERIFY(store(Advanced, u"Style"_s, u"Default"_s));
    QVERIFY(store(Incoming, u"chkICViewCD"_s, u"0"_s));
    mf::lAnimateVal = 0;
    frmEvents& w = window();
    w.show();
    // Makes the card before the test of the look. The QPointer turns null when that card is
    // destroyed, which is how its replacement is seen below.
    QPointer<frmMessenger> before = &m_link->proc->Card();
    control<QRadioButton>(u"ptnPersonal"_s)->click();
    const QList<std::pair<QString, QColor>> colours = {{u"picTitle"_s, QColor(255, 0, 0)},
                                                       {u"picBG"_s, QColor(0, 255, 0)},
                                                       {u"picFont"_s, QColor(0, 0, 255)}};
    for (const auto& [box, colour] : colours) {
        // The fake dialog answers with this colour, and each button then has to hold its own.
        m_dialogs->colorAnswer = colour;
        control<QPushButton>(box)->click();
    }
    // A cancelled colour dialog leaves the box's colour.
    m_dialogs->colorAnswer.reset();
    control<QPushButton>(u"picBG"_s)->click();
    // Three colours chosen and one dialog cancelled make four. The cancelled one was shown too, so
    // the button did not skip the dialog.
    QCOMPARE(m_dialogs->colorsOffered.size(), 4);
    control<cSlider>(u"sldAnimateVal"_s)->setValue(25);
    // A change on another page that is not part of the look: the test button must not store it.
    control<QCheckBox>(u"chkViewCD_IC"_s)->setChecked(true);
    control<QPushButton>(u"cndTest"_s)->click();

    // Red is the lowest byte: the number is red + 256 * green + 65536 * blue. Pure red gives 255,
    // pure green 255 * 256 = 65280 and pure blue 255 * 65536 = 16711680.
    QCOMPARE(stored(Advanced, u"picTitle"_s), u"255"_s);
    QCOMPARE(stored(Advanced, u"picBG"_s), u"65280"_s);
    QCOMPARE(stored(Advanced, u"picFont"_s), u"16711680"_s);
    QCOMPARE(stored(Advanced, u"Style"_s), u"Personal"_s);
    QCOMPARE(stored(Advanced, u"sldAnimateVal"_s), u"25"_s);
    // The test button stores the speed but leaves the cached copy at 0; the new card still gets
    // 25.
    QCOMPARE(mf::lAnimateVal, 0);
    QVERIFY(before.isNull());
    frmMessenger* card = m_link->proc->Messenger();
    QVERIFY(card);
    QVERIFY(card->bTest);
    QCOMPARE(card->lAnimateFaster, 25);
    // The other pages return to their stored values; the look tried stays.
    w.cmdCancel()->click();
    QCOMPARE(stored(Incoming, u"chkICViewCD"_s), u"0"_s);
    QCOMPARE(shown(u"chkViewCD_IC"_s), u"0"_s);
    // Cancel reads the settings again, and the test button had already stored the look, so it
    // cannot be taken back this way.
    QCOMPARE(shown(u"picFont"_s), u"16711680"_s);
    QCOMPARE(shown(u"ptnDefault"_s), u"Personal"_s);
}

void tst_Events::sayFillsTheSampleCall_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    // Expects the sample caller and the window's fixed clock, with the date in its long form and
    // the time without seconds.
    QTest::newRow("sample values")
        << u"IC"_s << u"<CALLER_NAME> (<CALLER_NUMBER>) on <DATE> at <TIME>"_s
        << u"Sample Caller Name (Sample Caller Number) on Wednesday, December 16, 2026 "
           "at 9:05 PM"_s;
    QTest::newRow("message values") << u"DC"_s << u"<CALL_TYPE>, a <MESSAGEORCALL> of <LENGTH>, <READ>"_s
                                    << u"Voice Message, a voice message of 00:03:25, unread"_s;
    // A line break in the text is spoken as a blank, so the sentence goes out as one line after
    // the command.
    QTest::newRow("two lines") << u"DC"_s << u"A call\nfrom <CONTACT>"_s << u"A call from Contact"_s;
    // An empty text still sends the Say command, with nothing after its line break.
    QTest::newRow("empty") << u"IC"_s << QString() << QString();
}

void tst_Events::sayFillsTheSampleCall() {
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    // Listens on the speech channel in the line service's place and collects what is sent.
    e2e::ChannelPeer speech(u"Dunlivo"_s, ChannelProtocol::SpeechChannel);
    QVERIFY(speech.waitListening());
    // Both options are stored as ticked, since the Say and Stop buttons are disabled without them
    // and a click would do nothing.
    QVERIFY(store(Incoming, u"chkSayInCommingCall"_s, u"1"_s));
    QVERIFY(store(Ended, u"chkSayInDisCall"_s, u"1"_s));
    window().show();
    control<QPlainTextEdit>(u"txtTTS_"_s + page)->setPlainText(text);
    // Without the line service's process channel nothing goes out.
    control<QPushButton>(u"cmdSay_"_s + page)->click();
    control<QPushButton>(u"cmdStopSay_"_s + page)->click();
    e2e::ChannelPeer process(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(process.waitListening());
    control<QPushButton>(u"cmdSay_"_s + page)->click();
    control<QPushButton>(u"cmdStopSay_"_s + page)->click();
    // StopSay is sent last, so once it is there the whole exchange has arrived and can be compared
    // as a list. Exactly two messages also show that the first pair of clicks sent nothing.
    QVERIFY(speech.waitFor(u"StopSay"_s));
    QCOMPARE(CallWindowsFixture::texts(speech), (QStringList{u"Say\r\n"_s + spoken, u"StopSay"_s}));
}

void tst_Events::installedSounds() {
    // A fresh folder holds the sounds the build makes: both lists offer them, and each is a short sound.
    for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
        QVERIFY(QFile::remove(m_link->folder->path(u"Sound/"_s + name + u".wav"_s)));
    QVERIFY(m_link->folder->installData(u"Sound"_s));
    QStringList installed = QDir(m_link->folder->path(u"Sound"_s)).entryList({u"*.wav"_s}, QDir::Files);
    QVERIFY2(installed.size() >= 3, qPrintable(installed.join(u", "_s)));
    for (const QString& name : std::as_const(installed)) {
        const e2e::WaveData sound = e2e::readWave(m_link->folder->path(u"Sound/"_s + name));
        // Half a second to two seconds: at a rate of 8000, between 4000 and 16000 frames. The
        // check also makes sure there are samples before the next step follows pointers to the
        // smallest and the largest.
        QVERIFY2(sound.rate > 0 && sound.frames >= sound.rate / 2 && sound.frames <= 2 * sound.rate,
                 qPrintable(name));
        const auto [low, high] = std::minmax_element(sound.samples.begin(), sound.samples.end());
        // The distance between the lowest and the highest sample; a silent or constant sound gives
        // 0, whatever its level.
        QVERIFY2(*high - *low > 8000, qPrintable(name)); // heard, not silence
    }
    // Both lists are sorted before the comparison because the order in the window is not what is
    // tested here.
    installed.sort();
    for (const QString& name : {u"CmbPlayWhen_IC"_s, u"CmbPlayWhen_DC"_s}) {
        auto* list = control<QComboBox>(name);
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        offered.sort();
        QCOMPARE(offered, installed);
    }
}

void tst_Events::soundsPlayAndStop() {
    QVERIFY(store(Incoming, u"chkPlayInCall"_s, u"1"_s));
    QVERIFY(store(Incoming, u"CmbPlayWhenCall"_s, u"b.wav"_s));
    // The device number is passed on to the player and appears as the 2 in the recorded play text.
    mf::lSoundDev = 2;
    window().show();
    QAction* play = window().IncomingSounds().ButtonAt(GreetingPicker::Play);
    QAction* stop = window().IncomingSounds().ButtonAt(GreetingPicker::Stop);
    play->trigger();
    const QString b = u"play %1 2 0"_s.arg(m_link->folder->path(u"Sound/b.wav"_s));
    QCOMPARE(m_wave->plays(), QStringList{b});
    // While a sound plays, Play does nothing; Stop, then Play plays the list's choice.
    control<QComboBox>(u"CmbPlayWhen_IC"_s)->setCurrentIndex(2);
    play->trigger();
    QCOMPARE(m_wave->plays(), QStringList{b});
    stop->trigger();
    QVERIFY(!m_wave->IsPlaying());
    play->trigger();
    QCOMPARE(m_wave->plays(), (QStringList{b, u"play %1 2 0"_s.arg(m_link->folder->path(u"Sound/c.wav"_s))}));
    // Put back because the global outlives this test.
    mf::lSoundDev = 0;
}

void tst_Events::soundAdded() {
    QVERIFY(store(Incoming, u"chkPlayInCall"_s, u"1"_s));
    // The ended call's choice is the last of the three sounds, so adding Bell.wav to its list
    // would show if the choice were kept by position and not by name.
    QVERIFY(store(Ended, u"CmbPlayWhenDis"_s, u"c.wav"_s));
    // The file comes from outside the Sound folder, so adding it has to copy it there.
    QVERIFY(QDir().mkpath(m_link->folder->path(u"elsewhere"_s)));
    QVERIFY(e2e::writeTone(m_link->folder->path(u"elsewhere/Bell.wav"_s), 0.1));
    window().show();
    // A sound is playing when the new one is added, which lets the test see that adding stops it.
    window().IncomingSounds().ButtonAt(GreetingPicker::Play)->trigger();
    m_dialogs->openAnswer = m_link->folder->path(u"elsewhere/Bell.wav"_s);
    window().IncomingSounds().ButtonAt(GreetingPicker::New)->trigger();
    QVERIFY(QFile::exists(m_link->folder->path(u"Sound/Bell.wav"_s)));
    QVERIFY(!m_wave->IsPlaying());
    QCOMPARE(shown(u"CmbPlayWhen_IC"_s), u"Bell.wav"_s);
    // The new sound joins the other page's list as well, three tones and one more, while that list
    // keeps its own choice.
    QCOMPARE(control<QComboBox>(u"CmbPlayWhen_DC"_s)->count(), 4);
    QCOMPARE(shown(u"CmbPlayWhen_DC"_s), u"c.wav"_s);
    // Nothing is stored before OK.
    QVERIFY(stored(Incoming, u"CmbPlayWhenCall"_s).isEmpty());
}

// The refusals are given the answer Yes on purpose: the file has to stay even so, because those
// messages only inform and do not ask.
void tst_Events::soundDelete_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    const QString question = mf::FillPlaceholder(sTrans(843), u"b.wav"_s);
    QTest::newRow("last sound") << u"IC"_s << u"last"_s << sTrans(840) << int(mf::AnswerYes) << false;
    QTest::newRow("the incoming call's sound")
        << u"DC"_s << u"other"_s << sTrans(841) << int(mf::AnswerYes) << false;
    QTest::newRow("the ended call's sound")
        << u"IC"_s << u"other"_s << sTrans(844) << int(mf::AnswerYes) << false;
    QTest::newRow("a contact's sound")
        << u"IC"_s << u"contact"_s << mf::FillPlaceholder(sTrans(842), u"Ann"_s) << int(mf::AnswerYes)
        << false;
    // From here on nothing else uses the sound, so the question appears and the answer decides.
    QTest::newRow("answered No") << u"IC"_s << u"free"_s << question << int(mf::AnswerNo) << false;
    QTest::newRow("incoming, Yes") << u"IC"_s << u"free"_s << question << int(mf::AnswerYes) << true;
    QTest::newRow("ended, Yes") << u"DC"_s << u"free"_s << question << int(mf::AnswerYes) << true;
}

void tst_Events::soundDelete() {
    QFETCH(QString, page);
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    // "Own" is the list whose Delete button is used and "other" the list on the other page, so the
    // same steps and checks serve both directions.
    const QString own = page == u"IC" ? u"CmbPlayWhenCall"_s : u"CmbPlayWhenDis"_s;
    const QString ownKey = page == u"IC" ? Incoming : Ended;
    const QString other = page == u"IC" ? u"CmbPlayWhenDis"_s : u"CmbPlayWhenCall"_s;
    const QString otherKey = page == u"IC" ? Ended : Incoming;
    if (situation == u"last") {
        // Only b.wav is left in the folder, which makes it the last sound.
        QVERIFY(QFile::remove(m_link->folder->path(u"Sound/a.wav"_s)));
        QVERIFY(QFile::remove(m_link->folder->path(u"Sound/c.wav"_s)));
    }
    if (situation == u"contact") {
        // A contact that uses b.wav for its own event settings; the message has to name this
        // contact.
        common::ContactRecord ann;
        ann.ContactName = u"Ann"_s;
        ann.CallerNumber = u"5551234"_s;
        ann.EventsMode = u"3"_s;
        ann.SoundFile = u"b.wav"_s;
        QVERIFY(common::ContactBook::AppendContact(ann) > 0);
    }
    QVERIFY(store(Incoming, u"chkPlayInCall"_s, u"1"_s));
    QVERIFY(store(Ended, u"chkPlayInDis"_s, u"1"_s));
    QVERIFY(store(ownKey, own, u"b.wav"_s));
    // In the "other" row both lists use b.wav. In the rest the other list names c.wav, so it does
    // not stand in the way of the delete.
    QVERIFY(store(otherKey, other, situation == u"other" ? u"b.wav"_s : u"c.wav"_s));
    window().show();
    GreetingPicker& picker = page == u"IC" ? window().IncomingSounds() : window().EndSounds();
    // The sound is playing when Delete is pressed. It has to stop in every row, even when the file
    // is kept, and a file being played could not be relied on to be deleted.
    picker.ButtonAt(GreetingPicker::Play)->trigger();
    m_dialogs->answer = answer;
    picker.ButtonAt(GreetingPicker::Delete)->trigger();

    QVERIFY(!m_wave->IsPlaying());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().prompt, message);
    // Only the question offers Yes and No; the refusals are plain messages.
    QCOMPARE(m_dialogs->messages.first().yesNo, message == mf::FillPlaceholder(sTrans(843), u"b.wav"_s));
    QCOMPARE(QFile::exists(m_link->folder->path(u"Sound/b.wav"_s)), !deleted);
    const QString otherShown = situation == u"other" ? u"b.wav"_s : u"c.wav"_s;
    if (deleted) {
        // Gone from both lists: this one shows the first sound left and stores it at once; the other
        // keeps its choice and its setting.
        const QStringList left = {u"a.wav"_s, u"c.wav"_s};
        // Both lists are read item by item, so a list that kept the deleted name or lost another
        // one fails here.
        for (const QString& list : {u"CmbPlayWhen_IC"_s, u"CmbPlayWhen_DC"_s}) {
            QStringList items;
            for (int i = 0; i < control<QComboBox>(list)->count(); ++i)
                items << control<QComboBox>(list)->itemText(i);
            QCOMPARE(items, left);
        }
        QCOMPARE(shown(u"CmbPlayWhen_"_s + page), u"a.wav"_s);
        // Stored without waiting for OK: the setting would otherwise name a file that no longer
        // exists if the window were cancelled.
        QCOMPARE(stored(ownKey, own), u"a.wav"_s);
    } else {
        QCOMPARE(shown(u"CmbPlayWhen_"_s + page), u"b.wav"_s);
        QCOMPARE(stored(ownKey, own), u"b.wav"_s);
    }
    // In the "last" row the other setting names c.wav, which was removed from the folder, so its
    // list can only show b.wav. The setting itself is still c.wav, as the next check says.
    QCOMPARE(shown(page == u"IC" ? u"CmbPlayWhen_DC"_s : u"CmbPlayWhen_IC"_s),
             situation == u"last" ? u"b.wav"_s : otherShown);
    QCOMPARE(stored(otherKey, other), otherShown);
}

void tst_Events::soundDeleteStoresOnlyTheChoiceItRemoved_data() {
    // b.wav is deleted from the page's list, where the owner chose it; a stored choice follows only
    // when it named b.wav, and takes its own list's choice.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("before"); // stored: incoming, ended
    QTest::addColumn<QStringList>("chosen"); // in the lists before the delete
    QTest::addColumn<QStringList>("after");  // stored after the delete, and shown after Cancel
    // Stored are c and c, and the incoming list shows b without having been saved. Deleting b
    // touches no stored choice, so both settings stay at c.
    QTest::newRow("another sound than the stored ones")
        << u"IC"_s << QStringList{u"c.wav"_s, u"c.wav"_s} << QStringList{u"b.wav"_s, u"c.wav"_s}
        << QStringList{u"c.wav"_s, u"c.wav"_s};
    // The stored incoming choice is b, but its list has moved to a. Deleting b from the ended list
    // makes the incoming setting follow to a, while the ended setting, c, never named b and stays.
    QTest::newRow("the other list's stored sound")
        << u"DC"_s << QStringList{u"b.wav"_s, u"c.wav"_s} << QStringList{u"a.wav"_s, u"b.wav"_s}
        << QStringList{u"a.wav"_s, u"c.wav"_s};
}

void tst_Events::soundDeleteStoresOnlyTheChoiceItRemoved() {
    QFETCH(QString, page);
    QFETCH(QStringList, before);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, after);
    QVERIFY(store(Incoming, u"CmbPlayWhenCall"_s, before[0]));
    QVERIFY(store(Ended, u"CmbPlayWhenDis"_s, before[1]));
    frmEvents& w = window();
    w.show();
    const QStringList lists = {u"CmbPlayWhen_IC"_s, u"CmbPlayWhen_DC"_s};
    // The choices are made in the lists only, so at this point the window and the settings differ,
    // which is the case being tested.
    for (int i = 0; i < 2; ++i)
        control<QComboBox>(lists[i])->setCurrentIndex(control<QComboBox>(lists[i])->findText(chosen[i]));
    m_dialogs->answer = mf::AnswerYes;
    (page == u"IC" ? w.IncomingSounds() : w.EndSounds()).ButtonClick(GreetingPicker::Delete);
    QVERIFY(!QFile::exists(m_link->folder->path(u"Sound/b.wav"_s)));
    QCOMPARE((QStringList{stored(Incoming, u"CmbPlayWhenCall"_s), stored(Ended, u"CmbPlayWhenDis"_s)}),
             after);
    // Cancel reads the settings again, so the lists have to show what the delete left stored and
    // not the choices made before it.
    w.cmdCancel()->click();
    w.show();
    QCOMPARE((QStringList{shown(lists[0]), shown(lists[1])}), after);
}

// The toolbar button and the menu item have to lead to the same window in the same state, so both
// run the same checks.
void tst_Events::mainWindowOpensItOnTheFirstPage_data() {
    QTest::addColumn<bool>("menu");
    QTest::newRow("toolbar button") << false;
    QTest::newRow("menu item") << true;
}

void tst_Events::mainWindowOpensItOnTheFirstPage() {
    QFETCH(bool, menu);
    // The program's own windows, on this test's program folder.
    m_link.reset();
    e2e::ProgramFolder folder;
    QVERIFY(folder.isValid());
    // Stored before the windows are made, so the box starts unticked and the "1" at the end can
    // only come from this test.
    QVERIFY(folder.setting(Incoming, u"chkICViewCD"_s, u"0"_s));
    QStringList trayLog;
    NTServiceControl::bRunAsProc = false;
    Forms::Parts parts;
    // Tray icon, launcher and sound player are replaced by fakes, so the real windows run without
    // touching the desktop or a sound device.
    parts.makeSysTray = FakeSysTray::factory(trayLog);
    parts.launcher = std::make_shared<FakeLauncher>();
    parts.makeWave = [] { return std::make_unique<FakeWavePlayer>(); };
    Forms forms(std::move(parts));
    frmMain& main = forms.Main();
    frmEvents* events = forms.Events();
    QVERIFY(events && !events->isVisible());
    // The hidden window is left on its last page, so the command has to bring back the first one.
    events->TabControl1()->setCurrentIndex(2);
    QAction* command = nullptr;
    if (menu) {
        command = main.findChild<QAction*>(u"Events"_s);
    } else {
        // Toolbar buttons are told apart by the number in their data, here 3; separators are
        // skipped before it is read.
        for (QAction* action : main.findChild<QToolBar*>(u"cToolbar1"_s)->actions())
            if (!action->isSeparator() && action->data().toInt() == 3)
                command = action;
    }
    QVERIFY(command && command->isEnabled());
    // No page has this index, so the check below fails if the window never opened.
    int tab = -1;
    QVERIFY(withModal(
        u"frmEvents"_s, [command] { command->trigger(); },
        [&](QWidget&) {
            // The page is read before OK closes the window, and compared only after the modal run
            // has ended.
            tab = events->TabControl1()->currentIndex();
            events->findChild<QCheckBox*>(u"chkViewCD_IC"_s)->setChecked(true);
            events->cmdOk()->click();
        }));
    QCOMPARE(tab, 0);
    // OK in the opened window writes to this test's own folder, which shows that the program's
    // windows work on it.
    QCOMPARE(folder.settingValue(Incoming, u"chkICViewCD"_s), u"1"_s);
    // The contact editor offers the new default at once.
    QVERIFY(forms.Contact()->findChild<QCheckBox*>(u"chkViewCD"_s)->isChecked());
    main.ExitApp();
}

QTEST_MAIN(tst_Events)
#include "tst_Events.moc"
