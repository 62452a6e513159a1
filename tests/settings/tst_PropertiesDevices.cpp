#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "PropertiesFixture.h"
#include "VoiceModem.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

constexpr int Deadline = 10000;
const QString Devices = u"Properties\\TabDevices"_s;

QStringList items(const QComboBox& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.itemText(i);
    return texts;
}

} // namespace

// The line-device list of the Properties window with a voice modem (the emulated one) among the
// devices: every modem found, also while the window is open; the stored device shown chosen, even
// before it is found; and OK that changes the stored device only when the owner chose another one.
class tst_PropertiesDevices final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modemFoundWhileOpen_data();
    void modemFoundWhileOpen();
    void okKeepsTheStoredDevice();
    void storedDeviceNotFound();
    void ownerChoosesAnother();

private:
    // The window on the Devices page, made while the modems are still being looked for.
    frmProperties& devicesPage(const QByteArray& simulated);
    // The search for modems has ended.
    bool searchEnded();
    QComboBox* list() { return m_f->control<QComboBox>(u"cmbModemDev"_s); }

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<PropertiesFixture> m_f;
    std::unique_ptr<e2e::VoiceModem> m_modem;
};

void tst_PropertiesDevices::init() {
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    m_f = std::make_unique<PropertiesFixture>();
    QVERIFY(m_f->make());
    mdlFunctions::bAppExiting = false;
    m_f->link.proc->tmrWatch.stop();
    m_modem = std::make_unique<e2e::VoiceModem>();
    QVERIFY(m_modem->start());
}

void tst_PropertiesDevices::cleanup() {
    m_f.reset();
    m_modem.reset();
    qunsetenv("VELLUMOR_MODEMS");
}

frmProperties& tst_PropertiesDevices::devicesPage(const QByteArray& simulated) {
    qputenv("VELLUMOR_SIMLINES", simulated);
    qputenv("VELLUMOR_MODEMS", QFile::encodeName(m_modem->port()));
    return m_f->shown(u"2"_s);
}

bool tst_PropertiesDevices::searchEnded() {
    QSignalSpy changed(m_f->tapi.get(), &EzTapi::Tapi::DevicesChanged);
    return QTest::qWaitFor([&] { return !m_f->tapi->LineDevicesPending() && !changed.isEmpty(); }, Deadline);
}

void tst_PropertiesDevices::modemFoundWhileOpen_data() {
    QTest::addColumn<QByteArray>("simulated");
    QTest::addColumn<QStringList>("before"); // the devices listed before the modem is found
    QTest::newRow("simulated devices too")
        << QByteArray("Modem A;Modem B") << QStringList{u"Modem A"_s, u"Modem B"_s};
    QTest::newRow("the modem alone") << QByteArray() << QStringList();
}

void tst_PropertiesDevices::modemFoundWhileOpen() {
    QFETCH(QByteArray, simulated);
    QFETCH(QStringList, before);
    const QString modem = m_modem->deviceName();
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, modem));
    frmProperties& w = devicesPage(simulated);

    // Not found yet: the owner's device is listed under its stored name, and chosen.
    QCOMPARE(items(*list()), before + QStringList{modem});
    QCOMPARE(list()->currentText(), modem);
    QCOMPARE(w.sOriginalModemDeviceName, modem);

    // Found while the window is open: listed among the devices, still chosen.
    QVERIFY(searchEnded());
    QCOMPARE(items(*list()), before + QStringList{modem});
    QCOMPARE(list()->currentText(), modem);

    // OK with nothing changed leaves the stored device as it was.
    m_f->click(u"cmdOK"_s);
    QVERIFY(!w.isVisible());
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), modem);

    // The next opening shows it chosen again, among the devices found.
    m_f->shown(u"2"_s);
    QCOMPARE(items(*list()), before + QStringList{modem});
    QCOMPARE(list()->currentText(), modem);
}

void tst_PropertiesDevices::okKeepsTheStoredDevice() {
    // OK right away, whatever the list holds by then: the line service goes on with the stored device.
    const QString modem = m_modem->deviceName();
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, modem));
    devicesPage("");
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), modem);
}

void tst_PropertiesDevices::storedDeviceNotFound() {
    // A modem stored by its stable name that is not plugged in: the emulated one is found instead.
    const QString stored = u"USB Modem (serial/by-id/usb-Maker_USB_Modem_0042-if00)"_s;
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, stored));
    frmProperties& w = devicesPage("Modem A");
    QVERIFY(searchEnded());
    QCOMPARE(items(*list()), (QStringList{u"Modem A"_s, m_modem->deviceName(), stored}));
    QCOMPARE(list()->currentText(), stored);
    // Only the devices found have capabilities to report.
    QCOMPARE(w.ModemDeviceReport(), u"Line Index:-1\r\nDevice Name:"_s + stored +
                                        u"\r\nTapi Capability:No\r\nVoice Modem:No\r\nMonitor Digits:No\r\n"
                                        u"Generate Digits:No\r\n"_s);
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), stored);

    // Once another device is stored, the one of before is not offered any more.
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem A"_s));
    m_f->shown(u"2"_s);
    QCOMPARE(items(*list()), (QStringList{u"Modem A"_s, m_modem->deviceName()}));
    QCOMPARE(list()->currentText(), u"Modem A"_s);
}

void tst_PropertiesDevices::ownerChoosesAnother() {
    const QString modem = m_modem->deviceName();
    QVERIFY(m_f->store(Devices, u"cmbModemDev"_s, u"Modem A"_s));
    devicesPage("Modem A;Modem B");
    // Chosen before the modem is found: the choice stays while the list fills.
    m_f->choose(u"cmbModemDev"_s, u"Modem B"_s);
    QVERIFY(searchEnded());
    QCOMPARE(items(*list()), (QStringList{u"Modem A"_s, u"Modem B"_s, modem}));
    QCOMPARE(list()->currentText(), u"Modem B"_s);
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), u"Modem B"_s);

    // The modem chosen once found.
    m_f->shown(u"2"_s);
    m_f->choose(u"cmbModemDev"_s, modem);
    m_f->click(u"cmdOK"_s);
    QCOMPARE(m_f->stored(Devices, u"cmbModemDev"_s), modem);
}

QTEST_MAIN(tst_PropertiesDevices)
#include "tst_PropertiesDevices.moc"
