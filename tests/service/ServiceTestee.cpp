// A minimal service for the service manager's tests: reports start pending and running, waits for
// the stop control, reports stop pending and stopped. While a file "hold-stop" exists in its program
// folder it stays in stop pending, as a service busy in a long handler does.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QFileInfo>

#include "AppPaths.h"
#include "ServiceHost.h"

using namespace platform::service;

int main(int argc, char** argv) {
    prepareServiceProcess();
    QCoreApplication app(argc, argv);
    if (argc != 1)
        return 4;

    std::mutex mutex;
    std::condition_variable stopped;
    bool stopRequested = false;
    ServiceStatusHandle handle = 0;

    const auto serviceMain = [&](const QStringList&) {
        handle = registerServiceCtrlHandler(QString::fromLatin1(DispatcherName), [&](quint32 control) {
            if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_SHUTDOWN)
                return;
            ServiceStatus pending;
            pending.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
            pending.dwCurrentState = SERVICE_STOP_PENDING;
            setServiceStatus(handle, pending);
            std::lock_guard lock(mutex);
            stopRequested = true;
            stopped.notify_all();
        });
        ServiceStatus status;
        status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
        status.dwCurrentState = SERVICE_START_PENDING;
        setServiceStatus(handle, status);
        status.dwCurrentState = SERVICE_RUNNING;
        setServiceStatus(handle, status);
        {
            std::unique_lock lock(mutex);
            stopped.wait(lock, [&] { return stopRequested; });
        }
        const QString hold = common::appPath() + QStringLiteral("/hold-stop");
        while (QFileInfo::exists(hold))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status.dwCurrentState = SERVICE_STOPPED;
        setServiceStatus(handle, status);
    };

    int error = 0;
    if (!startServiceCtrlDispatcher({{QString::fromLatin1(DispatcherName), serviceMain}}, &error)) {
        std::fprintf(stderr, "dispatcher refused: %d\n", error);
        return 3;
    }
    return 0;
}
