#include "MSComm.h"

#include "SerialPorts.h"

namespace MSCommLib {

MSComm::MSComm(QObject* parent) : QObject(parent) {
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    connect(&m_port, &QSerialPort::readyRead, this, &MSComm::received);
    // A device that goes away (a modem unplugged) would otherwise keep reporting the same failure.
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError && m_port.isOpen())
            m_port.close();
    });
}

MSComm::~MSComm() {
    disconnect(&m_port, nullptr, this, nullptr);
}

QString MSComm::devicePath(int port) {
    return comDevicePath(port);
}

int MSComm::fail(Error error, const QString& text) {
    m_errorText = text;
    return error;
}

int MSComm::setCommPort(int port) {
    if (port < 1)
        return fail(InvalidPortNumber, QStringLiteral("Invalid port number"));
    if (m_port.isOpen() && port != m_commPort)
        return fail(PortAlreadyOpen, QStringLiteral("Port already open"));
    m_commPort = port;
    return NoError;
}

int MSComm::setPortOpen(bool open) {
    if (!open) {
        m_port.close();
        return NoError;
    }
    if (m_port.isOpen())
        return fail(PortAlreadyOpen, QStringLiteral("Port already open"));
    const QString path = devicePath(m_commPort);
    const SerialOpenResult opened = openSerialPort(m_port, path);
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
    if (!m_port.isOpen())
        return fail(DeviceNotOpen, QStringLiteral("The device is not open"));
    if (m_port.write(bytes) != bytes.size())
        return fail(DeviceError, m_port.errorString());
    // What fits goes out now; the rest when the event loop runs.
    m_port.flush();
    return NoError;
}

QByteArray MSComm::Input() {
    if (!m_port.isOpen())
        return {};
    return m_inputLen > 0 ? m_port.read(m_inputLen) : m_port.readAll();
}

int MSComm::InBufferCount() const {
    return m_port.isOpen() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

void MSComm::received() {
    m_commEvent = comEvReceive;
    if (m_rThreshold > 0 && m_port.bytesAvailable() >= m_rThreshold)
        emit OnComm();
}

} // namespace MSCommLib
