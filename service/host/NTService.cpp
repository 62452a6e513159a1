/*
 * Runs the service dispatcher on its own thread and ties it to the main thread through four
 * events. ServiceMain registers the handler, reports a pending start, sets hStartedEvent and then
 * waits for hEndEvent; the handler turns stop and shutdown into hStopEvent. The status and its
 * handle are shared between threads under statusMutex.
 */
#include "NTService.h"

#include <mutex>
#include <thread>

#include "ServiceHost.h"

namespace svc::NTService {

WaitEvent hStartedEvent;
WaitEvent hStopEvent;
WaitEvent hEndEvent;
WaitEvent hServiceThread;

namespace {

namespace ps = platform::service;

std::mutex statusMutex;
ps::ServiceStatus serviceStatus;
ps::ServiceStatusHandle hServiceStatus = 0;
std::thread dispatcherThread;

QString serviceName() {
    return QString::fromLatin1(ps::DispatcherName);
}

} // namespace

void CreateEvents() {
    for (WaitEvent* event : {&hStartedEvent, &hStopEvent, &hEndEvent, &hServiceThread})
        event->Reset();
}

void StartServiceThread() {
    // Assigning over a thread that is still joinable ends the program, so CloseServiceThread must
    // come before a second start.
    dispatcherThread = std::thread([] {
        ServiceThread();
        // Set whatever the dispatcher returned, so a waiter also learns of a dispatcher that
        // failed to start.
        hServiceThread.Set();
    });
}

void CloseServiceThread() {
    if (dispatcherThread.joinable())
        dispatcherThread.join();
}

bool ServiceThread() {
    return ps::startServiceCtrlDispatcher({{serviceName(), &ServiceMain}});
}

void ServiceMain(const QStringList&) {
    {
        // The block releases the lock before SetServiceState takes the same non-recursive mutex;
        // without it this thread would deadlock.
        std::lock_guard lock(statusMutex);
        serviceStatus.dwWin32ExitCode = 0;
        serviceStatus.dwServiceSpecificExitCode = 0;
        serviceStatus.dwCheckPoint = 0;
        serviceStatus.dwWaitHint = 0;
        serviceStatus.dwServiceType = ps::SERVICE_WIN32_OWN_PROCESS;
        serviceStatus.dwControlsAccepted = ps::SERVICE_ACCEPT_STOP | ps::SERVICE_ACCEPT_SHUTDOWN;
        hServiceStatus = ps::registerServiceCtrlHandler(serviceName(), &ServiceHandler);
    }
    SetServiceState(ps::SERVICE_START_PENDING);
    hStartedEvent.Set();
    hEndEvent.Wait();
}

void ServiceHandler(quint32 control) {
    if (control == ps::SERVICE_CONTROL_STOP || control == ps::SERVICE_CONTROL_SHUTDOWN) {
        SetServiceState(ps::SERVICE_STOP_PENDING);
        hStopEvent.Set();
        return;
    }
    // Other controls get the current status reported again, since 0 stores no new state.
    SetServiceState(0);
}

void SetServiceState(quint32 state) {
    std::lock_guard lock(statusMutex);
    if (state != 0)
        serviceStatus.dwCurrentState = state;
    ps::setServiceStatus(hServiceStatus, serviceStatus);
}

} // namespace svc::NTService
