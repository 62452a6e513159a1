#include "UserUnit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>

#include "Journal.h"

using namespace Qt::StringLiterals;

namespace platform::service::userunit {

namespace {

const QString Source = u"UserUnit"_s;
// The user manager answers at once; the bound only keeps a stuck one from holding the caller.
constexpr int SystemctlBoundMs = 10000;
// systemd refuses quotes and backslashes in the program's own path, and a program folder may hold
// them: the service's program is handed to env as an argument, where any character can be written.
constexpr char Env[] = "/usr/bin/env";

QString absoluteFolder(const QString& programFolder) {
    return QFileInfo(programFolder).absoluteFilePath();
}

// Where the record of the installed unit is kept: the path of its file, so that a removal finds it
// whatever the configuration folder is by then.
QString recordPath(const QString& programFolder, const QString& serviceName) {
    return serviceFolder(programFolder) + u'/' + serviceName + u".unit"_s;
}

QString unitFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/systemd/user"_s;
}

// One word of a command line as systemd reads it: in double quotes, with C escapes for the quote, the
// backslash and control characters, and the percent sign and the dollar sign doubled, so that neither
// a specifier nor a variable is expanded.
QByteArray commandWord(const QString& word) {
    QByteArray quoted = "\"";
    for (const char c : QFile::encodeName(word)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '%' || c == '$')
            quoted += c;
        if (byte < 0x20 || byte == 0x7f)
            quoted += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            quoted += c;
    }
    return quoted + '"';
}

// A value that runs to the end of its line: specifiers doubled, line breaks made blanks.
QByteArray lineValue(const QString& text) {
    QByteArray value = text.toUtf8();
    for (char& c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return value.replace('%', "%%");
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// systemctl --user with the arguments; false with *why set when it is missing, does not end or fails.
bool systemctl(const QStringList& arguments, QString* why) {
    const QString program = QStandardPaths::findExecutable(u"systemctl"_s);
    if (program.isEmpty()) {
        *why = u"systemctl is not installed"_s;
        return false;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, QStringList{u"--user"_s} + arguments);
    if (!process.waitForStarted()) {
        *why = program + u" could not be started: "_s + process.errorString();
        return false;
    }
    if (!process.waitForFinished(SystemctlBoundMs)) {
        process.kill();
        process.waitForFinished();
        *why = u"systemctl --user "_s + arguments.join(u' ') + u" did not end"_s;
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).simplified();
    *why = u"systemctl --user "_s + arguments.join(u' ') + u" ended with "_s +
           QString::number(process.exitCode()) + (said.isEmpty() ? QString() : u": "_s + said);
    return false;
}

// Said once, at the install: the service itself runs as it did, only its start at boot is missing.
void noUserManager(const QString& why) {
    common::writeSystemJournal(
        Source, u"No user manager of systemd takes the line service ("_s + why +
                    u"): it runs as a system service once started, but nothing starts it when the "
                    u"computer starts"_s);
}

// What the installing program runs with that the service's program reads: the control side's own start
// hands its whole environment on, a unit has the user manager's.
QStringList carriedEnvironment() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList carried;
    for (const QString& name : environment.keys()) {
        if (name.startsWith(u"VELLUMOR_"_s) && name != u"VELLUMOR_HOME"_s &&
            name != QLatin1StringView(ServiceEnvironmentVariable))
            carried << name + u'=' + environment.value(name);
    }
    carried.sort();
    return carried;
}

} // namespace

QString unitName(const QString& programFolder, const QString& serviceName) {
    QString base;
    for (const QChar c : serviceName.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
            base += c;
    }
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(absoluteFolder(programFolder)),
                                                       QCryptographicHash::Sha256);
    return (base.isEmpty() ? u"service"_s : base) + u'-' + QString::fromLatin1(digest.toHex().left(16)) +
           u".service"_s;
}

