/*
 * Runs one serial port through a table of functions from the modems module, with the port itself
 * handled as a QIODevice. The first opening makes the device, and closing keeps it for the next
 * one. Failures pass through fail(), which stores the text and returns the number; a later success
 * leaves that text in place.
 */
#include "MSComm.h"

#include <QIODevice>

#include "ProgramModule.h"
#include "SerialPorts.h"

using namespace Qt::StringLiterals;

namespace MSCommLib {

namespace {

const SerialPortFunctions* serialPorts() {
    // The static runs the lookup once per process, and a null result is kept too, so a failed load
    // is not tried again.
    static const SerialPortFunctions* const loaded = [] {
        const auto entry = reinterpret_cast<const SerialPortFunctions* (*)()>(
            common::moduleEntry(u"modems"_s, "vellumorSerialPorts"));
        return entry ? entry() : nullptr;
    }();
    return loaded;
}

} // namespace

MSComm::MSComm(QObject* parent) : QObject(parent) {}

// Cuts the signal first, so that a port still reporting bytes during teardown cannot call
// received().
MSComm::~MSComm() {
    if (m_port)
        disconnect(m_port, nullptr, this, nullptr);
}

QString MSComm::devicePath(int port) {
    return comDevicePath(port);
}

bool MSComm::PortOpen() const {
    return m_port && m_port->isOpen();
}

int MSComm::fail(Error error, const QString& text) {
    m_errorText = text;
    return error;
}

int MSComm::setCommPort(int port) {
    if (port < 1)
        return fail(InvalidPortNumber, QStringLiteral("Invalid port number"));
    // Choosing the number already in use is allowed while the port is open.
    if (PortOpen() && port != m_commPort)
        return fail(PortAlreadyOpen, QStringLiteral("Port already open"));
    m_commPort = port;
    return NoError;
}

int MSComm::setPortOpen(bool open) {
    if (!open) {
        if (m_port)
            m_port->close();
        return NoError;
    }
    if (PortOpen())
        return fail(PortAlreadyOpen, QStringLiteral("Port already open"));
    // Connected only when the device is made: a second connection would run received() twice per
    // signal. m_serial is set before m_port, so an open port implies a valid table.
    if (!m_port) {
        m_serial = serialPorts();
        if (!m_serial)
            return fail(DeviceError,
                        QStringLiteral("The serial ports cannot be used: libmodems.so could not be loaded"));
        m_port = m_serial->make(this);
        connect(m_port, &QIODevice::readyRead, this, &MSComm::received);
    }
    const QString path = devicePath(m_commPort);
    const SerialOpenResult opened = m_serial->open(*m_port, path);
    switch (opened.error) {
    case SerialOpenError::None:
        m_commEvent = 0;
        return NoError;
    case SerialOpenError::NotFound:
        return fail(DeviceNotOpen, QStringLiteral("The device is not open: ") + opened.text);
    case SerialOpenError::InUse:
        return fail(PortAlreadyOpen, QStringLiteral("Port already open: ") + opened.text);
    default:
        return fail(DeviceError, opened.text);
    }
}

int MSComm::Output(const QByteArray& bytes) {
    if (!PortOpen())
        return fail(DeviceNotOpen, QStringLiteral("The device is not open"));
    if (m_port->write(bytes) != bytes.size())
        return fail(DeviceError, m_port->errorString());
    // What fits goes out now; the rest when the event loop runs.
    m_serial->flush(*m_port);
    return NoError;
}

QByteArray MSComm::Input() {
    if (!PortOpen())
        return {};
    // With 10 bytes waiting and InputLen 4, successive calls return 4, 4 and 2 bytes.
    return m_inputLen > 0 ? m_port->read(m_inputLen) : m_port->readAll();
}

int MSComm::InBufferCount() const {
    return PortOpen() ? static_cast<int>(m_port->bytesAvailable()) : 0;
}

// The event is set before OnComm so that a handler can read it, and it is set below the threshold
// too. With RThreshold 5, 3 bytes raise nothing; 2 more, with none read between, raise OnComm.
void MSComm::received() {
    m_commEvent = comEvReceive;
    if (m_rThreshold > 0 && m_port->bytesAvailable() >= m_rThreshold)
        emit OnComm();
}

} // namespace MSCommLib
