/*
 * Translates between COM numbers and device files in both directions, from one family table and
 * the VELLUMOR_COM variables. A variable wins over the table both ways. The reverse lookup checks
 * a table hit by running the forward one, so a number from the table leads back to that device
 * file.
 */
#include "SerialPorts.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace MSCommLib {

namespace {

struct Family {
    int first;       // COM number of unit 0
    const char* dev; // device file stem
};
// The 100 numbers of each family, in COM-number order.
constexpr Family Families[] = {{1, "/dev/ttyS"}, {101, "/dev/ttyACM"}, {201, "/dev/ttyUSB"}};
constexpr int FamilySize = 100;

// Follows links to the real file. canonicalFilePath() is empty for a path that does not exist, so
// an unplugged device is compared by its path as written.
QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

QString comDevicePath(int port) {
    const QString named =
        qEnvironmentVariable(QStringLiteral("VELLUMOR_COM%1").arg(port).toLatin1().constData());
    if (!named.isEmpty())
        return named;
    for (const Family& family : Families) {
        if (port >= family.first && port < family.first + FamilySize)
            return QLatin1String(family.dev) + QString::number(port - family.first);
    }
    // A number above 300 fits no family and counts on as a ttyS port: 301 gives /dev/ttyS300.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

int comPortNumber(const QString& path) {
    if (path.isEmpty())
        return -1;
    const QString target = resolved(path);
    static const QRegularExpression comName(QStringLiteral("^VELLUMOR_COM([1-9][0-9]*)$"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int named = -1;
    for (const QString& key : environment.keys()) {
        const QRegularExpressionMatch match = comName.match(key);
        if (!match.hasMatch())
            continue;
        const QString value = environment.value(key);
        const int number = match.captured(1).toInt();
        // The lowest number wins when several variables name the device, so the order of the keys
        // does not matter.
        if (!value.isEmpty() && (value == path || resolved(value) == target) && (named < 0 || number < named))
            named = number;
    }
    if (named > 0)
        return named;
    for (const QString& candidate : {path, target}) {
        for (const Family& family : Families) {
            const QString stem = QLatin1String(family.dev);
            if (!candidate.startsWith(stem))
                continue;
            bool ok = false;
            // /dev/ttyUSB2 gives unit 2 and so COM 203; letters or nothing after the stem leave ok
            // false.
            const int unit = QStringView(candidate).mid(stem.size()).toInt(&ok);
            // A number another variable took for some other device does not name this one.
            if (ok && unit >= 0 && unit < FamilySize &&
                comDevicePath(family.first + unit) == QLatin1String(family.dev) + QString::number(unit))
                return family.first + unit;
        }
    }
    return -1;
}

} // namespace MSCommLib
