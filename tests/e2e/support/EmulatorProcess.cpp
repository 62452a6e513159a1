/*
 * Exchanges text lines with a child process: commands go to its standard input, and readOutput
 * cuts its standard output into lines for outputLine. A line "SYNC" is the exception, counted
 * against the requests sync has sent. launch must succeed before commands are written, and its
 * ready test is polled while the event loop delivers output.
 */
#include "EmulatorProcess.h"

#include <QDeadlineTimer>
#include <QTest>

namespace e2e {

EmulatorProcess::EmulatorProcess() {
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

EmulatorProcess::~EmulatorProcess() {
    // Nothing it says on its way out reaches the derived object, which is gone already.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input gives the child the chance to leave by itself; it is killed after five seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool EmulatorProcess::launch(const QString& program, const QStringList& arguments,
                             const std::function<bool()>& ready, int deadlineMs) {
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(deadlineMs)) {
        qWarning("%s did not start: %s", qPrintable(program), qPrintable(m_process.errorString()));
        return false;
    }
    return QTest::qWaitFor(ready, deadlineMs);
}

void EmulatorProcess::command(const QByteArray& line) {
    m_process.write(line + '\n');
}

bool EmulatorProcess::sync(int deadlineMs) {
    // Counts unanswered requests. After a timeout one stays open, so the next call raises the
    // count to 2 and waits for both replies.
    ++m_syncs;
    command("SYNC");
    return QTest::qWaitFor([this] { return m_syncs == 0; }, deadlineMs);
}

bool EmulatorProcess::waitWithoutEvents(const std::function<bool()>& done, int deadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        // At least 1 ms, so a deadline running out between the two checks does not give a zero or
        // negative wait.
        const int left = int(std::max<qint64>(1, deadline.remainingTime()));
        // With no event loop running, these blocking calls move the data. They still emit the
        // ready-read signal, so readOutput runs inside them and can change what done() sees.
        if (m_process.bytesToWrite() > 0)
            m_process.waitForBytesWritten(left);
        else
            m_process.waitForReadyRead(left);
    }
    return true;
}

void EmulatorProcess::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    // A line leaves m_pending after outputLine has returned, so outputLine must not run the event
    // loop or wait on the process: readOutput would meet the same line again.
    for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0; m_pending.remove(0, end + 1)) {
        const QString text = QString::fromUtf8(m_pending.left(end));
        if (text == u"SYNC")
            --m_syncs;
        else
            outputLine(text);
    }
}

} // namespace e2e
