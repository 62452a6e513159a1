/*
 * Keeps a service's descriptor and its last reported state as small text files in the .service
 * folder, reads them back, and tests whether a recorded process still runs. A descriptor is
 * written once as key=value lines and never overwritten here; the state file holds one line, state
 * then pid, and is replaced on each report. The functions share nothing in memory, so callers
 * build a path first and pass it to a reader or writer. A state record can outlive its writer, so
 * its pid needs processAlive before the state is believed.
 */
#include "ServiceFiles.h"

#include <cerrno>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform::service {

namespace {

// One line per field; a value never spans lines.
QString oneLine(QString value) {
    for (QChar& c : value) {
        // A line break kept in a description, as in "a\nName=b", would be read back as a second
        // Name line and override the real one.
        if (c.unicode() < 0x20)
            c = u' ';
    }
    return value;
}

QByteArray descriptorText(const ServiceConfig& config) {
    QString text;
    text += u"Name="_s + oneLine(config.name) + u'\n';
    text += u"DisplayName="_s + oneLine(config.displayName) + u'\n';
    text += u"Description="_s + oneLine(config.description) + u'\n';
    text += u"BinaryPath="_s + oneLine(config.binaryPath) + u'\n';
    text += u"Account="_s + oneLine(config.account) + u'\n';
    text += u"ServiceType="_s + QString::number(config.serviceType) + u'\n';
    text += u"StartType="_s + QString::number(config.startType) + u'\n';
    text += u"ErrorControl="_s + QString::number(config.errorControl) + u'\n';
    return text.toUtf8();
}

} // namespace

QString serviceFolder(const QString& programFolder) {
    return programFolder + u"/.service"_s;
}

QString descriptorPath(const QString& programFolder, const QString& serviceName) {
    return serviceFolder(programFolder) + u'/' + serviceName + u".conf"_s;
}

QString statePath(const QString& programFolder, const QString& serviceName) {
    return serviceFolder(programFolder) + u'/' + serviceName + u".state"_s;
}

int writeNewDescriptor(const QString& path, const ServiceConfig& config) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return ErrorAccessDenied;
    // Only an early answer: a descriptor created after this check still makes link() fail with
    // EEXIST.
    if (info.exists())
        return ErrorServiceExists;
    // Written whole under a temporary name, then linked into place: link() never replaces an existing
    // descriptor, so two installs racing still leave exactly one, complete.
    const QString temporary = path + u".new."_s + QString::number(::getpid());
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ErrorAccessDenied;
    const QByteArray text = descriptorText(config);
    // QFile buffers, so write() can take all the bytes before the disk refuses them; flush() shows
    // that before the file gets its final name.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(temporary);
        return ErrorAccessDenied;
    }
    const int linked = ::link(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
    // Saved at once, because removing the temporary name may change errno.
    const int linkError = errno;
    QFile::remove(temporary);
    if (linked == 0)
        return 0;
    return linkError == EEXIST ? ErrorServiceExists : ErrorAccessDenied;
}

std::optional<ServiceConfig> readDescriptor(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A field without a line keeps its default, a repeated key takes its last value, and a number
    // that does not parse becomes 0.
    ServiceConfig config;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        // Only the first equals sign splits, so "BinaryPath=/opt/a=b" gives the value "/opt/a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == u"Name")
            config.name = value;
        else if (key == u"DisplayName")
            config.displayName = value;
        else if (key == u"Description")
            config.description = value;
        else if (key == u"BinaryPath")
            config.binaryPath = value;
        else if (key == u"Account")
            config.account = value;
        else if (key == u"ServiceType")
            config.serviceType = value.toInt();
        else if (key == u"StartType")
            config.startType = value.toInt();
        else if (key == u"ErrorControl")
            config.errorControl = value.toInt();
    }
    if (config.name.isEmpty())
        return std::nullopt;
    return config;
}

std::optional<StateRecord> readStateFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "4 1234\n" gives state 4 and pid 1234; an empty file gives fewer than two fields and no
    // record.
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool stateOk = false;
    bool pidOk = false;
    StateRecord record{fields[0].toInt(&stateOk), fields[1].toLongLong(&pidOk)};
    if (!stateOk || !pidOk)
        return std::nullopt;
    return record;
}

bool writeStateFile(const QString& path, int state, qint64 pid) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write is remembered by QSaveFile: commit() then returns false and the old file
    // stays.
    file.write(QByteArray::number(state) + ' ' + QByteArray::number(pid) + '\n');
    return file.commit();
}

bool processAlive(qint64 pid) {
    // kill() takes zero and negative numbers as process groups, not as one process.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests; EPERM means the process exists but belongs to
    // another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // An ended process nobody has reaped still answers kill(); its state letter tells.
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold blanks or parentheses: in "12 (a)
    // b) S 1" only the last one ends it, and the state letter S follows two characters on.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size())
        return true;
    const char letter = text.at(close + 2);
    return letter != 'Z' && letter != 'X';
}

} // namespace platform::service
