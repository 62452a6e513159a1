// The caller-ID window: what it reads and writes, how it gives the line back when it closes, and its
// tester sending the scenario to a modem emulator on a pseudo-terminal.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>

#include "AppPaths.h"
#include "FakeDialogs.h"
#include "ModalWindow.h"
#include "ModemEmulator.h"
#include "PropertiesFixture.h"
#include "frmCallerID.h"
#include "mdlModemState.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

using Fixture = PropertiesFixture;

// Milliseconds. Waits on the emulator and on the tester's output give up after this.
constexpr int Deadline = 10000;
// The same port is written out as 6 in the variable name VELLUMOR_COM6 and in the expected report
// of closing(), so a new number has to change in all three places.
constexpr int Port = 6;
const QString CallerIdKey = u"Properties\\TabDevices\\CallerID"_s;
// Marks a data row whose setting has to be absent; an empty string would read as a stored empty
// value instead.
const QString Missing = u"<missing>"_s;

QString scenarioPath() {
    return common::programPath(u"\\AT_Commands_Scenario.txt"_s);
}

// A file that cannot be opened gives the text "<missing>" and not empty bytes, so that loading()
// can tell a scenario file made empty from one never made.
QByteArray scenarioBytes() {
    QFile file(scenarioPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening for writing alone truncates the file, so nothing of an earlier scenario stays behind a
// shorter one. A partial write counts as failure.
bool writeScenario(const QByteArray& bytes) {
    QFile file(scenarioPath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Most tests make the caller-ID window directly; closing() goes through the button on the
// Properties window instead, because it checks how the two windows and the line service work
// together.
class tst_CallerID final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loading_data();
    void loading();
    void closing_data();
    void closing();
    void unwritableScenario();
    void tester_data();
    void tester();
    void portFailures_data();
    void portFailures();

private:
    std::unique_ptr<frmCallerID> window();

    std::unique_ptr<PropertiesFixture> m_f;
};

// The mode variables belong to the process and outlive the fixture, and closing() changes them, so
// each row starts from manual mode 0. The watch timer is stopped so that its timeouts cannot run
// during a test's waits.
void tst_CallerID::init() {
    m_f = std::make_unique<PropertiesFixture>();
    QVERIFY(m_f->make());
    mdlModemState::bAutoMode = false;
    mdlModemState::nLineMode = 0;
    m_f->link.proc->tmrWatch.stop();
}

// The fixture is destroyed while the port variables are still set; they are removed afterwards so
// that the next row does not inherit a simulated port or an emulator that is gone.
void tst_CallerID::cleanup() {
    m_f.reset();
    qunsetenv("VELLUMOR_SIMCOM");
    qunsetenv("VELLUMOR_COM6");
}

// Calling m_f->window() first matters: it creates the Tapi object whose pointer is linked below.
// The port and the AT command mode (index 1) are set by hand, so the result does not depend on the
// stored mode. The caller owns the window, which has to go before the fixture does.
std::unique_ptr<frmCallerID> tst_CallerID::window() {
    frmProperties& properties = m_f->window();
    frmCallerID::Links links;
    links.tapi = m_f->tapi.get();
    links.proc = [this] { return m_f->link.proc.get(); };
    links.ownerButtons = {properties.cmdOK(), properties.cmdCancel()};
    auto made = std::make_unique<frmCallerID>(std::move(links));
    made->lPortNum = Port;
    made->findChild<QComboBox*>(u"cmbCallerIDMode"_s)->setCurrentIndex(1);
    made->show();
    return made;
}

// Only a stored "1" selects mode 0; "0", "2" and a missing setting all give mode 1. The shown text
// uses plain line feeds and loses just the final line break: " ATZ \r\n\r\n" shows as " ATZ \n",
// blanks included.
void tst_CallerID::loading_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("tapi");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("mode");

    QTest::newRow("no file, no setting") << QByteArray("<missing>") << Missing << QString() << 1;
    QTest::newRow("two lines, TAPI") << QByteArray("ATZ\r\n' caller ID on\r\nAT+VCID=1\r\n") << u"1"_s
                                     << u"ATZ\n' caller ID on\nAT+VCID=1"_s << 0;
    QTest::newRow("one empty line") << QByteArray("\r\n") << u"0"_s << QString() << 1;
    QTest::newRow("blanks kept, another value") << QByteArray(" ATZ \r\n\r\n") << u"2"_s << u" ATZ \n"_s << 1;
}

void tst_CallerID::loading() {
    QFETCH(QByteArray, file);
    QFETCH(QString, tapi);
    QFETCH(QString, shown);
    QFETCH(int, mode);
    if (tapi == Missing)
        QVERIFY(m_f->link.folder->removeSetting(CallerIdKey, u"Tapi"_s));
    else
        QVERIFY(m_f->store(CallerIdKey, u"Tapi"_s, tapi));
    // The file is removed for each row, so the "<missing>" row really starts without one.
    QFile::remove(scenarioPath());
    if (file != "<missing>")
        QVERIFY(writeScenario(file));

    frmProperties& properties = m_f->window();
    frmCallerID::Links links;
    // The window gets no Tapi and no service manager here: loading and the enabling rules have to
    // work without them.
    links.ownerButtons = {properties.cmdOK(), properties.cmdCancel()};
    const auto w = std::make_unique<frmCallerID>(std::move(links));
    w->show();
    QCOMPARE(Fixture::child<QPlainTextEdit>(*w, u"txtScenario"_s)->toPlainText(), shown);
    QCOMPARE(Fixture::child<QComboBox>(*w, u"cmbCallerIDMode"_s)->currentIndex(), mode);
    // A missing file is made, empty.
    QCOMPARE(scenarioBytes(), file == "<missing>" ? QByteArray() : file);
    // The scenario and its tester take input only for the AT commands.
    QCOMPARE(Fixture::child<QPushButton>(*w, u"cmdTestATCommand"_s)->isEnabled(), mode == 1);
    QCOMPARE(Fixture::child<QWidget>(*w, u"Shape1"_s)->isVisible(), mode == 1);
    // 1 - mode picks the other of the two entries, so each row sees the scenario box both before
    // and after a change of mode.
    Fixture::child<QComboBox>(*w, u"cmbCallerIDMode"_s)->setCurrentIndex(1 - mode);
    QCOMPARE(Fixture::child<QPlainTextEdit>(*w, u"txtScenario"_s)->isEnabled(), mode == 0);
}

void tst_CallerID::closing_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("lineMode");
    QTest::addColumn<QString>("tapi");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("lineState");

    // The automatic state carries its two times on lines of their own, in the form closing() puts
    // into sTimeOn and sTimeOff.
    const QString auto4to8 = u"AUTO\r\n4:00:00 PM\r\n8:00:00 AM"_s;
    // An empty scenario is saved as the single command AT, not as an empty file. Line mode 0 gives
    // the line back as ON, and line mode 1, in the next row, as OFF.
    QTest::newRow("OK, empty scenario, line on")
        << true << 1 << QString() << false << 0 << u"0"_s << QByteArray("AT\r\n") << u"ON"_s;
    QTest::newRow("OK in TAPI mode writes the scenario, line off")
        << true << 0 << u"ATZ\n' comment\n\nAT#CID=1"_s << false << 1 << u"1"_s
        << QByteArray("ATZ\r\n' comment\r\n\r\nAT#CID=1\r\n") << u"OFF"_s;
    // The mode and the scenario are changed before Cancel, so the stored "0" and the file's AT&F
    // show that neither was written. The line is given back all the same.
    QTest::newRow("Cancel writes nothing, automatic")
        << false << 0 << u"ATZ"_s << true << 0 << u"0"_s << QByteArray("AT&F\r\n") << auto4to8;
}

// The button on the devices page opens the window through the fixture's probe. The second function
// passed to withModal() then works inside the open window and closes it, and the checks on
// settings, file and line messages follow.
void tst_CallerID::closing() {
    QFETCH(bool, ok);
    QFETCH(int, mode);
    QFETCH(QString, scenario);
    QFETCH(bool, automatic);
    QFETCH(int, lineMode);
    QFETCH(QString, lineState);
    qputenv("VELLUMOR_SIMCOM", QByteArray::number(Port));
    QVERIFY(m_f->store(u"Properties\\TabDevices"_s, u"cmbModemDev"_s, u"Modem B"_s));
    QVERIFY(m_f->store(CallerIdKey, u"Tapi"_s, u"0"_s));
    QVERIFY(writeScenario("AT&F\r\n"));
    mdlModemState::bAutoMode = automatic;
    mdlModemState::nLineMode = lineMode;
    mdlModemState::sTimeOn = u"4:00:00 PM"_s;
    mdlModemState::sTimeOff = u"8:00:00 AM"_s;
    // This peer takes the line service's place and has to listen before the button is clicked, or
    // the OFF sent at the opening would be lost.
    const std::unique_ptr<e2e::ChannelPeer> line = CallWindowsFixture::lineController();
    QVERIFY(line);
    m_f->useCallerIdWindow();
    frmProperties& properties = m_f->shown(u"2"_s);

    QString report;
    const bool shown = withModal(
        u"frmCallerID"_s, [&] { m_f->click(u"cmdCallerIDfeature"_s); },
        [&](QWidget& w) {
            auto& dialog = static_cast<frmCallerID&>(w);
            report = dialog.txtReport();
            Fixture::child<QComboBox>(w, u"cmbCallerIDMode"_s)->setCurrentIndex(mode);
            Fixture::child<QPlainTextEdit>(w, u"txtScenario"_s)->setPlainText(scenario);
            // The line goes back while the window closes, with no button to close anything meanwhile.
            QTimer::singleShot(0, &w, [&] {
                // The timer is set before the click, so it fires at the first turn of the event
                // loop during the closing. All the buttons have to be disabled by then, and the
                // extra close() must not start a second closing.
                QVERIFY(!properties.cmdOK()->isEnabled());
                QVERIFY(!properties.cmdCancel()->isEnabled());
                QVERIFY(!Fixture::child<QPushButton>(w, u"cmdOK"_s)->isEnabled());
                w.close();
            });
            QTest::mouseClick(Fixture::child<QPushButton>(w, ok ? u"cmdOK"_s : u"cmdCancel"_s),
                              Qt::LeftButton);
        });
    QVERIFY(shown);
    QCOMPARE(report, u"Results for - Device Name: Modem B\r\nPort: 6\r\n"_s);
    QTEST(m_f->stored(CallerIdKey, u"Tapi"_s), "tapi");
    QTEST(scenarioBytes(), "file");
    QVERIFY(line->waitFor(lineState));
    // Exactly two messages: OFF when the window took the line and the state when it gave it back.
    // A closing that ran twice would add a third.
    QCOMPARE(CallWindowsFixture::texts(*line), (QStringList{u"OFF"_s, lineState}));
    QVERIFY(properties.cmdOK()->isEnabled());
    QVERIFY(properties.cmdCancel()->isEnabled());
}

void tst_CallerID::unwritableScenario() {
    // A folder where the file should be: nothing can replace it.
    QFile::remove(scenarioPath());
    QVERIFY(QDir().mkpath(scenarioPath()));
    QVERIFY(m_f->store(CallerIdKey, u"Tapi"_s, u"1"_s));
    // Takes the message box in place of a real one, which would block the test, and records its
    // text.
    FakeDialogs dialogs;
    const std::unique_ptr<frmCallerID> w = window();
    Fixture::child<QPlainTextEdit>(*w, u"txtScenario"_s)->setPlainText(u"ATZ"_s);
    QTest::mouseClick(Fixture::child<QPushButton>(*w, u"cmdOK"_s), Qt::LeftButton);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().prompt,
             mdlFunctions::FillPlaceholder(mdlTrans::sTrans(972), scenarioPath()));
    // Nothing is stored, and the window stays with the scenario typed.
    QCOMPARE(m_f->stored(CallerIdKey, u"Tapi"_s), u"1"_s);
    QVERIFY(w->isVisible());
    QCOMPARE(Fixture::child<QPlainTextEdit>(*w, u"txtScenario"_s)->toPlainText(), u"ATZ"_s);
}

