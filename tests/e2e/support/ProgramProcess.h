#pragma once

#include <functional>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace e2e {

// One program of the build started as a plain process in the program folder VELLUMOR_HOME names,
// with the null sound device. Its standard error is kept and written to the test log when it ends
// unexpectedly or a test failed while it ran. The destructor kills it when it still runs.
class ProgramProcess {
    Q_DISABLE_COPY_MOVE(ProgramProcess)

public:
    explicit ProgramProcess(const QString& program);
    ~ProgramProcess();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_process; }
    // Everything the program wrote on standard error so far.
    QString errorOutput();

    // Waits for the program to end by itself; true when it did within the deadline with exit code 0.
    // It is not killed when the deadline passes.
    bool waitEnded(int deadlineMs = 15000);

    // A signal (SIGTERM, SIGINT ...) and a wait for the exit, as a stop request; kills the program when
    // the deadline passes. True when it ended by itself with exit code 0.
    bool terminate(int signalNumber, int deadlineMs = 15000);
    // SIGKILL, as a crash or a power cut ends it: nothing of its own runs any more.
    void kill();

    // Lowers the running program's limit of open files (soft and hard); true when set.
    bool limitOpenFiles(int limit);
    // Before the start: the program is started as one that a file size limit may be set on later. It
    // ignores SIGXFSZ (which ends a program by default), so a write past the limit fails as on a disk
    // with no room left.
    void allowFileSizeLimit() { m_fileSizeLimit = true; }
    // The running program's limit of the size of any file it writes (soft and hard); true when set.
    bool limitFileSize(qint64 bytes);
    // Caps the running program's address space at what it has now plus headroom (bytes), soft and hard:
    // an allocation beyond it fails. True when set.
    bool limitAddressSpace(qint64 headroom);
    // The files the program holds open now; -1 when it cannot be told.
    int openFiles() const;
    // The names of the program's threads now (a Qt thread takes its object's name).
    QStringList threadNames() const;

    // Stops the program where it stands (SIGSTOP) and lets it go on again (SIGCONT): what it sent
    // before the freeze still arrives, nothing after it can. Ending it lets a frozen program go on first.
    bool freeze();
    bool thaw();

    // The built executable of a program.
    static QString executable(const QString& program);

protected:
    // Starts the program with these arguments; false when it could not be started.
    bool launch(const QStringList& arguments, const QStringList& extraEnvironment);
    // Asks the program to end, then waits for its exit and kills it when the deadline passes.
    // True when it ended by itself with exit code 0. `request` names what was asked, for the log.
    bool end(const std::function<void()>& ask, const char* request, int deadlineMs);

private:
    bool endedWell() const;
    void logErrors(const char* why);

    const QString m_program;
    QByteArray m_errors;
    bool m_stopping = false;
    bool m_logged = false;
    bool m_frozen = false;
    bool m_fileSizeLimit = false;
    // Last, so it goes first: its end is reported to handlers that use the members above.
    QProcess m_process;
};

// Ends a helper process the test started (an audio server, an X server): SIGTERM, then SIGKILL when
// it is still there after 5 s.
void stopHelper(QProcess& process);

} // namespace e2e
