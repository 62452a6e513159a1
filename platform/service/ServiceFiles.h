#pragma once

#include <optional>

#include <QString>

// The files through which the control side and a service's host meet: the descriptor that makes a
// service installed and the state file its host reports into.
namespace platform::service {

// Results as the platform's service calls give them (0 = success), so callers can show the number.
inline constexpr int ErrorFileNotFound = 2;
inline constexpr int ErrorAccessDenied = 5;
inline constexpr int ErrorServiceAlreadyRunning = 1056;
inline constexpr int ErrorServiceDoesNotExist = 1060;
inline constexpr int ErrorServiceCannotAcceptCtrl = 1061;
inline constexpr int ErrorServiceNotActive = 1062;
inline constexpr int ErrorFailedServiceControllerConnect = 1063;
inline constexpr int ErrorServiceExists = 1073;

// Service states.
inline constexpr int SERVICE_STOPPED = 1;
inline constexpr int SERVICE_START_PENDING = 2;
inline constexpr int SERVICE_STOP_PENDING = 3;
inline constexpr int SERVICE_RUNNING = 4;

// Controls.
inline constexpr int SERVICE_CONTROL_STOP = 1;
inline constexpr int SERVICE_CONTROL_INTERROGATE = 4;
inline constexpr int SERVICE_CONTROL_SHUTDOWN = 5;

inline constexpr int SERVICE_WIN32_OWN_PROCESS = 0x10;
inline constexpr int SERVICE_AUTO_START = 2;
inline constexpr int SERVICE_DEMAND_START = 3;
inline constexpr int SERVICE_ERROR_NORMAL = 1;

// The environment variable that tells a started program which dispatcher entry the manager runs.
inline constexpr char ServiceEnvironmentVariable[] = "VELLUMOR_SERVICE";
// The dispatcher name the manager hands to every service it starts.
inline constexpr char DispatcherName[] = "Qelvo";

// What an installed service is. A password is never part of it: the service runs as the user that
// starts it, the account is only recorded.
struct ServiceConfig {
    QString name;
    QString displayName;
    QString description;
    QString binaryPath; // empty: <program folder>/<name>
    QString account;
    int serviceType = SERVICE_WIN32_OWN_PROCESS;
    int startType = SERVICE_AUTO_START;
    int errorControl = SERVICE_ERROR_NORMAL;
};

struct StateRecord {
    int state = 0;
    qint64 pid = 0;
};

QString serviceFolder(const QString& programFolder);
QString descriptorPath(const QString& programFolder, const QString& serviceName);
QString statePath(const QString& programFolder, const QString& serviceName);

// Creates the descriptor only when none exists; returns 0 or an error number (ErrorServiceExists).
int writeNewDescriptor(const QString& path, const ServiceConfig& config);
std::optional<ServiceConfig> readDescriptor(const QString& path);

std::optional<StateRecord> readStateFile(const QString& path);
// Replaces the state file as a whole (temporary file, then rename), so a reader never sees half a line.
bool writeStateFile(const QString& path, int state, qint64 pid);

// True while the process exists and has not ended (a zombie left unreaped counts as ended).
bool processAlive(qint64 pid);

} // namespace platform::service