// A scenario moves on when an answer line ends its wait, so the list of commands received shows
// which answers the tester accepted.
void tst_CallerID::tester_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QByteArray>("modem");
    // The commands the modem got; the last one is the first again, sent by testing again.
    QTest::addColumn<QStringList>("commands");

    // Only the last of the three lines is sent, with its leading blank kept.
    QTest::newRow("a comment and an empty line are no commands")
        << u"' caller ID on\n\n AT+VCID=1"_s << QByteArray() << QStringList{u" AT+VCID=1"_s, u" AT+VCID=1"_s};
    // ERROR after AT1 brings AT2 and the OK after it brings AT3, so a refused command does not
    // stop the scenario.
    QTest::newRow("OK and ERROR each move on") << u"AT1\nAT2\nAT3"_s << QByteArray("\r\nERROR\r\n\r\nOK\r\n")
                                               << QStringList{u"AT1"_s, u"AT2"_s, u"AT3"_s, u"AT1"_s};
    // The answer starts without a line feed and is not taken for one, so AT2 is never sent.
    QTest::newRow("OK without a line feed before it")
        << u"AT1\nAT2"_s << QByteArray("OK\r\n") << QStringList{u"AT1"_s, u"AT1"_s};
    // "OK then" still brings AT2, but "ERROR: 3" does not bring AT3: text after OK is allowed,
    // text after ERROR is not.
    QTest::newRow("OK with more on its line; ERROR with more")
        << u"AT1\nAT2\nAT3"_s << QByteArray("\r\nOK then\r\n\r\nERROR: 3\r\n")
        << QStringList{u"AT1"_s, u"AT2"_s, u"AT1"_s};
    // With the byte 0x10 and the X taken out, the line reads OK and brings AT2. The report still
    // shows both bytes.
    QTest::newRow("DLE and the byte after it stay out of the line")
        << u"AT1\nAT2"_s << QByteArray("\r\n\x10XOK\r\n") << QStringList{u"AT1"_s, u"AT2"_s, u"AT1"_s};
    QTest::newRow("echo, rings and caller ID only show")
        << u"AT1\nAT2"_s << QByteArray("AT1\r\r\nRING\r\n\r\nNMBR=5551234\r\n\r\nNAME=Ann\r\n")
        << QStringList{u"AT1"_s, u"AT1"_s};
    // The single command is used up at the first OK; the further answers send nothing and cause no
    // error.
    QTest::newRow("answers beyond the scenario")
        << u"AT1"_s << QByteArray("\r\nOK\r\n\r\nOK\r\n\r\nERROR\r\n") << QStringList{u"AT1"_s, u"AT1"_s};
}

