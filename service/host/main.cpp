#include <QCoreApplication>
#include <QStringList>

#include "HostOwner.h"
#include "ServiceHost.h"
#include "mdlMain.h"

int main(int argc, char** argv) {
    // Before any thread exists: under the service manager the stop signal belongs to one thread.
    platform::service::prepareServiceProcess();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return svc::mdlMain::Main(arguments, svc::makeHostParts());
}
