/*
 * Runs the combo box fillers, device look-ups, window shaping and text box balloons against real
 * widgets, a temporary program folder, simulated lines and emulated modems. Before each test, init
 * makes a fresh folder and points VELLUMOR_HOME at it, so the files and journal entries of one
 * test are not seen by the next. Paths go in with backslashes, as the program writes them. The
 * modem tests set their environment variables before LineInitialize and remove them at the end,
 * since the variables belong to the whole process.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramLogs.h"
#include "Tapi.h"
#include "VoiceModem.h"
#include "Wave.h"
#include "cTextBoxXP.h"
#include "mdlFunctions.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// Gives the texts in list order, so one comparison checks count, order and spelling together.
QStringList items(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

} // namespace

// The list fillers, the device look-ups, the window shaping and the cue-text box.
class tst_DeviceLists final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void greetingsWithoutExtension();
    void greetingSelection_data();
    void greetingSelection();
    void fileComboTriesTheNameEvenWhenEmpty();
    void modemDevices();
    void voiceModemsInTheList();
    void soundDevices();
    void shapeToControls();
    void cueBannerOnlyOnTheBoundBox();
    void balloonOnTheBoundBox();

private:
    QString home(const QString& relative = {}) const { return m_home->filePath(relative); }
    void touch(const QString& relative) const;

    // Replaced by init, which deletes the previous test's folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_home;
};

// Makes an empty file, which is enough because the fillers are tested on names alone. A failed
// QVERIFY here ends this helper, not the test that called it.
void tst_DeviceLists::touch(const QString& relative) const {
    QFile file(home(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void tst_DeviceLists::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    for (const QString& folder : {u"Greets"_s, u"Sound"_s, u"Journal"_s})
        QVERIFY(QDir(home()).mkdir(folder));
    // The journal switch is global, and the tests below that look for a journalled error depend on
    // it being on.
    mdlLog::bLogSys = 1;
}

// Files are matched without regard to case in the folder or the extension, and the extension is
// dropped from the shown name. The order ignores case too: by character code "Hello" would come
// before "away", because capitals sort first.
void tst_DeviceLists::greetingsWithoutExtension() {
    touch(u"Greets/Hello.wav"_s);
    touch(u"Greets/away.WAV"_s);
    touch(u"Greets/notes.txt"_s);
    // A folder whose name fits the pattern must not be listed as a greeting.
    QVERIFY(QDir(home()).mkpath(u"Greets/folder.wav"_s));
    QComboBox combo;
    // An entry from an earlier fill has to go, otherwise the count below would be 3.
    combo.addItem(u"stale"_s);
    mdlFunctions::FillGreetingCombo(&combo, m_home->path() + u"\\greets\\*.wav"_s, QString());
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), u"away"_s);
    QCOMPARE(combo.itemText(1), u"Hello"_s);
    QCOMPARE(combo.currentIndex(), 0);
}

// The list is away at 0 and Hello at 1. An empty name takes the first entry without complaint,
// while a name that is not found leaves nothing selected and is journalled. Selection respects
// case although finding files does not, so "hello" misses "Hello".
void tst_DeviceLists::greetingSelection_data() {
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("journalled");
    QTest::newRow("named") << u"Hello"_s << 1 << false;
    QTest::newRow("none named") << QString() << 0 << false;
    QTest::newRow("not in the list") << u"Gone"_s << -1 << true;
    QTest::newRow("other case") << u"hello"_s << -1 << true;
}

void tst_DeviceLists::greetingSelection() {
    QFETCH(QString, select);
    touch(u"Greets/away.wav"_s);
    touch(u"Greets/Hello.wav"_s);
    QComboBox combo;
    mdlFunctions::FillGreetingCombo(&combo, m_home->path() + u"\\Greets\\*.wav"_s, select);
    QTEST(combo.currentIndex(), "index");
    QFETCH(bool, journalled);
    // Checked in both directions, so a successful selection must also leave no such entry.
    QCOMPARE(e2e::journalText().contains(u"ErrGreetFilFile "_s + QString::number(383)), journalled);
}

void tst_DeviceLists::fileComboTriesTheNameEvenWhenEmpty() {
    // No sound at all: a greeting list stays empty whatever was asked; a file list tries the name.
    QComboBox greetings;
    mdlFunctions::FillGreetingCombo(&greetings, m_home->path() + u"\\Greets\\*.wav"_s, u"Hello"_s);
    QCOMPARE(greetings.count(), 0);
    // This has to come before the file list is filled, because that call writes to the same
    // journal.
    QVERIFY(e2e::journalText().isEmpty());

    QComboBox sounds;
    mdlFunctions::FillFileCombo(&sounds, m_home->path() + u"\\Sound\\*.wav"_s, u"ring.wav"_s);
    QCOMPARE(sounds.count(), 0);
    QCOMPARE(sounds.currentIndex(), -1);
    QVERIFY2(e2e::journalText().contains(u" : errFilFile 383 "_s), qPrintable(e2e::journalText()));

    // An editable box takes the name as typed text even though the list has no entry for it.
    QComboBox editable;
    editable.setEditable(true);
    mdlFunctions::FillFileCombo(&editable, m_home->path() + u"\\Sound\\*.wav"_s, u"ring.wav"_s);
    QCOMPARE(editable.currentText(), u"ring.wav"_s);

    // With files present the names keep their extension, unlike greetings. An empty name selects
    // bell.wav, the first in order, though ring.wav was created first.
    touch(u"Sound/ring.wav"_s);
    touch(u"Sound/bell.wav"_s);
    mdlFunctions::FillFileCombo(&sounds, m_home->path() + u"\\Sound\\*.wav"_s, u"ring.wav"_s);
    QCOMPARE(sounds.currentText(), u"ring.wav"_s);
    mdlFunctions::FillFileCombo(&sounds, m_home->path() + u"\\Sound\\*.wav"_s, QString());
    QCOMPARE(sounds.currentText(), u"bell.wav"_s);
}

void tst_DeviceLists::modemDevices() {
    // Two lines share a name on purpose: the list keeps both, and a look-up by name has to settle
    // on one of them.
    qputenv("VELLUMOR_SIMLINES", "Modem A;Modem B;Modem A");
    EzTapi::Tapi tapi;
    QCOMPARE(tapi.LineInitialize(), int(EzTapi::Tapi::Success));
    QComboBox combo;
    QVERIFY(mdlFunctions::FillModemDevices(tapi, &combo, true));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(1), u"Modem B"_s);
    // Nothing was selected before, so nothing is now; a device chosen is chosen again by its name.
    QCOMPARE(combo.currentIndex(), -1);
    combo.setCurrentIndex(1);
    QVERIFY(mdlFunctions::FillModemDevices(tapi, &combo, false));
    QCOMPARE(combo.currentText(), u"Modem B"_s);
    // Filling moves the current line of the Tapi object: it ends on 2, the last of the three, not
    // on 1, the modem selected in the box. Code that needs the selected line must set it after
    // filling.
    QCOMPARE(tapi.LineIndex(), 2);
    // The devices change: the name is found at its new place, or nothing is chosen.
    qputenv("VELLUMOR_SIMLINES", "Modem B;Modem C");
    EzTapi::Tapi changed;
    QCOMPARE(changed.LineInitialize(), int(EzTapi::Tapi::Success));
    QVERIFY(mdlFunctions::FillModemDevices(changed, &combo, false));
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(combo.currentText(), u"Modem B"_s);
    qputenv("VELLUMOR_SIMLINES", "Modem C");
    EzTapi::Tapi without;
    QCOMPARE(without.LineInitialize(), int(EzTapi::Tapi::Success));
    QVERIFY(mdlFunctions::FillModemDevices(without, &combo, false));
    QCOMPARE(combo.currentIndex(), -1);
    qputenv("VELLUMOR_SIMLINES", "Modem A;Modem B;Modem A");

    // Of the two lines named Modem A the first wins, and the look-up makes it current, moving the
    // line index from 2 to 0. Case must match, so "modem b" gives -1.
    QCOMPARE(mdlFunctions::FindModemDevice(tapi, u"Modem A"_s), 0);
    QCOMPARE(tapi.LineIndex(), 0);
    QCOMPARE(mdlFunctions::FindModemDevice(tapi, u"Modem B"_s), 1);
    QCOMPARE(mdlFunctions::FindModemDevice(tapi, u"modem b"_s), -1);
    qunsetenv("VELLUMOR_SIMLINES");
}

void tst_DeviceLists::voiceModemsInTheList() {
    e2e::VoiceModem full(u"ttyFULL"_s);
    e2e::VoiceModem compressed(u"ttyADPCM"_s);
    QVERIFY(full.start() && compressed.start());
    // The format limit is set and synced before LineInitialize, so the modem already has it when
    // the program looks for devices.
    compressed.set(u"formats"_s, u"adpcm"_s);
    QVERIFY(compressed.sync());
    qputenv("VELLUMOR_SIMLINES", "Modem A");
    qputenv("VELLUMOR_MODEMS", (full.port() + u';' + compressed.port()).toUtf8());
    EzTapi::Tapi tapi;
    // The spy is in place before LineInitialize so that the signal cannot be missed. The modems
    // are reported through it later, so the list is filled after the wait.
    QSignalSpy found(&tapi, &EzTapi::Tapi::DevicesChanged);
    QCOMPARE(tapi.LineInitialize(), int(EzTapi::Tapi::Success));
    QVERIFY(found.wait(5000));
    // The modems after the simulated device; recommended only the one that takes a call.
    QComboBox combo;
    QVERIFY(mdlFunctions::FillModemDevices(tapi, &combo, true));
    QCOMPARE(items(combo), (QStringList{u"Modem A"_s, full.deviceName()}));
    QVERIFY(mdlFunctions::FillModemDevices(tapi, &combo, false));
    // Without the recommended filter the ADPCM modem is listed as well, after the full one.
    QCOMPARE(items(combo), (QStringList{u"Modem A"_s, full.deviceName(), u"Voice Modem 56K (ttyADPCM)"_s}));
    QCOMPARE(mdlFunctions::FindModemDevice(tapi, full.deviceName()), 1);
    qunsetenv("VELLUMOR_MODEMS");
    qunsetenv("VELLUMOR_SIMLINES");
}

void tst_DeviceLists::soundDevices() {
    // The tests run on the null sound device.
    EzWave::Wave wave;
    QComboBox combo;
    mdlFunctions::FillSoundDevices(wave, &combo);
    QCOMPARE(combo.count(), wave.DeviceCount());
    QCOMPARE(combo.currentIndex(), 0);
    const QString first = mdlFunctions::SoundDeviceName(wave, 0);
    QCOMPARE(combo.itemText(0), first);
    QVERIFY(!first.isEmpty());
    // The index one past the last device is accepted and gives an empty name.
    QCOMPARE(mdlFunctions::SoundDeviceName(wave, wave.DeviceCount()), QString());
    QCOMPARE(mdlFunctions::FindSoundDevice(wave, first), 0);
    // An unknown sound device falls back to 0, where an unknown modem gives -1. A caller therefore
    // cannot tell a missing device from the first one.
    QCOMPARE(mdlFunctions::FindSoundDevice(wave, u"No such device"_s), 0);
}

void tst_DeviceLists::shapeToControls() {
    QWidget container;
    container.resize(200, 100);
    mdlFunctions::ShapeFormToControls(&container);
    // An empty mask means the widget is not clipped, so a container without children keeps its
    // whole rectangle.
    QVERIFY(container.mask().isEmpty());

    auto* first = new QLabel(&container);
    first->setGeometry(0, 0, 20, 20);
    auto* second = new QLabel(&container);
    second->setGeometry(100, 50, 30, 30);
    // A hidden child still counts towards the shape, but its own children do not: the 60 by 60
    // label inside it would otherwise stretch the region to 160, 110.
    second->hide();
    auto* grandChild = new QLabel(second);
    grandChild->setGeometry(0, 0, 60, 60);
    mdlFunctions::ShapeFormToControls(&container);
    QCOMPARE(container.mask(), QRegion(0, 0, 20, 20) + QRegion(100, 50, 30, 30));
}

void tst_DeviceLists::cueBannerOnlyOnTheBoundBox() {
    QLineEdit first;
    QLineEdit second;
    cTextBoxXP textBox;
    textBox.setCueBanner(u"Type a number"_s);
    QCOMPARE(textBox.CueBanner(), u"Type a number"_s);
    textBox.setTextBox(&first);
    QCOMPARE(first.placeholderText(), QString()); // binding sends nothing
    // Only a text set while a box is bound reaches that box; the one set before binding stayed in
    // the object.
    textBox.setCueBanner(u"Digits"_s);
    QCOMPARE(first.placeholderText(), u"Digits"_s);
    QCOMPARE(second.placeholderText(), QString());
}

void tst_DeviceLists::balloonOnTheBoundBox() {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    first->setGeometry(10, 10, 100, 20);
    second->setGeometry(10, 200, 100, 20);
    window.resize(300, 300);
    window.show();
    // The balloon is placed in screen coordinates, which are settled once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    cTextBoxXP textBox;
    mdlFunctions::ShowBalloonTip(textBox, u"Not accepted"_s, u"Only digits"_s);
    QVERIFY(!textBox.balloon()); // not bound yet: nothing shows

    textBox.setTextBox(first);
    // Binding again replaces the first box. The balloon must hang from the lower left corner of
    // the second, at y 220 in the window, and not at 30 below the first.
    textBox.setTextBox(second);
    mdlFunctions::ShowBalloonTip(textBox, u"Not accepted"_s, u"<b>Only</b> digits"_s);
    QCOMPARE(textBox.BalloonTipIcon(), int(cTextBoxXP::InformationIcon));
    QWidget* balloon = textBox.balloon();
    QVERIFY(balloon && balloon->isVisible());
    QCOMPARE(balloon->pos(), second->mapToGlobal(QPoint(0, second->height())));
    QStringList texts;
    for (const QLabel* label : balloon->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
            // Plain text keeps the tags visible as characters instead of turning them into bold
            // type.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QCOMPARE(texts, (QStringList{u"Not accepted"_s, u"<b>Only</b> digits"_s}));

    // The pointer becomes null when the balloon is destroyed, so the wait below proves that it was
    // deleted and not merely hidden.
    const QPointer<QWidget> shown = balloon;
    textBox.HideBalloonTip();
    QTRY_VERIFY(!shown);
}

QTEST_MAIN(tst_DeviceLists)
#include "tst_DeviceLists.moc"
