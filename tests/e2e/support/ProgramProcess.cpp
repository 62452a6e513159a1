/*
 * Starts one program, watches its end and lets a test stop, freeze or limit it while it runs.
 * launch() sets the environment and clears the state of an earlier run; after that the QProcess
 * signals collect standard error and report the end. The stop calls set m_stopping beforehand,
 * which tells the finished handler that an exit is expected. The limit and inspection methods work
 * from outside on the process id, through prlimit, signals and /proc, and so need a running
 * program.
 */
#include "ProgramProcess.h"

#include <csignal>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include "AppPaths.h"
#include "ProgramFolder.h"

using namespace Qt::StringLiterals;

namespace e2e {

ProgramProcess::ProgramProcess(const QString& program) : m_program(program) {
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_errors += m_process.readAllStandardError(); });
    QObject::connect(&m_process, &QProcess::finished, &m_process,
                     [this](int code, QProcess::ExitStatus status) {
                         // An exit with code 0 is also logged when nobody was waiting for it.
                         // m_stopping silences only that case: a crash, a kill or another exit
                         // code is logged even during a stop.
                         if (!m_stopping || status != QProcess::NormalExit || code != 0)
                             logErrors(status == QProcess::NormalExit ? "ended" : "crashed");
                     });
}

ProgramProcess::~ProgramProcess() {
    if (isRunning()) {
        thaw();
        m_stopping = true;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // m_logged keeps output that was already reported from being written twice.
    if (QTest::currentTestFailed() && !m_logged)
        logErrors("ran during a failed test");
    // The handlers use this object's members, so none may run while QProcess itself is being
    // destroyed.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
}

QString ProgramProcess::executable(const QString& program) {
    return ProgramFolder::programDir() + u'/' + program;
}

bool ProgramProcess::launch(const QStringList& arguments, const QStringList& extraEnvironment) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VELLUMOR_HOME"_s, common::appPath());
    environment.insert(u"VELLUMOR_SOUND"_s, u"null"_s);
    // An inherited value must not reach the program. The extra entries come afterwards, so a
    // caller can still set it, or replace the two values above.
    environment.remove(u"VELLUMOR_SERVICE"_s);
    // Only the first '=' separates: "A=b=c" sets A to "b=c".
    for (const QString& entry : extraEnvironment)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(common::appPath());
    m_stopping = false;
    m_logged = false;
    m_frozen = false;
    m_errors.clear();
    // The modifier runs in the child between fork and exec. An ignored signal stays ignored across
    // exec, whereas a handler would be reset.
    if (m_fileSizeLimit)
        m_process.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
    m_process.start(executable(m_program), arguments);
    if (!m_process.waitForStarted()) {
        qWarning("%s did not start: %s", qPrintable(m_program), qPrintable(m_process.errorString()));
        return false;
    }
    return true;
}

// Marks the exit as expected, then runs the event loop while it waits. For a program that has
// already ended, the answer comes at once from its last exit.
bool ProgramProcess::waitEnded(int deadlineMs) {
    m_stopping = true;
    return QTest::qWaitFor([this] { return !isRunning(); }, deadlineMs) && endedWell();
}

bool ProgramProcess::end(const std::function<void()>& ask, const char* request, int deadlineMs) {
    if (!isRunning())
        return endedWell();
    // A stopped process acts on SIGTERM only once it is continued, so without this a frozen
    // program would sit out the whole deadline.
    thaw();
    // Set before the request, since the program may be gone before the wait begins.
    m_stopping = true;
    ask();
    // The event loop keeps running, so taps still collect what the program says on its way out.
    if (!QTest::qWaitFor([this] { return !isRunning(); }, deadlineMs)) {
        qWarning("%s did not end within %d ms after %s; killing it", qPrintable(m_program), deadlineMs,
                 request);
        m_process.kill();
        m_process.waitForFinished(5000);
        logErrors("was killed");
        return false;
    }
    return endedWell();
}

// Unlike end(), this gives false for a program that has already ended, however well it did: there
// was nothing left to signal.
bool ProgramProcess::terminate(int signalNumber, int deadlineMs) {
    if (!isRunning())
        return false;
    const auto pid = pid_t(m_process.processId());
    return end([pid, signalNumber] { ::kill(pid, signalNumber); }, "the signal", deadlineMs);
}

void ProgramProcess::kill() {
    if (!isRunning())
        return;
    m_stopping = true;
    m_process.kill();
    m_process.waitForFinished(5000);
}

// The hard limit goes down with the soft one, so an unprivileged program cannot raise it again.
bool ProgramProcess::limitOpenFiles(int limit) {
    const struct rlimit value { rlim_t(limit), rlim_t(limit) };
    return isRunning() && ::prlimit(pid_t(m_process.processId()), RLIMIT_NOFILE, &value, nullptr) == 0;
}

// Refused unless allowFileSizeLimit() was called, because SIGXFSZ would otherwise end the program
// at its first write past the limit. That call counts only when made before launch().
bool ProgramProcess::limitFileSize(qint64 bytes) {
    const struct rlimit value { rlim_t(bytes), rlim_t(bytes) };
    return m_fileSizeLimit && isRunning() &&
           ::prlimit(pid_t(m_process.processId()), RLIMIT_FSIZE, &value, nullptr) == 0;
}

bool ProgramProcess::limitAddressSpace(qint64 headroom) {
    if (!isRunning())
        return false;
    QFile status(u"/proc/"_s + QString::number(m_process.processId()) + u"/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // "VmSize:   123456 kB"
    qint64 size = -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For "VmSize:   123456 kB" the text after the 7-character label is trimmed and cut at the
        // space, and 123456 * 1024 gives 126418944 bytes. Without such a line size stays -1 and no
        // limit is set.
        if (line.startsWith("VmSize:"))
            size = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    if (size <= 0)
        return false;
    const struct rlimit value { rlim_t(size + headroom), rlim_t(size + headroom) };
    return ::prlimit(pid_t(m_process.processId()), RLIMIT_AS, &value, nullptr) == 0;
}

int ProgramProcess::openFiles() const {
    if (!isRunning())
        return -1;
    const QDir fds(u"/proc/"_s + QString::number(m_process.processId()) + u"/fd"_s);
    // The entries are links, and those of sockets and pipes point to no real path. QDir::System
    // makes such dangling links count too.
    return fds.exists() ? int(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size())
                        : -1;
}

QStringList ProgramProcess::threadNames() const {
    QStringList names;
    if (!isRunning())
        return names;
    const QDir tasks(u"/proc/"_s + QString::number(m_process.processId()) + u"/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread may end between the listing and this open; it is then left out. The kernel
        // keeps at most 15 characters of a name.
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

bool ProgramProcess::freeze() {
    m_frozen = isRunning() && ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
    return m_frozen;
}

// True also when the program was not frozen at all, so it can be called before any stop.
bool ProgramProcess::thaw() {
    if (m_frozen && ::kill(pid_t(m_process.processId()), SIGCONT) == 0)
        m_frozen = false;
    return !m_frozen;
}

QString ProgramProcess::errorOutput() {
    // Fetches what no signal has delivered yet. The bytes are decoded only as a whole, so a
    // multi-byte character split between two reads stays intact.
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

bool ProgramProcess::endedWell() const {
    // The exit code means something only after a normal exit, hence both tests.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void ProgramProcess::logErrors(const char* why) {
    m_logged = true;
    const QString errors = errorOutput();
    qWarning("%s %s (exit code %d)%s%s", qPrintable(m_program), why, m_process.exitCode(),
             errors.isEmpty() ? ", no error output" : ":\n", qPrintable(errors));
}

void stopHelper(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace e2e
