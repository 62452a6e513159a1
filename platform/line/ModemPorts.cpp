#include "ModemPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include "AppPaths.h"
#include "SerialPorts.h"

namespace EzTapi::modem {

namespace {

QString recordsFolder() {
    return common::appPath() + QStringLiteral("/.modems");
}

QString recordPath(const QString& port) {
    QString name = port;
    name.replace(u'/', u'_');
    return recordsFolder() + u'/' + name + QStringLiteral(".ini");
}

// The terminals the kernel writes its console to: a modem is never looked for there.
QStringList consoles() {
    QFile file(QStringLiteral("/sys/class/tty/console/active"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).simplified().split(u' ', Qt::SkipEmptyParts);
}

QString flowName(FlowControl flow) {
    switch (flow) {
    case FlowControl::Hardware:
        return QStringLiteral("hardware");
    case FlowControl::Software:
        return QStringLiteral("software");
    case FlowControl::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

std::optional<std::vector<ModemPort>> namedModemPorts() {
    if (!qEnvironmentVariableIsSet("VELLUMOR_MODEMS"))
        return std::nullopt;
    std::vector<ModemPort> ports;
    for (const QString& path : qEnvironmentVariable("VELLUMOR_MODEMS").split(u';', Qt::SkipEmptyParts))
        ports.push_back({path.trimmed(), false});
    return ports;
}

std::vector<ModemPort> modemPorts() {
    if (std::optional<std::vector<ModemPort>> named = namedModemPorts())
        return *named;
    std::vector<ModemPort> ports;
    const QStringList console = consoles();
    QStringList listed;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        if (console.contains(name))
            continue;
        if (name.startsWith(u"ttyACM") || name.startsWith(u"ttyUSB"))
            ports.push_back({info.systemLocation(), false});
        else if (name.startsWith(u"ttyS"))
            ports.push_back({info.systemLocation(), true});
        listed << info.systemLocation();
    }
    // A modem found before and unplugged now is still looked for, so that it comes back as itself.
    const QStringList records = QDir(recordsFolder()).entryList({QStringLiteral("*.ini")}, QDir::Files);
    for (const QString& record : records) {
        const QString path = QSettings(recordsFolder() + u'/' + record, QSettings::IniFormat)
                                 .value(QStringLiteral("path"))
                                 .toString();
        if (!path.isEmpty() && !listed.contains(path) && !console.contains(QFileInfo(path).fileName()))
            ports.push_back({path, QFileInfo(path).fileName().startsWith(u"ttyS")});
    }
    return ports;
}

void rememberModem(const ModemInfo& info) {
    if (!QDir().mkpath(recordsFolder()))
        return;
    QSettings record(recordPath(info.path), QSettings::IniFormat);
    record.clear();
    record.setValue(QStringLiteral("path"), info.path);
    record.setValue(QStringLiteral("model"), info.model);
    record.setValue(QStringLiteral("name"), info.name);
    if (info.format) {
        record.setValue(QStringLiteral("format/code"), info.format->code);
        record.setValue(QStringLiteral("format/name"), info.format->name);
        record.setValue(QStringLiteral("format/bits"), info.format->bits);
        record.setValue(QStringLiteral("format/rates"), info.format->rates);
    }
    record.setValue(QStringLiteral("fullDuplex"), info.fullDuplex);
    record.setValue(QStringLiteral("detectsDigits"), info.detectsDigits);
    record.setValue(QStringLiteral("generatesDigits"), info.generatesDigits);
    record.setValue(QStringLiteral("callerId"), info.callerIdCommand);
    record.setValue(QStringLiteral("flow"), flowName(info.flow));
}

std::optional<ModemInfo> rememberedModem(const QString& path) {
    if (!QFile::exists(recordPath(path)))
        return std::nullopt;
    QSettings record(recordPath(path), QSettings::IniFormat);
    if (record.value(QStringLiteral("path")).toString() != path)
        return std::nullopt;
    ModemInfo info;
    info.path = path;
    info.model = record.value(QStringLiteral("model")).toString();
    info.name = record.value(QStringLiteral("name")).toString();
    if (info.name.isEmpty())
        return std::nullopt;
    info.comPort = MSCommLib::comPortNumber(path);
    if (record.contains(QStringLiteral("format/code"))) {
        const QString line = QStringLiteral("%1,\"%2\",%3,0,%4")
                                 .arg(record.value(QStringLiteral("format/code")).toInt())
                                 .arg(record.value(QStringLiteral("format/name")).toString())
                                 .arg(record.value(QStringLiteral("format/bits")).toInt())
                                 .arg(record.value(QStringLiteral("format/rates")).toString());
        info.methods = parseVoiceMethods({line});
        info.format = chooseVoiceMethod(info.methods);
    }
    info.fullDuplex = record.value(QStringLiteral("fullDuplex")).toBool();
    info.detectsDigits = record.value(QStringLiteral("detectsDigits"), true).toBool();
    info.generatesDigits = record.value(QStringLiteral("generatesDigits")).toBool();
    info.callerIdCommand = record.value(QStringLiteral("callerId")).toString();
    const QString flow = record.value(QStringLiteral("flow")).toString();
    info.flow = flow == u"hardware"   ? FlowControl::Hardware
                : flow == u"software" ? FlowControl::Software
                                      : FlowControl::None;
    return info;
}

void forgetModem(const QString& path) {
    QFile::remove(recordPath(path));
}

} // namespace EzTapi::modem
