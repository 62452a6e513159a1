/*
 * Works out which serial ports to search for voice modems, and keeps one INI record per port of
 * what was last found there. Ports named in the environment replace the search entirely; otherwise
 * the system's list is filtered by name and console use, then joined by recorded ports it lacks.
 * The records object holds just a folder name, so its methods share state through the files on
 * disk, and the port path stored in a record is its identity.
 */
#include "ModemPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSettings>

#include "SerialPorts.h"

namespace EzTapi::modem {

namespace {

// The terminals the kernel writes its console to: a modem is never looked for there.
QStringList consoles() {
    QFile file(QStringLiteral("/sys/class/tty/console/active"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file holds one line such as "tty0 ttyS0" with a newline, which gives {"tty0", "ttyS0"}:
    // bare names, so callers compare port names and not device paths. When it can't be opened the
    // list is empty and no port is ruled out.
    return QString::fromLatin1(file.readAll()).simplified().split(u' ', Qt::SkipEmptyParts);
}

// These words are the stored form: remembered() compares against the same spellings, so changing
// one here alone would make it read back as None.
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

QString ModemRecords::folder() const {
    return m_folder + QStringLiteral("/.modems");
}

QString ModemRecords::recordPath(const QString& port) const {
    // "/dev/ttyACM0" becomes "_dev_ttyACM0.ini". The replacement can't be undone, as a port name
    // may hold '_' itself, so the real path is also kept inside the record.
    QString name = port;
    name.replace(u'/', u'_');
    return folder() + u'/' + name + QStringLiteral(".ini");
}

QStringList ModemRecords::paths() const {
    QStringList found;
    for (const QString& record : QDir(folder()).entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        const QString path = QSettings(folder() + u'/' + record, QSettings::IniFormat)
                                 .value(QStringLiteral("path"))
                                 .toString();
        if (!path.isEmpty())
            found << path;
    }
    return found;
}

std::optional<std::vector<ModemPort>> namedModemPorts() {
    // Unset gives nullopt, and the system's ports are then listed; set but empty gives an empty
    // vector, which modemPorts() takes as the final answer.
    if (!qEnvironmentVariableIsSet("VELLUMOR_MODEMS"))
        return std::nullopt;
    std::vector<ModemPort> ports;
    for (const QString& path : qEnvironmentVariable("VELLUMOR_MODEMS").split(u';', Qt::SkipEmptyParts))
        ports.push_back({path.trimmed(), false});
    return ports;
}

QString stablePortPath(const QString& port, const QString& byIdFolder) {
    // Empty when the device doesn't exist, as with an unplugged modem: no link could match it, so
    // the given name is kept.
    const QString device = QFileInfo(port).canonicalFilePath();
    if (device.isEmpty())
        return port;
    // QDir::System is needed because the links lead to device files, which QDir::Files alone
    // leaves out. Sorting by name makes the choice repeatable when several links lead to one
    // device.
    const QFileInfoList links =
        QDir(byIdFolder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.absoluteFilePath();
    }
    return port;
}

std::vector<ModemPort> modemPorts(const ModemRecords& records) {
    if (std::optional<std::vector<ModemPort>> named = namedModemPorts())
        return *named;
    std::vector<ListedPort> listed;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        listed.push_back({info.portName(), info.systemLocation()});
    return modemPortsAmong(listed, consoles(), records);
}

std::vector<ModemPort> modemPortsAmong(const std::vector<ListedPort>& system, const QStringList& console,
                                       const ModemRecords& records, const QString& byIdFolder) {
    std::vector<ModemPort> ports;
    QStringList listed;
    for (const ListedPort& port : system) {
        if (console.contains(port.name))
            continue;
        // Noted before the name is looked at, so a port of another kind is not brought in later by
        // an old record either.
        listed << port.path;
        if (port.name.startsWith(u"ttyACM") || port.name.startsWith(u"ttyUSB")) {
            // Its ttyACM number may change at the next boot; the device name and the owner's choice
            // keep to the name udev gives it.
            const QString stable = stablePortPath(port.path, byIdFolder);
            ports.push_back({stable, false});
            listed << stable;
        } else if (port.name.startsWith(u"ttyS")) {
            ports.push_back({port.path, true});
        }
    }
    // A modem found before and unplugged now is still looked for, so that it comes back as itself.
    for (const QString& path : records.paths()) {
        // Both names of a USB port are in `listed`, so a record under either adds no second entry.
        // Console ports were skipped before being noted there, hence the second check, by file
        // name.
        if (!listed.contains(path) && !console.contains(QFileInfo(path).fileName()))
            ports.push_back({path, QFileInfo(path).fileName().startsWith(u"ttyS")});
    }
    return ports;
}

void ModemRecords::remember(const ModemInfo& info) const {
    if (!QDir().mkpath(folder()))
        return;
    QSettings record(recordPath(info.path), QSettings::IniFormat);
    // Without this, the format keys of an earlier modem would outlive a new one that has no
    // format.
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
    record.setValue(QStringLiteral("duplexRefused"), info.duplexRefused);
    record.setValue(QStringLiteral("detectsDigits"), info.detectsDigits);
    record.setValue(QStringLiteral("generatesDigits"), info.generatesDigits);
    record.setValue(QStringLiteral("callerId"), info.callerIdCommand);
    record.setValue(QStringLiteral("flow"), flowName(info.flow));
}

std::optional<ModemInfo> ModemRecords::remembered(const QString& path) const {
    if (!QFile::exists(recordPath(path)))
        return std::nullopt;
    QSettings record(recordPath(path), QSettings::IniFormat);
    // Two paths can share a file name: "/dev/a_b" and "/dev/a/b" both give "_dev_a_b.ini". The
    // stored path tells whose record it is.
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
        // Puts the stored format back into the form parseVoiceMethods() reads: code 1, name X,
        // bits 8 and rates 8000 give 1,"X",8,0,8000. The choice is then made afresh for this path,
        // from this single method.
        const QString line = QStringLiteral("%1,\"%2\",%3,0,%4")
                                 .arg(record.value(QStringLiteral("format/code")).toInt())
                                 .arg(record.value(QStringLiteral("format/name")).toString())
                                 .arg(record.value(QStringLiteral("format/bits")).toInt())
                                 .arg(record.value(QStringLiteral("format/rates")).toString());
        info.methods = parseVoiceMethods({line});
        info.format = chooseVoiceMethod(info.methods, carriesLinear16(path));
    }
    info.fullDuplex = record.value(QStringLiteral("fullDuplex")).toBool();
    info.duplexRefused = record.value(QStringLiteral("duplexRefused")).toBool();
    // A record without this key counts as detecting digits, while the other flags default to
    // false.
    info.detectsDigits = record.value(QStringLiteral("detectsDigits"), true).toBool();
    info.generatesDigits = record.value(QStringLiteral("generatesDigits")).toBool();
    info.callerIdCommand = record.value(QStringLiteral("callerId")).toString();
    const QString flow = record.value(QStringLiteral("flow")).toString();
    info.flow = flow == u"hardware"   ? FlowControl::Hardware
                : flow == u"software" ? FlowControl::Software
                                      : FlowControl::None;
    return info;
}

// Afterwards paths() no longer returns this port, so modemPortsAmong() stops adding it while it is
// unplugged. With no record there, nothing happens.
void ModemRecords::forget(const QString& path) const {
    QFile::remove(recordPath(path));
}

} // namespace EzTapi::modem
