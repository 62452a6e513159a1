/*
 * Starts child processes in an environment that points their temporary, data and configuration
 * files into one temporary folder, and tells from lock files which programs still run there.
 * prepareIn() builds on prepare(), and unloadLineServices() uses prepareIn() to send the command
 * and programRuns() to see its effect. Call it before the object goes, since the destructor of
 * m_tmp removes the folder.
 */
#include "ScriptRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

QString ScriptRun::sourceDir() {
    return QStringLiteral(SOURCE_DIR);
}

QString ScriptRun::programDir() {
    return QStringLiteral(VELLUMOR_PROGRAM_DIR);
}

bool ScriptRun::isTheReadmesBuild() {
    return programDir() == sourceDir() + u"/build/program"_s;
}

ScriptRun::ScriptRun() = default;

ScriptRun::~ScriptRun() = default;

QString ScriptRun::dataHome() const {
    return m_tmp.filePath(u"data"_s);
}

QString ScriptRun::ownersFolder() const {
    return dataHome() + u"/vellumor"_s;
}

bool ScriptRun::unloadLineServices() const {
    bool allEnded = true;
    // The owner's folder lies under data/, out of reach of the patterns below, so it is listed by
    // hand.
    QStringList folders{ownersFolder()};
    for (const QString& made : QDir(m_tmp.path()).entryList({u"vellumor.*"_s, u"vellumor-*"_s}, QDir::Dirs))
        folders << m_tmp.filePath(made);
    for (const QString& folder : std::as_const(folders)) {
        if (!programRuns(folder, u"Dunlivo"_s))
            continue;
        QProcess unload;
        prepareIn(unload, folder);
        unload.start(programDir() + u"/channel"_s,
                     {u"--as"_s, u"Vellumor"_s, u"send"_s, u"105"_s, u"UNLOAD"_s});
        unload.waitForFinished();
        const QDeadlineTimer deadline(20000);
        // The end of the channel tool is not the end of the service, so the lock is polled for up
        // to 20 seconds.
        while (programRuns(folder, u"Dunlivo"_s) && !deadline.hasExpired())
            QThread::msleep(100);
        allEnded = allEnded && !programRuns(folder, u"Dunlivo"_s);
    }
    return allEnded;
}

void ScriptRun::prepare(QProcess& process) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, m_tmp.path());
    // The owner's lasting folder and autostart entry are the test's, never the user's.
    environment.insert(u"XDG_DATA_HOME"_s, dataHome());
    environment.insert(u"XDG_CONFIG_HOME"_s, m_tmp.filePath(u"config"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"VELLUMOR_SOUND"_s, u"null"_s);
    // A value inherited from the test's own environment would otherwise reach the script.
    environment.remove(u"VELLUMOR_HOME"_s);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(sourceDir());
}

void ScriptRun::prepareIn(QProcess& process, const QString& folder) const {
    prepare(process);
    // Starts from what prepare() set, as setting an environment replaces the whole of it.
    QProcessEnvironment environment = process.processEnvironment();
    environment.insert(u"VELLUMOR_HOME"_s, folder);
    process.setProcessEnvironment(environment);
}

bool ScriptRun::endsWell(QProcess& process, int deadlineMs) {
    if (process.waitForFinished(deadlineMs) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    // Output is read only on failure; after success it is still there for the caller.
    qWarning().noquote() << process.readAllStandardOutput() << process.readAllStandardError();
    return false;
}

QString ScriptRun::madeFolder() const {
    // The pattern needs the dot, so a folder such as vellumor-try is not counted.
    const QStringList made = QDir(m_tmp.path()).entryList({u"vellumor.*"_s}, QDir::Dirs);
    return made.size() == 1 ? m_tmp.filePath(made.first()) : QString();
}

bool ScriptRun::programRuns(const QString& folder, const QString& program) {
    // Opened without O_CREAT, so asking leaves no lock file behind; a missing one means not
    // running.
    const int fd = ::open(QFile::encodeName(folder + u"/."_s + program + u".lock"_s).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of waiting; a lock gained here is dropped by
    // the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
