/*
 * Turns each operation on the line service's system service into one call on a service control
 * manager built for that call, so no manager is kept in between. The manager and the installed
 * program's path take the same folder: sAppPath when it is set, the application's own path
 * otherwise. A change of sAppPath therefore counts from the next call on. Results go back as plain
 * numbers, without waiting for a new state.
 */
#include "NTServiceControl.h"

#include <QSysInfo>

#include "AppPaths.h"
#include "ServiceControl.h"

namespace gui::NTServiceControl {

bool bRunAsProc = false;
QString sAppPath;

namespace {

namespace service = platform::service;

QString programFolder() {
    if (sAppPath.isEmpty())
        return common::appPath();
    // One slash at the end is cut, so "/opt/app/" becomes "/opt/app" and the path joined in
    // InstallNTService holds a single slash.
    return sAppPath.endsWith(u'/') ? sAppPath.chopped(1) : sAppPath;
}

service::ServiceControlManager manager() {
    return service::ServiceControlManager(programFolder());
}

QString serviceName() {
    return QString::fromUtf16(ServiceName);
}

} // namespace

int GetNTServiceState() {
    return manager().queryServiceStatus(serviceName());
}

int QueryServiceInstalled() {
    return manager().queryServiceConfig(serviceName());
}

int InstallNTService(QString& sAccount, const QString& sPassword) {
    Q_UNUSED(sPassword)
    if (sAccount != QStringView(LocalSystem) && !sAccount.contains(u'\\')) {
        QString domain = GetLogonDomain();
        if (domain.isEmpty())
            domain = QStringLiteral(".");
        sAccount = domain + u'\\' + sAccount;
    }
    service::ServiceConfig config;
    config.name = serviceName();
    config.displayName = serviceName();
    config.description = QString::fromUtf16(ServiceDescription);
    config.binaryPath = programFolder() + u'/' + serviceName();
    config.account = sAccount;
    config.serviceType = service::SERVICE_WIN32_OWN_PROCESS;
    config.startType = service::SERVICE_AUTO_START;
    config.errorControl = service::SERVICE_ERROR_NORMAL;
    return manager().createService(config);
}

int RemoveNTService() {
    return manager().deleteService(serviceName());
}

int StartNTService() {
    return manager().startService(serviceName());
}

int StopNTService() {
    return manager().controlService(serviceName(), service::SERVICE_CONTROL_STOP);
}

QString GetLogonDomain() {
    return QSysInfo::machineHostName();
}

} // namespace gui::NTServiceControl
