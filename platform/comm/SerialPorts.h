#pragma once

#include <QString>

class QIODevice;
class QObject;
class QSerialPort;

namespace MSCommLib {

// One mapping between COM port numbers and device files, for the serial-port control and the voice
// modems: COM n is the device named in $VELLUMOR_COM<n>; else /dev/ttyS<n-1> for n up to 100,
// /dev/ttyACM<n-101> for 101 to 200 and /dev/ttyUSB<n-201> for 201 to 300 (the USB modems).
QString comDevicePath(int port);
// The COM number of a device file (a link to it counts as the device): -1 when no number names it.
int comPortNumber(const QString& path);

enum class SerialOpenError { None, NotFound, InUse, Denied, Other };
struct SerialOpenResult {
    SerialOpenError error = SerialOpenError::None;
    QString text; // why it failed, with the path
    bool ok() const { return error == SerialOpenError::None; }
};
// Opens the port for reading and writing, telling a port that another program holds from one we may
// not use at all.
SerialOpenResult openSerialPort(QSerialPort& port, const QString& path);

// The serial port as the modem module (libmodems.so) hands it to the serial-port control, which
// does not link Qt SerialPort itself: a port at 9600 baud, 8 data bits, no parity, one stop bit and
// no flow control that closes itself when its device goes away; its opening as openSerialPort; and
// its flush, which writes what waits without blocking.
struct SerialPortFunctions {
    QIODevice* (*make)(QObject* parent);
    SerialOpenResult (*open)(QIODevice& port, const QString& path);
    void (*flush)(QIODevice& port);
};

} // namespace MSCommLib