void tst_CallerID::tester() {
    QFETCH(QString, scenario);
    QFETCH(QByteArray, modem);
    QFETCH(QStringList, commands);
    e2e::ModemEmulator emulator;
    QVERIFY(emulator.start());
    // The report is compared byte for byte with what the test sends, so the emulator must add no
    // answers of its own.
    emulator.reply({u"NONE"_s});
    QVERIFY(emulator.sync());
    qputenv("VELLUMOR_COM6", QFile::encodeName(emulator.portPath()));

    const std::unique_ptr<frmCallerID> w = window();
    w->setTxtReport(u"Port: 6\r\n"_s);
    Fixture::child<QPlainTextEdit>(*w, u"txtScenario"_s)->setPlainText(scenario);
    QTest::mouseClick(Fixture::child<QPushButton>(*w, u"cmdTestATCommand"_s), Qt::LeftButton);
    QCOMPARE(emulator.waitForCommand(Deadline), commands.first());
    emulator.send(modem);
    // Every byte shows, as it came.
    const QString received = QString::fromLatin1(modem);
    // Latin-1 turns each byte into one character, control bytes included, so no byte can vanish
    // from the comparison unnoticed.
    QTRY_COMPARE_WITH_TIMEOUT(w->txtReport(), u"Port: 6\r\n"_s + received, Deadline);
    QTest::mouseClick(Fixture::child<QPushButton>(*w, u"cmdTestATCommand"_s), Qt::LeftButton);
    // The second click's command arrives some time later, so the count is awaited first. The sync
    // then lets a surplus command come in before the lists are compared.
    QTRY_COMPARE_WITH_TIMEOUT(emulator.commands().size(), commands.size(), Deadline);
    QVERIFY(emulator.sync());
    QCOMPARE(emulator.commands(), commands);

    QTest::mouseClick(Fixture::child<QPushButton>(*w, u"cmdClearResults"_s), Qt::LeftButton);
    QCOMPARE(w->txtReport(), QString());
    QCOMPARE(Fixture::child<QPlainTextEdit>(*w, u"txtReport"_s)->toPlainText(), QString());
}

