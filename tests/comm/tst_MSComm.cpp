// The serial-port control on a pseudo-terminal: which device a COM number names, bytes both ways,
// and the error numbers the line service tells apart.
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include "MSComm.h"
#include "SerialPorts.h"
#include "ModemEmulator.h"

using namespace Qt::StringLiterals;
using MSCommLib::MSComm;

namespace {

constexpr int Deadline = 10000;
// The tests set VELLUMOR_COM7 by its literal name, so this number and those names must change
// together.
constexpr int Port = 7;

} // namespace

class tst_MSComm final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void devicePath_data();
    void devicePath();
    void portNumber_data();
    void portNumber();
    void bytesBothWays();
    void openFailures_data();
    void openFailures();
    void openPortRules();
};

// Qt Test calls this before each test function and each data row. The environment belongs to the
// whole process, so a name left set by one row would change the device of the next.
void tst_MSComm::init() {
    qunsetenv("VELLUMOR_COM7");
    qunsetenv("VELLUMOR_COM1");
}

void tst_MSComm::cleanup() {
    init();
}

void tst_MSComm::devicePath_data() {
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");

    QTest::newRow("named") << QByteArray("/dev/pts/42") << Port << u"/dev/pts/42"_s;
    // The unit is one less than the COM number: COM7 is ttyS6.
    QTest::newRow("not named") << QByteArray() << Port << u"/dev/ttyS6"_s;
    QTest::newRow("COM1") << QByteArray() << 1 << u"/dev/ttyS0"_s;
    // VELLUMOR_COM7 is set in this row, but COM3 does not look at it and keeps its built-in path.
    QTest::newRow("another port's name") << QByteArray("/dev/pts/42") << 3 << u"/dev/ttyS2"_s;
    QTest::newRow("COM100") << QByteArray() << 100 << u"/dev/ttyS99"_s;
    QTest::newRow("first USB modem") << QByteArray() << 101 << u"/dev/ttyACM0"_s;
    // The first USB modem is 101, so 150 gives unit 150 - 101 = 49.
    QTest::newRow("USB modem") << QByteArray() << 150 << u"/dev/ttyACM49"_s;
    QTest::newRow("first USB serial port") << QByteArray() << 201 << u"/dev/ttyUSB0"_s;
    QTest::newRow("last USB serial port") << QByteArray() << 300 << u"/dev/ttyUSB99"_s;
    // Numbers above 300 fall back to the first rule, the number less one, and not to a further USB
    // unit.
    QTest::newRow("past the families") << QByteArray() << 301 << u"/dev/ttyS300"_s;
}

void tst_MSComm::portNumber_data() {
    QTest::addColumn<QByteArray>("named"); // VELLUMOR_COM7
    QTest::addColumn<QByteArray>("first"); // VELLUMOR_COM1
    QTest::addColumn<QString>("path");     // "<link>": a link in a folder of the test's own to `named`
    QTest::addColumn<int>("port");

    QTest::newRow("built-in") << QByteArray() << QByteArray() << u"/dev/ttyS0"_s << 1;
    QTest::newRow("USB modem") << QByteArray() << QByteArray() << u"/dev/ttyACM0"_s << 101;
    // The reverse of the path rule: 201 + 3 = 204.
    QTest::newRow("USB serial") << QByteArray() << QByteArray() << u"/dev/ttyUSB3"_s << 204;
    QTest::newRow("named") << QByteArray("/dev/pts/42") << QByteArray() << u"/dev/pts/42"_s << Port;
    QTest::newRow("a link to the named device")
        << QByteArray("/dev/null") << QByteArray() << u"<link>"_s << Port;
    // By its unit, ttyS0 would be COM1, but COM1 now names /dev/pts/9. Returning 1 would lead to
    // that other device, so there is no number.
    QTest::newRow("its number names another device")
        << QByteArray() << QByteArray("/dev/pts/9") << u"/dev/ttyS0"_s << -1;
    // By its unit this device would be COM102. The port named after it is preferred.
    QTest::newRow("named and numbered: the name wins")
        << QByteArray("/dev/ttyACM1") << QByteArray() << u"/dev/ttyACM1"_s << Port;
    // A port's stable name (as in /dev/serial/by-id) is a link to the device, whose number it has.
    QTest::newRow("a link to a built-in port") << QByteArray() << QByteArray() << u"<link to ttyS0>"_s << 1;
    QTest::newRow("a link to a link to it") << QByteArray() << QByteArray() << u"<link to link>"_s << 1;
    QTest::newRow("no number") << QByteArray() << QByteArray() << u"/tmp/modem"_s << -1;
    // Each USB family has 100 units, 0 to 99. Counting on would give 101 + 100 = 201, which
    // already belongs to ttyUSB0.
    QTest::newRow("past the family") << QByteArray() << QByteArray() << u"/dev/ttyACM100"_s << -1;
    QTest::newRow("not a unit") << QByteArray() << QByteArray() << u"/dev/ttyACMx"_s << -1;
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString() << -1;
}

