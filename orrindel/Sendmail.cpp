#include "Sendmail.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include "OutsideText.h"

using namespace Qt::StringLiterals;

namespace orrindel {

namespace {

// How much of the program's standard error is kept: the journal takes its first line only.
constexpr qsizetype KeptComplaint = 4096;

// The program's first line on standard error, one line and not too long for a journal line.
QString firstComplaint(const QByteArray& complaint) {
    const QString text = QString::fromUtf8(complaint).trimmed();
    const QString line = text.section(u'\n', 0, 0).trimmed().left(300);
    return line.isEmpty() ? QString() : u": "_s + common::journalEscaped(line);
}

} // namespace

QString sendmailProgram() {
    const QString chosen = qEnvironmentVariable("VELLUMOR_SENDMAIL");
    if (!chosen.isEmpty())
        return chosen;
    const QString inPath = QStandardPaths::findExecutable(u"sendmail"_s);
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(u"sendmail"_s, {u"/usr/sbin"_s, u"/usr/lib"_s});
}

SendResult sendThroughSendmail(const QString& program, const QByteArray& mail,
                               std::chrono::milliseconds limit) {
    if (program.isEmpty())
        return {false, u"no sendmail program is installed"_s};
    const QDeadlineTimer deadline(limit);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {u"-t"_s, u"-i"_s});
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime())))
        return {false, u"cannot start "_s + program + u": "_s + process.errorString()};
    process.write(mail);
    process.closeWriteChannel();

    // Read as it comes, the head kept and the rest dropped: a program that writes without end must not
    // grow this one.
    QByteArray complaint;
    const auto readComplaint = [&] { complaint += process.readAll().left(KeptComplaint - complaint.size()); };
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
            return {false, program + u" was still running after "_s + QString::number(seconds) +
                               u" s and was ended"_s};
        }
        const int wait = static_cast<int>(qMax<qint64>(1, deadline.remainingTime()));
        // Its standard error closed, the wait returns at once: then only its end is left to wait for.
        if (!process.waitForReadyRead(wait) && process.state() != QProcess::NotRunning)
            process.waitForFinished(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        readComplaint();
    }
    readComplaint();
    if (process.exitStatus() != QProcess::NormalExit)
        return {false, program + u" crashed"_s + firstComplaint(complaint)};
    if (process.exitCode() != 0)
        return {false, program + u" ended with exit code "_s + QString::number(process.exitCode()) +
                           firstComplaint(complaint)};
    return {true, {}};
}

} // namespace orrindel
