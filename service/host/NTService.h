#pragma once

#include <QStringList>
#include <QtGlobal>

#include "WaitEvent.h"

// The line service as a service of the service manager: the dispatcher's thread, the service main
// routine, the control handler and the status reports.
namespace svc::NTService {

// Set by ServiceMain once the control handler is registered.
extern WaitEvent hStartedEvent;
// Set by the control handler on stop or shutdown.
extern WaitEvent hStopEvent;
// Set by the main thread when it has finished; ServiceMain returns on it.
extern WaitEvent hEndEvent;
// Set when the dispatcher's thread has ended (the thread's handle, as a wait sees it).
extern WaitEvent hServiceThread;

void CreateEvents();

// Runs ServiceThread on a new thread.
void StartServiceThread();
// Waits for the dispatcher's thread to end and releases it.
void CloseServiceThread();

// The dispatcher's thread: runs the dispatcher with the one entry "Qelvo"; its result ends the thread.
bool ServiceThread();
void ServiceMain(const QStringList& arguments);
void ServiceHandler(quint32 control);
// Stores a non-zero state as the current one, then reports the whole status.
void SetServiceState(quint32 state);

} // namespace svc::NTService