void tst_MSComm::portNumber() {
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, first);
    QFETCH(QString, path);
    QFETCH(int, port);
    QTemporaryDir dir;
    // The rows hold placeholders because the temporary folder, and so the path of the link, exists
    // only once the test runs.
    if (path == u"<link>") {
        path = dir.filePath(u"modem"_s);
        QVERIFY(QFile::link(QString::fromUtf8(named), path));
    } else if (path.startsWith(u"<link to"_s)) {
        // The link rows need a target that exists to be resolved, so a machine without this port
        // skips them and does not fail.
        if (!QFileInfo::exists(u"/dev/ttyS0"_s))
            QSKIP("no /dev/ttyS0 on this machine");
        const QString link = dir.filePath(u"usb-Maker_Modem-if00"_s);
        QVERIFY(QFile::link(u"/dev/ttyS0"_s, link));
        if (path == u"<link to link>") {
            QVERIFY(QFile::link(link, dir.filePath(u"modem"_s)));
            path = dir.filePath(u"modem"_s);
        } else {
            path = link;
        }
    }
    // An empty value in the row means that the variable stays unset, as init() left it. It has to
    // be set before the lookup below.
    if (!named.isEmpty())
        qputenv("VELLUMOR_COM7", named);
    if (!first.isEmpty())
        qputenv("VELLUMOR_COM1", first);
    QCOMPARE(MSCommLib::comPortNumber(path), port);
    // The number names the device back.
    if (port > 0 && path.startsWith(u"/dev/"))
        QCOMPARE(MSComm::devicePath(port), path);
}

void tst_MSComm::devicePath() {
    QFETCH(QByteArray, named);
    QFETCH(int, port);
    QFETCH(QString, path);
    if (!named.isEmpty())
        qputenv("VELLUMOR_COM7", named);
    QCOMPARE(MSComm::devicePath(port), path);
}

void tst_MSComm::bytesBothWays() {
    e2e::ModemEmulator modem;
    QVERIFY(modem.start());
    // Must be set before the port is opened, as it leads COM7 to the emulator's pseudo-terminal.
    qputenv("VELLUMOR_COM7", QFile::encodeName(modem.portPath()));
    MSComm comm;
    QCOMPARE(comm.setCommPort(Port), MSComm::NoError);
    QCOMPARE(comm.setPortOpen(true), MSComm::NoError);
    QVERIFY(comm.PortOpen());
    // A threshold of 1 raises the receive event as soon as one byte waits, and InputLen 1 makes
    // each Input() return a single byte. One event can stand for several bytes, hence the loop in
    // the handler.
    comm.setRThreshold(1);
    comm.setInputLen(1);

    // The modem's answer is read a byte at a time on the receive event.
    QByteArray received;
    connect(&comm, &MSComm::OnComm, this, [&] {
        QCOMPARE(comm.CommEvent(), MSComm::comEvReceive);
        while (comm.InBufferCount() > 0) {
            const QByteArray byte = comm.Input();
            QCOMPARE(byte.size(), 1);
            received += byte;
        }
    });
    QCOMPARE(comm.Output("ATZ\r"), MSComm::NoError);
    QCOMPARE(modem.waitForCommand(Deadline), u"ATZ"_s);
    // The waiting macro runs the event loop, without which the handler above would not be called.
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("\r\nOK\r\n"), Deadline);

    // InputLen 0 takes everything that waits.
    comm.setRThreshold(0);
    // With the threshold at 0 no receive event is raised, so the handler, which is still
    // connected, does not empty the buffer first.
    comm.setInputLen(0);
    // Eight bytes: 0x10, "s", the four of "RING", CR and LF. The hex escape ends at the "s", which
    // is not a hex digit.
    modem.send("\x10sRING\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(comm.InBufferCount(), 8, Deadline);
    QCOMPARE(comm.Input(), QByteArray("\x10sRING\r\n"));

    QCOMPARE(comm.setPortOpen(false), MSComm::NoError);
    QVERIFY(!comm.PortOpen());
    // Closing also drops what was received, and output is refused from here on.
    QCOMPARE(comm.InBufferCount(), 0);
    QCOMPARE(comm.Output("AT\r"), MSComm::DeviceNotOpen);
}

