#include "ServiceHost.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "AppPaths.h"

using namespace Qt::StringLiterals;

namespace platform::service {

namespace {

constexpr ServiceStatusHandle TheHandle = 1;

// The one service this process runs; shared by the dispatcher, its stop thread and the reporters.
struct Dispatch {
    std::mutex mutex;
    QString serviceName;
    QString statePath;
    HandlerFunction handler;
    ServiceStatus status;
    bool reported = false;
    bool active = false;
};

Dispatch& dispatch() {
    static Dispatch instance;
    return instance;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

bool startedByManager(const QString& serviceName) {
    return qEnvironmentVariable(ServiceEnvironmentVariable) == serviceName;
}

// The installed service this program is: the descriptor named after the program file.
QString programName() {
    const QString self = QFile::symLinkTarget(u"/proc/self/exe"_s);
    return QFileInfo(self).fileName();
}

// Takes the stop signal as the manager's stop control, until told to end.
void stopThread(const std::atomic<bool>* ending) {
    const sigset_t set = stopSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (ending->load())
            return;
        HandlerFunction handler;
        {
            Dispatch& d = dispatch();
            std::lock_guard lock(d.mutex);
            // As the manager does: no control reaches a stopped service or one that does not take stop.
            if (!d.reported || d.status.dwCurrentState == SERVICE_STOPPED ||
                (d.status.dwControlsAccepted & SERVICE_ACCEPT_STOP) == 0)
                continue;
            handler = d.handler;
        }
        if (handler)
            handler(SERVICE_CONTROL_STOP);
    }
}

} // namespace

void prepareServiceProcess() {
    if (qEnvironmentVariableIsEmpty(ServiceEnvironmentVariable))
        return;
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool startServiceCtrlDispatcher(const QList<ServiceTableEntry>& table, int* error) {
    const auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    if (table.isEmpty() || !table.first().serviceMain)
        return fail(ErrorFailedServiceControllerConnect);
    const ServiceTableEntry entry = table.first();
    const QString program = programName();
    const QString folder = common::appPath();
    if (!startedByManager(entry.serviceName) || program.isEmpty() ||
        !QFileInfo::exists(descriptorPath(folder, program)))
        return fail(ErrorFailedServiceControllerConnect);
    {
        Dispatch& d = dispatch();
        std::lock_guard lock(d.mutex);
        if (d.active)
            return fail(ErrorFailedServiceControllerConnect);
        d.active = true;
        d.serviceName = entry.serviceName;
        d.statePath = statePath(folder, program);
        d.handler = nullptr;
        d.reported = false;
        d.status = ServiceStatus{};
    }

    // Blocked here as well, in case the program did not call prepareServiceProcess; the stop thread
    // inherits the mask and waits for the signal.
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::atomic<bool> ending{false};
    std::thread stopper(stopThread, &ending);

    entry.serviceMain(QStringList{entry.serviceName});

    ending.store(true);
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    {
        Dispatch& d = dispatch();
        std::lock_guard lock(d.mutex);
        d.active = false;
        d.handler = nullptr;
    }
    if (error)
        *error = 0;
    return true;
}

ServiceStatusHandle registerServiceCtrlHandler(const QString& serviceName, HandlerFunction handler) {
    Dispatch& d = dispatch();
    std::lock_guard lock(d.mutex);
    if (!d.active || serviceName != d.serviceName)
        return 0;
    d.handler = std::move(handler);
    return TheHandle;
}

bool setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
    Dispatch& d = dispatch();
    std::lock_guard lock(d.mutex);
    if (handle != TheHandle || !d.active)
        return false;
    d.status = status;
    d.reported = true;
    return writeStateFile(d.statePath, static_cast<int>(status.dwCurrentState), ::getpid());
}

} // namespace platform::service
