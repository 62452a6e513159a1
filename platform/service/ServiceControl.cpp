#include "ServiceControl.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include "UserUnit.h"

extern char** environ;

using namespace Qt::StringLiterals;

namespace platform::service {

namespace {

// Everything the child needs, prepared before fork: after it only async-signal-safe calls are made.
// One report on the launch pipe; written whole in one write (far below PIPE_BUF), so reports of the
// two processes never interleave.
struct LaunchReport {
    int kind; // ReportPid or ReportExecError
    long value;
};
constexpr int ReportPid = 1;
constexpr int ReportExecError = 2;

struct LaunchPlan {
    QByteArray program;
    QByteArray workingFolder;
    QByteArray stateTemporary;
    QByteArray statePath;
    std::vector<QByteArray> environment;
};

ssize_t writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// "2 <pid>\n" into the state file, from the started process itself, so the record exists before the
// program's first line runs and no later report can be overwritten by it.
void writeStartPending(const LaunchPlan& plan) {
    char text[32];
    char digits[24];
    int count = 0;
    for (long pid = ::getpid(); pid > 0 && count < 23; pid /= 10)
        digits[count++] = static_cast<char>('0' + pid % 10);
    int length = 0;
    text[length++] = '2';
    text[length++] = ' ';
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = '\n';
    const int fd = ::open(plan.stateTemporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = writeAll(fd, text, static_cast<size_t>(length)) == length;
    ::close(fd);
    if (written)
        ::rename(plan.stateTemporary.constData(), plan.statePath.constData());
}

[[noreturn]] void runService(const LaunchPlan& plan, char* const* argv, char* const* envp, int reportFd) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
        ::sigaction(signal, &standard, nullptr);

    writeStartPending(plan);

    // A service has no terminal.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 2)
            ::close(null);
    }
    if (::chdir(plan.workingFolder.constData()) != 0) {
        // Any folder will do; the program finds its files through its own path.
    }
    // Nothing the caller holds open (sockets, files) leaks into the service.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);

    ::execve(plan.program.constData(), argv, envp);
    const LaunchReport failed{ReportExecError, errno};
    writeAll(reportFd, &failed, sizeof failed);
    ::_exit(127);
}

// Starts the program in a new session, detached (double fork, so no zombie is left to the caller).
// Returns the service's pid, or -1 with *error set.
pid_t launchDetached(const LaunchPlan& plan, int* error) {
    std::vector<char*> envp;
    envp.reserve(plan.environment.size() + 1);
    for (const QByteArray& entry : plan.environment)
        envp.push_back(const_cast<char*>(entry.constData()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(plan.program.constData()), nullptr};

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *error = ErrorAccessDenied;
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t service = ::fork();
        if (service == 0)
            runService(plan, argv, envp.data(), report[1]);
        const LaunchReport started{ReportPid, service > 0 ? static_cast<long>(service) : -1L};
        writeAll(report[1], &started, sizeof started);
        ::_exit(0);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        *error = ErrorAccessDenied;
        return -1;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The service's pid from the middle process, and an errno from the service only when its exec
    // failed; the pipe reaches its end once both have closed it (a successful exec closes it).
    long pid = -1;
    int execError = 0;
    LaunchReport message{};
    size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&message) + have, sizeof message - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
        if (have < sizeof message)
            continue;
        have = 0;
        if (message.kind == ReportPid)
            pid = message.value;
        else if (message.kind == ReportExecError)
            execError = static_cast<int>(message.value);
    }
    ::close(report[0]);
    if (pid <= 0 || execError != 0) {
        *error = execError == ENOENT ? ErrorFileNotFound : ErrorAccessDenied;
        return -1;
    }
    return static_cast<pid_t>(pid);
}

std::vector<QByteArray> serviceEnvironment() {
    const QByteArray prefix = QByteArray(ServiceEnvironmentVariable) + '=';
    std::vector<QByteArray> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!QByteArray(*entry).startsWith(prefix))
            environment.emplace_back(*entry);
    }
    environment.push_back(prefix + DispatcherName);
    return environment;
}