void tst_MSComm::openFailures_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("error");

    QTest::newRow("another program holds the port") << u"busy"_s << int(MSComm::PortAlreadyOpen);
    QTest::newRow("no such device") << u"missing"_s << int(MSComm::DeviceNotOpen);
    QTest::newRow("not a serial device") << u"not a terminal"_s << int(MSComm::DeviceError);
}

void tst_MSComm::openFailures() {
    QFETCH(QString, why);
    QFETCH(int, error);

    QTemporaryDir dir;
    e2e::ModemEmulator modem;
    QSerialPort holder;
    if (why == u"busy") {
        QVERIFY(modem.start());
        qputenv("VELLUMOR_COM7", QFile::encodeName(modem.portPath()));
        // The holder opens the device directly, without the control, as another program would. It
        // lives to the end of the test, so the port is still taken when the control tries it.
        holder.setPortName(modem.portPath());
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    } else if (why == u"missing") {
        // The folder exists but this file is never created, so the open fails for want of a
        // device.
        qputenv("VELLUMOR_COM7", QFile::encodeName(dir.filePath(u"ttyNone"_s)));
    } else {
        QFile plain(dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // The QFile closes at the end of this block, but the file stays until the folder is
        // removed, so the open below finds a file that is no terminal.
        qputenv("VELLUMOR_COM7", QFile::encodeName(plain.fileName()));
    }

    MSComm comm;
    QCOMPARE(comm.setCommPort(Port), MSComm::NoError);
    // Choosing the port succeeded in every row: the device is first tried here, and the control
    // must then stay closed and have a text for the error.
    QCOMPARE(comm.setPortOpen(true), error);
    QVERIFY(!comm.PortOpen());
    QVERIFY(!comm.ErrorText().isEmpty());
}

void tst_MSComm::openPortRules() {
    e2e::ModemEmulator modem;
    QVERIFY(modem.start());
    qputenv("VELLUMOR_COM7", QFile::encodeName(modem.portPath()));
    MSComm comm;
    // Numbers start at 1. The refusal leaves the control usable, as the next call shows.
    QCOMPARE(comm.setCommPort(0), MSComm::InvalidPortNumber);
    QCOMPARE(comm.setCommPort(Port), MSComm::NoError);
    QCOMPARE(comm.setPortOpen(true), MSComm::NoError);
    // An open port is opened once; it keeps its number, and taking the same one again is no change.
    QCOMPARE(comm.setPortOpen(true), MSComm::PortAlreadyOpen);
    QCOMPARE(comm.setCommPort(Port + 1), MSComm::PortAlreadyOpen);
    QCOMPARE(comm.CommPort(), Port);
    QCOMPARE(comm.setCommPort(Port), MSComm::NoError);
    QVERIFY(comm.PortOpen());
    // Closed, it opens again; closing twice is no error.
    QCOMPARE(comm.setPortOpen(false), MSComm::NoError);
    QCOMPARE(comm.setPortOpen(false), MSComm::NoError);
    QCOMPARE(comm.setPortOpen(true), MSComm::NoError);
}

QTEST_GUILESS_MAIN(tst_MSComm)
#include "tst_MSComm.moc"
