#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace e2e {

// A program that fakes a device for a test (the modem emulators): the test plays it with commands
// on its standard input, one a line, and it tells what happens one line at a time on its standard
// output. The end of its input ends it.
class EmulatorProcess {
    Q_DISABLE_COPY_MOVE(EmulatorProcess)

public:
    // Waits until the program has taken every command given before ("SYNC", answered "SYNC"); false on
    // timeout.
    bool sync(int deadlineMs = 10000);
    // Reads the program's output until `done` holds, without running the event loop: what is posted to
    // the test's thread meanwhile waits, as behind a busy thread. False on timeout.
    bool waitWithoutEvents(const std::function<bool()>& done, int deadlineMs = 10000);

protected:
    EmulatorProcess();
    virtual ~EmulatorProcess();

    // Starts the program and waits until `ready` holds; false when either fails within the deadline.
    bool launch(const QString& program, const QStringList& arguments, const std::function<bool()>& ready,
                int deadlineMs);
    void command(const QByteArray& line);
    // One line of the program's output, "SYNC" aside.
    virtual void outputLine(const QString& line) = 0;

private:
    void readOutput();

    QByteArray m_pending;
    int m_syncs = 0;
    QProcess m_process;
};

} // namespace e2e
