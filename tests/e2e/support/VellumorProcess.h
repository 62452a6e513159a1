#pragma once

#include <QString>
#include <QStringList>

#include "ProgramProcess.h"

namespace e2e {

// The desktop program started as a plain process in the program folder VELLUMOR_HOME names, on the
// offscreen platform.
class VellumorProcess : public ProgramProcess {
    Q_DISABLE_COPY_MOVE(VellumorProcess)

public:
    VellumorProcess();
    ~VellumorProcess();

    // Starts the program with these arguments; false when it could not be started.
    bool start(const QStringList& arguments = {}, const QStringList& extraEnvironment = {});

    // The main window has loaded: "bRun" reads "1". False when the deadline passed or the program
    // ended first.
    bool waitLoaded(int deadlineMs = 20000);

    // Ends the program as a desktop session does (SIGTERM) and waits for the exit; kills it when the
    // deadline passes. True when it ended by itself with exit code 0.
    bool stop(int deadlineMs = 15000);
};

} // namespace e2e
