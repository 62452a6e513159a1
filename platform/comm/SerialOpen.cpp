#include "SerialPorts.h"

#include <unistd.h>

#include <QFile>
#include <QSerialPort>

namespace MSCommLib {

SerialOpenResult openSerialPort(QSerialPort& port, const QString& path) {
    port.setPortName(path);
    if (port.open(QIODevice::ReadWrite))
        return {};
    const QString reason = path + QStringLiteral(": ") + port.errorString();
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return {SerialOpenError::NotFound, reason};
    case QSerialPort::PermissionError:
        // The same error covers a port we may not use and one that another program holds (its lock).
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
            return {SerialOpenError::InUse, path + QStringLiteral(" is in use")};
        return {SerialOpenError::Denied, reason};
    default:
        return {SerialOpenError::Other, reason};
    }
}

} // namespace MSCommLib
