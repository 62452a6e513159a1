// The serial-port control on a pseudo-terminal: which device a COM number names, bytes both ways,
// and the error numbers the line service tells apart.
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include "MSComm.h"
#include "ModemEmulator.h"

using namespace Qt::StringLiterals;
using MSCommLib::MSComm;

namespace {

constexpr int Deadline = 10000;
constexpr int Port = 7;

} // namespace

class tst_MSComm final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void devicePath_data();
    void devicePath();
    void bytesBothWays();
    void openFailures_data();
    void openFailures();
    void openPortRules();
};

void tst_MSComm::init() {
    qunsetenv("VELLUMOR_COM7");
}

void tst_MSComm::cleanup() {
    qunsetenv("VELLUMOR_COM7");
}

void tst_MSComm::devicePath_data() {
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");

    QTest::newRow("named") << QByteArray("/dev/pts/42") << Port << u"/dev/pts/42"_s;
    QTest::newRow("not named") << QByteArray() << Port << u"/dev/ttyS6"_s;
    QTest::newRow("COM1") << QByteArray() << 1 << u"/dev/ttyS0"_s;
    QTest::newRow("another port's name") << QByteArray("/dev/pts/42") << 3 << u"/dev/ttyS2"_s;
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
    qputenv("VELLUMOR_COM7", QFile::encodeName(modem.portPath()));
    MSComm comm;
    QCOMPARE(comm.setCommPort(Port), MSComm::NoError);
    QCOMPARE(comm.setPortOpen(true), MSComm::NoError);
    QVERIFY(comm.PortOpen());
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
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("\r\nOK\r\n"), Deadline);

    // InputLen 0 takes everything that waits.
    comm.setRThreshold(0);
    comm.setInputLen(0);
    modem.send("\x10sRING\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(comm.InBufferCount(), 8, Deadline);
    QCOMPARE(comm.Input(), QByteArray("\x10sRING\r\n"));

    QCOMPARE(comm.setPortOpen(false), MSComm::NoError);
    QVERIFY(!comm.PortOpen());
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
        holder.setPortName(modem.portPath());
        QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    } else if (why == u"missing") {
        qputenv("VELLUMOR_COM7", QFile::encodeName(dir.filePath(u"ttyNone"_s)));
    } else {
        QFile plain(dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        qputenv("VELLUMOR_COM7", QFile::encodeName(plain.fileName()));
    }

    MSComm comm;
    QCOMPARE(comm.setCommPort(Port), MSComm::NoError);
    QCOMPARE(comm.setPortOpen(true), error);
    QVERIFY(!comm.PortOpen());
    QVERIFY(!comm.ErrorText().isEmpty());
}

void tst_MSComm::openPortRules() {
    e2e::ModemEmulator modem;
    QVERIFY(modem.start());
    qputenv("VELLUMOR_COM7", QFile::encodeName(modem.portPath()));
    MSComm comm;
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
