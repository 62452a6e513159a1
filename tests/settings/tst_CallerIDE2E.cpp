// The caller-ID window in the test's own process with the service manager loaded, the real line
// service on the simulated lines and a modem emulator on COM 5: the scenario tried and saved in the
// window is what the line service sends when it takes its line back, and a call's caller ID read on
// the port reaches the desktop program's status bar.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "DunlivoProcess.h"
#include "ModalWindow.h"
#include "ModemEmulator.h"
#include "PropertiesFixture.h"
#include "frmCallerID.h"
#include "mdlModemState.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

using Fixture = PropertiesFixture;

constexpr int Deadline = 20000;
constexpr int ComPort = 5;
const QString Devices = u"Properties\\TabDevices"_s;
const QString CallerIdKey = u"Properties\\TabDevices\\CallerID"_s;
const QString Lines = u"VELLUMOR_SIMLINES=Modem A;Modem B"_s;

} // namespace

class tst_CallerIDE2E final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savedScenarioReachesTheLineService();

private:
    std::unique_ptr<PropertiesFixture> m_f;
};

void tst_CallerIDE2E::init() {
    m_f = std::make_unique<PropertiesFixture>();
    QVERIFY(m_f->make());
    m_f->link.proc->tmrWatch.stop();
    mdlModemState::bAutoMode = false;
    mdlModemState::nLineMode = 0;
}

void tst_CallerIDE2E::cleanup() {
    m_f.reset();
    qunsetenv("VELLUMOR_SIMCOM");
    qunsetenv("VELLUMOR_COM5");
}

void tst_CallerIDE2E::savedScenarioReachesTheLineService() {
    e2e::ModemEmulator modem;
    QVERIFY(modem.start());
    // The same modem for this process's probe and tester and for the line service.
    qputenv("VELLUMOR_SIMCOM", QByteArray::number(ComPort));
    qputenv("VELLUMOR_COM5", QFile::encodeName(modem.portPath()));
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem A"_s));
    QVERIFY(m_f->store(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s));
    QVERIFY(m_f->store(CallerIdKey, u"Tapi"_s, u"1"_s));
    e2e::DunlivoProcess dunlivo;
    QVERIFY(dunlivo.start({Lines, u"VELLUMOR_SIMCOM=%1"_s.arg(ComPort), modem.environment(ComPort)}));
    QVERIFY(dunlivo.waitLoaded(Deadline));
    QVERIFY(m_f->lineServiceCaughtUp(Deadline));

    m_f->useCallerIdWindow();
    m_f->shown(u"2"_s);
    QString tested;
    const bool shown = withModal(
        u"frmCallerID"_s, [&] { m_f->click(u"cmdCallerIDfeature"_s); },
        [&](QWidget& w) {
            auto& dialog = static_cast<frmCallerID&>(w);
            Fixture::child<QComboBox>(w, u"cmbCallerIDMode"_s)->setCurrentIndex(1);
            Fixture::child<QPlainTextEdit>(w, u"txtScenario"_s)
                ->setPlainText(u"' my modem\nATZ\n\nAT+VCID=1"_s);
            QTest::mouseClick(Fixture::child<QPushButton>(w, u"cmdTestATCommand"_s), Qt::LeftButton);
            // The modem answers each command OK; the tester sends the next one on it.
            QCOMPARE(modem.waitForCommand(Deadline), u"ATZ"_s);
            QCOMPARE(modem.waitForCommand(Deadline), u"AT+VCID=1"_s);
            QTRY_VERIFY_WITH_TIMEOUT(dialog.txtReport().count(u"\r\nOK\r\n"_s) == 2, Deadline);
            tested = dialog.txtReport();
            QTest::mouseClick(Fixture::child<QPushButton>(w, u"cmdOK"_s), Qt::LeftButton);
        });
    QVERIFY(shown);
    QVERIFY2(tested.startsWith(u"Results for - Device Name: Modem A\r\nPort: 5\r\n"_s), qPrintable(tested));

    // Given the line back, the line service reads the new scenario and sends it on the port.
    QCOMPARE(modem.waitForCommand(Deadline), u"ATZ"_s);
    QCOMPARE(modem.waitForCommand(Deadline), u"AT+VCID=1"_s);
    m_f->link.main->log.clear();
    modem.line("RING");
    modem.line("DATE=0321");
    modem.line("NMBR=5551234");
    modem.line("NAME=Ann Caller");
    modem.line("RING");
    QTRY_VERIFY_WITH_TIMEOUT(m_f->link.main->log.contains(u"panel Ann Caller 5551234"_s), Deadline);
    QVERIFY(dunlivo.stop());
}

QTEST_MAIN(tst_CallerIDE2E)
#include "tst_CallerIDE2E.moc"