QString programOf(const QString& programFolder, const ServiceConfig& config) {
    return config.binaryPath.isEmpty() ? programFolder + u'/' + config.name : config.binaryPath;
}

} // namespace

ServiceControlManager::ServiceControlManager(QString programFolder)
    : m_programFolder(std::move(programFolder)) {}

int ServiceControlManager::createService(const ServiceConfig& config) {
    if (config.name.isEmpty() || config.name.contains(u'/') || config.name.startsWith(u'.'))
        return ErrorAccessDenied;
    const QString state = statePath(m_programFolder, config.name);
    // A state left by an earlier installation whose program has ended means nothing to the new one.
    if (!QFileInfo::exists(descriptorPath(m_programFolder, config.name)) && !liveState(config.name))
        QFile::remove(state);
    const int created = writeNewDescriptor(descriptorPath(m_programFolder, config.name), config);
    // Started at boot, as an automatic service is; a service started on demand only is left to its callers.
    if (created == 0 && config.startType == SERVICE_AUTO_START)
        userunit::install(config, m_programFolder, programOf(m_programFolder, config));
    return created;
}

int ServiceControlManager::queryServiceConfig(const QString& name, ServiceConfig* config) const {
    const QString path = descriptorPath(m_programFolder, name);
    if (!QFileInfo::exists(path))
        return ErrorServiceDoesNotExist;
    const std::optional<ServiceConfig> read = readDescriptor(path);
    if (!read)
        return ErrorAccessDenied;
    if (config)
        *config = *read;
    return 0;
}

int ServiceControlManager::queryServiceStatus(const QString& name) const {
    if (!QFileInfo::exists(descriptorPath(m_programFolder, name)))
        return 0;
    const std::optional<StateRecord> state = liveState(name);
    if (!state || state->state < SERVICE_STOPPED || state->state > SERVICE_RUNNING)
        return SERVICE_STOPPED;
    return state->state;
}

int ServiceControlManager::startService(const QString& name) {
    ServiceConfig config;
    if (const int result = queryServiceConfig(name, &config); result != 0)
        return result;
    if (const std::optional<StateRecord> state = liveState(name); state && state->state != SERVICE_STOPPED)
        return ErrorServiceAlreadyRunning;
    const QString program = programOf(m_programFolder, config);
    if (!QFileInfo(program).isFile())
        return ErrorFileNotFound;

    const QString state = statePath(m_programFolder, name);
    LaunchPlan plan{QFile::encodeName(program), QFile::encodeName(m_programFolder),
                    QFile::encodeName(state + u".start"_s), QFile::encodeName(state), serviceEnvironment()};
    int error = 0;
    return launchDetached(plan, &error) > 0 ? 0 : error;
}

int ServiceControlManager::controlService(const QString& name, int control) {
    if (const int result = queryServiceConfig(name); result != 0)
        return result;
    const std::optional<StateRecord> state = liveState(name);
    if (!state || state->state == SERVICE_STOPPED)
        return ErrorServiceNotActive;
    if (control == SERVICE_CONTROL_INTERROGATE)
        return 0;
    if (control != SERVICE_CONTROL_STOP || state->state == SERVICE_STOP_PENDING)
        return ErrorServiceCannotAcceptCtrl;
    return ::kill(static_cast<pid_t>(state->pid), SIGTERM) == 0 ? 0 : ErrorAccessDenied;
}

int ServiceControlManager::deleteService(const QString& name) {
    controlService(name, SERVICE_CONTROL_STOP);
    // What starts it at boot goes first: a unit left behind would start a service no longer installed.
    userunit::remove(m_programFolder, name);
    const QString path = descriptorPath(m_programFolder, name);
    if (!QFileInfo::exists(path))
        return ErrorServiceDoesNotExist;
    return QFile::remove(path) ? 0 : ErrorAccessDenied;
}

std::optional<StateRecord> ServiceControlManager::liveState(const QString& name) const {
    const std::optional<StateRecord> state = readStateFile(statePath(m_programFolder, name));
    if (!state || !processAlive(state->pid))
        return std::nullopt;
    return state;
}

} // namespace platform::service
