#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "ServiceFiles.h"

// The service side of the service manager, for a program the manager starts: the dispatcher, the
// control handler's registration and the status reports.
namespace platform::service {

inline constexpr quint32 SERVICE_ACCEPT_STOP = 0x1;
inline constexpr quint32 SERVICE_ACCEPT_SHUTDOWN = 0x4;

struct ServiceStatus {
    quint32 dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    quint32 dwCurrentState = 0;
    quint32 dwControlsAccepted = 0;
    quint32 dwWin32ExitCode = 0;
    quint32 dwServiceSpecificExitCode = 0;
    quint32 dwCheckPoint = 0;
    quint32 dwWaitHint = 0;
};

using ServiceMainFunction = std::function<void(const QStringList& arguments)>;
using HandlerFunction = std::function<void(quint32 control)>;

struct ServiceTableEntry {
    QString serviceName;
    ServiceMainFunction serviceMain;
};

// 0 is no handle.
using ServiceStatusHandle = int;

// Call first in main(), before any thread exists: when the manager started this process, the stop
// signal is blocked in every thread so that only the dispatcher's own thread takes it.
void prepareServiceProcess();

// Runs the service of the table's first entry on the calling thread and returns when its service
// main routine has returned. Outside the manager (the environment does not name the entry, or the
// service is not installed) it fails at once with ErrorFailedServiceControllerConnect in *error.
// The stop signal is delivered to the registered handler as SERVICE_CONTROL_STOP.
bool startServiceCtrlDispatcher(const QList<ServiceTableEntry>& table, int* error = nullptr);

// Registers the control handler of the running service; 0 when the name is not the dispatched one.
ServiceStatusHandle registerServiceCtrlHandler(const QString& serviceName, HandlerFunction handler);

// Reports the status to the manager (the state file). Thread-safe.
bool setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status);

} // namespace platform::service
