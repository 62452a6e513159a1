#pragma once

#include <QString>

#include "ServiceFiles.h"

// The control side of the service manager: what an administrator's tool (the desktop program) asks of
// it. Every call opens what it needs, does one thing, and returns 0 or an error number at once; waiting
// for a new state is the caller's business.
namespace platform::service {

class ServiceControlManager {
public:
    // programFolder: where the services' programs and their .service folder live.
    explicit ServiceControlManager(QString programFolder);

    // 0 when created; ErrorServiceExists (and nothing changed) when the service is installed already.
    int createService(const ServiceConfig& config);

    // 0 when the service is installed and its descriptor reads; the descriptor goes to *config.
    int queryServiceConfig(const QString& name, ServiceConfig* config = nullptr) const;

    // The current state (SERVICE_STOPPED .. SERVICE_RUNNING), 0 when the service is not installed.
    int queryServiceStatus(const QString& name) const;

    // Starts the service's program detached, in a session of its own, with no argument and with
    // VELLUMOR_SERVICE set to the dispatcher name. 0 once the program runs.
    int startService(const QString& name);

    // SERVICE_CONTROL_STOP asks a running service to stop; SERVICE_CONTROL_INTERROGATE only tests it.
    int controlService(const QString& name, int control);

    // Sends the stop control (its result is not used), then removes the service.
    int deleteService(const QString& name);

private:
    // The live state record, or nullopt when the service's process is not running.
    std::optional<StateRecord> liveState(const QString& name) const;

    QString m_programFolder;
};

} // namespace platform::service
