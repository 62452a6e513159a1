#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "ProgramProcess.h"

namespace e2e {

class ChannelTap;
class ChannelSender;

// The line service started as a plain process ("-gc") in the program folder VELLUMOR_HOME names,
// with the null sound device. Its standard error is kept and written to the test log when it ends
// unexpectedly or a test failed while it ran. The destructor stops it.
class DunlivoProcess : public ProgramProcess {
    Q_DISABLE_COPY_MOVE(DunlivoProcess)

public:
    DunlivoProcess();
    ~DunlivoProcess();

    // Starts the program; false when it could not be started.
    bool start(const QStringList& extraEnvironment = {});
    // As start, with other command-line arguments than "-gc" (none: as the service manager would).
    bool startWithArguments(const QStringList& arguments, const QStringList& extraEnvironment = {});

    // The main form is up: its process channel (105) takes connections. False when the deadline passed
    // or the program ended first.
    bool waitLoaded(int deadlineMs = 15000);

    // The line service is up with its line: the simulated line's socket exists and a "HELLO" on the
    // command channel is answered by "LineStatus" on the report channel. `reports` is the test's own
    // tap on 107 (the answer is consumed from it); without one, a tap is held for the wait only.
    // Returns the "LineStatus" text, empty when the deadline passed or the program ended first.
    QString waitStarted(int deadlineMs = 15000, ChannelTap* reports = nullptr);

    // "UNLOAD" on 105, then waits for the exit; kills the program when the deadline passes.
    // True when it ended by itself with exit code 0.
    bool stop(int deadlineMs = 15000);

    // One of the desktop program's texts to the line service's main form (105); true when taken.
    bool sendProcessCommand(const QString& text);

    // The built executable.
    static QString executable();

private:
    std::unique_ptr<ChannelSender> m_sender;
};

} // namespace e2e
