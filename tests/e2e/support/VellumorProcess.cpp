/*
 * Runs the desktop program for a test, learns from the registry value "bRun" that it has loaded,
 * and ends it with SIGTERM. The destructor stops a program the test left running.
 */
#include "VellumorProcess.h"

#include <QTest>

#include "RegistryRoutines.h"

using namespace Qt::StringLiterals;

namespace e2e {

VellumorProcess::VellumorProcess() : ProgramProcess(u"Vellumor"_s) {}

VellumorProcess::~VellumorProcess() {
    if (isRunning())
        stop();
}

bool VellumorProcess::start(const QStringList& arguments, const QStringList& extraEnvironment) {
    // Drawn nowhere, whatever display the test's own session has; a test may still name another.
    return launch(arguments, QStringList{u"QT_QPA_PLATFORM=offscreen"_s} + extraEnvironment);
}

bool VellumorProcess::waitLoaded(int deadlineMs) {
    const RegistryRoutines root;
    // The wait also ends when the program exits, so an early end does not use up the deadline; the
    // second isRunning() makes that case false.
    return QTest::qWaitFor(
               [&] { return !isRunning() || root.GetRegistryValue(u"bRun"_s).toString() == u"1"; },
               deadlineMs) &&
           isRunning();
}

bool VellumorProcess::stop(int deadlineMs) {
    return end([this] { process().terminate(); }, "SIGTERM", deadlineMs);
}

} // namespace e2e
