#include "SerialPorts.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSerialPort>

namespace MSCommLib {

namespace {

// ModemManager, which most desktops run, opens every modem it finds and keeps it.
bool modemManagerRuns() {
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        if (!pid.front().isDigit())
            continue;
        QFile name(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "ModemManager")
            return true;
    }
    return false;
}

QString inUse(const QString& path) {
    QString text = path + QStringLiteral(" is in use");
    if (modemManagerRuns())
        text += QStringLiteral(" (ModemManager runs, and holds the modems it finds: keep it off this port, "
                               "as the README says)");
    return text;
}

} // namespace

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
            return {SerialOpenError::InUse, inUse(path)};
        return {SerialOpenError::Denied, reason};
    default:
        return {SerialOpenError::Other, reason};
    }
}

} // namespace MSCommLib