void tst_CallerID::portFailures_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("appended");

    QTest::newRow("busy") << u"busy"_s << u"\r\nUnable to connect to modem, port already open.\r\n"_s;
    QTest::newRow("missing") << u"missing"_s
                             << u"\r\nThe device already open - 8012\r\nMake sure other application doesn't "
                                u"use the device.\r\n"_s;
    QTest::newRow("no port") << u"no port"_s << u"\r\n8002 Invalid port number\r\n"_s;
    // Nothing is appended: a scenario with no command to send gives neither a result nor an error.
    QTest::newRow("empty scenario") << u"empty"_s << QString();
}

void tst_CallerID::portFailures() {
    QFETCH(QString, why);
    QFETCH(QString, appended);
    e2e::ModemEmulator emulator;
    QVERIFY(emulator.start());
    qputenv("VELLUMOR_COM6", QFile::encodeName(emulator.portPath()));
    // Opened only in the "busy" row, where this process holds the port itself while the window
    // tries to open it.
    QSerialPort holder(emulator.portPath());
    if (why == u"busy")
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    else if (why == u"missing")
        qputenv("VELLUMOR_COM6", QFile::encodeName(m_f->link.folder->path(u"ttyNone"_s)));

    const std::unique_ptr<frmCallerID> w = window();
    // window() sets a usable port, so the invalid number has to be put in after it.
    if (why == u"no port")
        w->lPortNum = -1;
    const QString before =
        u"Results for - Device Name: Modem B\r\nThis device may not support AT-Commands\r\n"_s;
    w->setTxtReport(before);
    // The comment line alone makes a scenario that is not blank and yet has nothing to send.
    Fixture::child<QPlainTextEdit>(*w, u"txtScenario"_s)
        ->setPlainText(why == u"empty" ? u"' nothing\n"_s : u"ATZ"_s);
    QTest::mouseClick(Fixture::child<QPushButton>(*w, u"cmdTestATCommand"_s), Qt::LeftButton);
    QCOMPARE(w->txtReport(), before + appended);
    // The window stays usable: the shown text has the same lines, the newest in view.
    const auto* box = Fixture::child<QPlainTextEdit>(*w, u"txtReport"_s);
    // The report keeps its own line breaks while the box shows them in its form, so the expected
    // text takes the same conversion. The cursor at the end keeps the newest line in view.
    QCOMPARE(box->toPlainText(), mdlFunctions::ShownLines(before + appended));
    QCOMPARE(box->textCursor().position(), box->toPlainText().size());
    QVERIFY(w->isVisible());
    QVERIFY(emulator.sync());
    QCOMPARE(emulator.commands(), QStringList());
}

QTEST_MAIN(tst_CallerID)
#include "tst_CallerID.moc"
