// The modem module, libmodems.so: the voice modems and the serial ports over Qt SerialPort, loaded by
// the programs when they first look for a modem or open a port, so that a start maps neither Qt
// SerialPort nor udev.
//
// The modem code calls a few of the program's functions (its journal, the line audio ports, the program
// folder). The module defines them here as calls back into the program that loaded it, so that it
// keeps no second journal or port list of its own; it links nothing else of the program.
#include <QSerialPort>

#include "AppPaths.h"
#include "Journal.h"
#include "LineAudio.h"
#include "ModemBackend.h"
#include "SerialPorts.h"

namespace {

const EzTapi::ModemHost* host = nullptr;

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

void common::writeSystemJournal(const QString& sSource, const QString& sText, qint32 lNumber) {
    host->journal(sSource, sText, lNumber);
}

QString common::appPath() {
    return host->programFolder();
}

std::shared_ptr<LineAudioPort> LineAudioPort::forWaveId(int waveId) {
    return host->audioPort(waveId);
}

void LineAudioPort::publish(int waveId, std::shared_ptr<LineAudioPort> port) {
    host->publishAudio(waveId, std::move(port));
}

void LineAudioPort::withdraw(int waveId) {
    host->withdrawAudio(waveId);
}

extern "C" Q_DECL_EXPORT EzTapi::ModemLines* vellumorModemLines(const EzTapi::ModemHost& program) {
    host = &program;
    return new EzTapi::modem::ModemBackend();
}

extern "C" Q_DECL_EXPORT const MSCommLib::SerialPortFunctions* vellumorSerialPorts() {
    static const MSCommLib::SerialPortFunctions functions{&makePort, &openPort, &flushPort};
    return &functions;
}