QByteArray unitText(const ServiceConfig& config, const QString& programFolder, const QString& program,
                    const QStringList& environment) {
    const QString folder = absoluteFolder(programFolder);
    QByteArray command = Env;
    command += ' ' + commandWord(u"VELLUMOR_HOME="_s + folder);
    for (const QString& entry : environment)
        command += ' ' + commandWord(entry);
    command += ' ' + commandWord(QLatin1StringView(ServiceEnvironmentVariable) + u'=' +
                                 QLatin1StringView(DispatcherName));
    command += ' ' + commandWord(program);
    const QString description = config.description.isEmpty() ? config.name : config.description;
    return "# Written by Vellumor when it installed the service; removed when the service is removed.\n"
           "[Unit]\n"
           "Description=" +
           lineValue(description + u" ("_s + folder + u')') +
           "\n"
           "# As often as the desktop program starts a line service again: three times a minute.\n"
           "StartLimitIntervalSec=60\n"
           "StartLimitBurst=3\n"
           "\n"
           "[Service]\n"
           "# The program reports its state into the program folder's .service folder and stops on SIGTERM,\n"
           "# whoever started it; a stop asked for there is a clean end, not a failure to restart.\n"
           "Type=exec\n"
           "ExecStart=" +
           command +
           "\n"
           "Restart=on-failure\n"
           "RestartSec=5\n"
           "\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

void install(const ServiceConfig& config, const QString& programFolder, const QString& program) {
    if (QStandardPaths::findExecutable(u"systemctl"_s).isEmpty()) {
        noUserManager(u"systemctl is not installed"_s);
        return;
    }
    // env takes every word holding "=" for a variable, the program's path too.
    if (program.contains(u'=')) {
        common::writeSystemJournal(Source,
                                   u"The path of the line service's program holds an equals sign (=), "
                                   u"from which no user unit can start it: nothing starts it when the "
                                   u"computer starts ("_s +
                                       program + u')');
        return;
    }
    const QString name = unitName(programFolder, config.name);
    const QString path = unitFolder() + u'/' + name;
    if (!QDir().mkpath(unitFolder()) ||
        !writeWhole(path, unitText(config, programFolder, program, carriedEnvironment()))) {
        common::writeSystemJournal(Source, u"The user unit "_s + path +
                                               u" could not be written: nothing starts the line service "
                                               u"when the computer starts"_s);
        return;
    }
    QString why;
    if (!systemctl({u"enable"_s, name}, &why)) {
        QFile::remove(path);
        noUserManager(why);
        return;
    }
    writeWhole(recordPath(programFolder, config.name), QFile::encodeName(path) + '\n');
    common::writeSystemJournal(Source, u"The user unit "_s + name + u" ("_s + path +
                                           u") starts the line service when systemd's user manager "
                                           u"starts: at the first login, or at boot with lingering on"_s);
}

void remove(const QString& programFolder, const QString& serviceName) {
    const QString record = recordPath(programFolder, serviceName);
    QFile file(record);
    QString path;
    if (file.open(QIODevice::ReadOnly))
        path = QFile::decodeName(file.readAll().trimmed());
    file.close();
    if (path.isEmpty()) {
        // The record may be lost while the unit stands; this folder's unit goes all the same.
        path = unitFolder() + u'/' + unitName(programFolder, serviceName);
        if (!QFileInfo::exists(path))
            return;
    }
    const QString name = QFileInfo(path).fileName();
    QString why;
    const bool disabled = systemctl({u"disable"_s, name}, &why);
    if (!disabled)
        common::writeSystemJournal(Source, u"The user unit "_s + name + u" could not be disabled ("_s + why +
                                               u"); its file is removed"_s);
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        // Kept on record, so that the next removal tries again.
        common::writeSystemJournal(Source, u"The user unit "_s + path + u" could not be removed"_s);
        return;
    }
    QFile::remove(record);
    // A running manager forgets the unit once it no longer finds its file; one that is not running has
    // nothing to forget.
    if (disabled)
        systemctl({u"daemon-reload"_s}, &why);
}

} // namespace platform::service::userunit
