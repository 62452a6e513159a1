#include "DunlivoProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "LineCaller.h"
#include "AppPaths.h"
#include "ProgramFolder.h"

using namespace Qt::StringLiterals;

namespace e2e {

DunlivoProcess::DunlivoProcess() : m_sender(std::make_unique<ChannelSender>()) {
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_errors += m_process.readAllStandardError(); });
    QObject::connect(&m_process, &QProcess::finished, &m_process,
                     [this](int code, QProcess::ExitStatus status) {
                         if (!m_stopping || status != QProcess::NormalExit || code != 0)
                             logErrors(status == QProcess::NormalExit ? "ended" : "crashed");
                     });
}

DunlivoProcess::~DunlivoProcess() {
    if (isRunning())
        stop();
    if (QTest::currentTestFailed() && !m_logged)
        logErrors("ran during a failed test");
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
}

QString DunlivoProcess::executable() {
    return ProgramFolder::programDir() + u"/Dunlivo"_s;
}

bool DunlivoProcess::start(const QStringList& extraEnvironment) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VELLUMOR_HOME"_s, common::appPath());
    environment.insert(u"VELLUMOR_SOUND"_s, u"null"_s);
    environment.remove(u"VELLUMOR_SERVICE"_s);
    for (const QString& entry : extraEnvironment)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(common::appPath());
    m_stopping = false;
    m_logged = false;
    m_errors.clear();
    m_process.start(executable(), {u"-gc"_s});
    if (!m_process.waitForStarted()) {
        qWarning("Dunlivo did not start: %s", qPrintable(m_process.errorString()));
        return false;
    }
    return true;
}

bool DunlivoProcess::waitLoaded(int deadlineMs) {
    return QTest::qWaitFor(
               [this] { return !isRunning() || m_sender->reachable(ChannelProtocol::ProcessChannel); },
               deadlineMs) &&
           isRunning();
}

QString DunlivoProcess::waitStarted(int deadlineMs, ChannelTap* reports) {
    const QDeadlineTimer deadline(deadlineMs);
    std::unique_ptr<ChannelTap> ownTap;
    if (!reports) {
        ownTap = std::make_unique<ChannelTap>(ChannelProtocol::ReportChannel);
        reports = ownTap.get();
    }
    const QString socket = LineCaller::socketPathFor(0);
    const bool lineThere = QTest::qWaitFor(
        [&] {
            return !isRunning() ||
                   (QFile::exists(socket) && m_sender->reachable(ChannelProtocol::CommandChannel));
        },
        int(deadline.remainingTime()));
    if (!lineThere || !isRunning())
        return {};
    // A report sent before our tap listened is lost: ask again until one arrives.
    while (isRunning() && !deadline.hasExpired()) {
        m_sender->send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString());
        const QString status = reports->waitFor(ChannelProtocol::LineStatus.toString(),
                                                int(qMin<qint64>(1000, deadline.remainingTime())));
        if (!status.isEmpty())
            return status;
    }
    return {};
}

bool DunlivoProcess::stop(int deadlineMs) {
    if (!isRunning())
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_stopping = true;
    m_sender->send(ChannelProtocol::ProcessChannel, ChannelProtocol::UNLOAD.toString());
    // The event loop keeps running, so taps still collect what the line service says on its way out.
    if (!QTest::qWaitFor([this] { return !isRunning(); }, deadlineMs)) {
        qWarning("Dunlivo did not end within %d ms after UNLOAD; killing it", deadlineMs);
        m_process.kill();
        m_process.waitForFinished(5000);
        logErrors("was killed");
        return false;
    }
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QString DunlivoProcess::errorOutput() {
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

void DunlivoProcess::logErrors(const char* why) {
    m_logged = true;
    const QString errors = errorOutput();
    qWarning("Dunlivo %s (exit code %d)%s%s", why, m_process.exitCode(),
             errors.isEmpty() ? ", no error output" : ":\n", qPrintable(errors));
}

} // namespace e2e
