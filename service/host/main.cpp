#include <QCoreApplication>
#include <QStringList>

#include "HostOwner.h"
#include "ServiceHost.h"
#include "SpeechEngine.h"
#include "mdlMain.h"

int main(int argc, char** argv) {
    // Before any thread exists: under the service manager the stop signal belongs to one thread.
    platform::service::prepareServiceProcess();
    // The service speaks rarely, if ever: espeak-ng and its audio libraries stay out of its memory until
    // it does, and another program lists the voices it publishes, from now on while the service starts.
    speech::SpeechEngine::listVoicesApart();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return svc::mdlMain::Main(arguments, svc::makeHostParts());
}
