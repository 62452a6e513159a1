// The modem module, libmodems.so: the voice modems and the serial ports over Qt SerialPort, loaded by
// the programs when they first look for a modem or open a port, so that a start maps neither Qt
// SerialPort nor udev.
//
// The modem code takes what it needs of the program (its journal, the line audio ports, the program
// folder) from the host it is handed with its backend, and links nothing of the program: the serial
// ports need nothing of it at all.
#include <QSerialPort>

#include "ModemBackend.h"
#include "SerialPorts.h"

namespace {

QIODevice* makePort(QObject* parent) {
    auto* port = new QSerialPort(parent);
    port->setBaudRate(QSerialPort::Baud9600);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // A device that goes away (a modem unplugged) would otherwise keep reporting the same failure.
    QObject::connect(port, &QSerialPort::errorOccurred, port, [port](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError && port->isOpen())
            port->close();
    });
    return port;
}

MSCommLib::SerialOpenResult openPort(QIODevice& port, const QString& path) {
    return MSCommLib::openSerialPort(static_cast<QSerialPort&>(port), path);
}

void flushPort(QIODevice& port) {
    static_cast<QSerialPort&>(port).flush();
}

} // namespace

extern "C" Q_DECL_EXPORT EzTapi::ModemLines* vellumorModemLines(const EzTapi::ModemHost& program) {
    return new EzTapi::modem::ModemBackend(program);
}

extern "C" Q_DECL_EXPORT const MSCommLib::SerialPortFunctions* vellumorSerialPorts() {
    static const MSCommLib::SerialPortFunctions functions{&makePort, &openPort, &flushPort};
    return &functions;
}
