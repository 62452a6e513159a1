#include "mdlMain.h"

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "AppPaths.h"
#include "Journal.h"
#include "OutsideText.h"
#include "NTService.h"
#include "RegistryRoutines.h"
#include "ServiceFiles.h"
#include "SingleInstance.h"
#include "StopSignals.h"
#include "frmMain.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

using namespace Qt::StringLiterals;

namespace svc::mdlMain {

namespace {

// A service has no window to show a message in: it goes to standard error and the journal.
void showMessage(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    mdlLog::WriteSys(QString::fromUtf8(text), 0, u"Main"_s);
}

int runProcessMode(frmMain& form) {
    QObject::connect(&form, &frmMain::Unloaded, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A stop or interrupt signal ends the process as "UNLOAD" does: the call in progress is closed
    // whole, the line closed and every socket removed.
    StopSignals stopSignals;
    QObject::connect(
        &stopSignals, &StopSignals::StopRequested, &form,
        [&form](int signalNumber) {
            mdlLog::WriteSys(u"Ending on signal "_s + QString::number(signalNumber), signalNumber, u"Main"_s);
            form.Unload();
        },
        Qt::QueuedConnection);
    form.Load();
    return QCoreApplication::exec();
}

int runServiceMode(frmMain& form) {
    if (common::otherInstanceRunning(u"Dunlivo"_s))
        return 0;
    const bool isNT = IsWindowsNT();
    NTService::CreateEvents();
    bool started = false;
    if (isNT) {
        NTService::StartServiceThread();
        const int result = WaitForObjects(INFINITE, {&NTService::hServiceThread, &NTService::hStartedEvent});
        started = result == 1;
        if (!started) {
            NTService::CloseServiceThread();
            showMessage("This program must be started as a service.");
        }
    } else {
        showMessage("This program is only for Windows NT/2000/XP/2003.");
    }
    if (!started)
        return 1;

    NTService::SetServiceState(platform::service::SERVICE_RUNNING);
    form.Load();
    while (WaitForObjects(1000, {&NTService::hStopEvent}) == WAIT_TIMEOUT) {
    }
    if (form.IsLoaded())
        form.Unload();
    NTService::SetServiceState(platform::service::SERVICE_STOPPED);
    NTService::hEndEvent.Set();
    NTService::CloseServiceThread();
    return 0;
}

} // namespace

int Main(const QStringList& arguments, HostParts parts) {
    mdlGlobal::sAppName = QString::fromLatin1(mdlGlobal::ProductName);
    mdlGlobal::sAppPath = common::appPath();
    // The shared layers journal through the line service's own journal and its flags. What they say may
    // carry what a device or a file name holds (a port named with a line end): it stays one line.
    common::setSystemJournal([](const QString& sSource, const QString& sText, qint32 lNumber) {
        mdlLog::WriteSys(common::journalLineSafe(sText), lNumber, common::journalLineSafe(sSource));
    });

    if (common::otherInstanceRunning(u"Dunlivo"_s))
        return 0;

    RegistryRoutines settings;
    settings.hkey = RegistryRoutines::HKEY_LOCAL_MACHINE;
    settings.KeyRoot = u"SOFTWARE\\Brivane\\"_s + mdlGlobal::sAppName;
    settings.Subkey = u"Properties\\TabGeneral"_s;

    // The whole command line: exactly the one word "-gc".
    const bool startedByDesktop = arguments == QStringList{u"-gc"_s};
    const QString runAsProc = settings.GetRegistryValue(u"ChkRunAsProc"_s).toString();
    if (runAsProc == u"0" && !startedByDesktop)
        return 0;
    const bool serviceMode = runAsProc == u"1";
    if (serviceMode) {
        // The main form reads the journal flags again when it loads; until then the start-up messages
        // of service mode follow the same setting.
        settings.Subkey = u"Properties\\TabLog"_s;
        mdlLog::bLogSys = settings.GetRegistryValue(u"chkLogSys"_s).toString() == u"1" ? 1 : 0;
    }

    frmMain form(std::move(parts));
    return serviceMode ? runServiceMode(form) : runProcessMode(form);
}

bool IsWindowsNT() {
    return true;
}

int WaitForObjects(int timeLimit, const QList<const WaitEvent*>& handles) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the event loop at the deadline when nothing else does.
    QTimer deadline;
    deadline.setSingleShot(true);
    if (timeLimit != INFINITE)
        deadline.start(timeLimit);
    for (;;) {
        for (qsizetype index = 0; index < handles.size(); ++index) {
            if (handles[index]->IsSet())
                return static_cast<int>(index);
        }
        if (timeLimit != INFINITE && elapsed.elapsed() >= timeLimit)
            return WAIT_TIMEOUT;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace svc::mdlMain
