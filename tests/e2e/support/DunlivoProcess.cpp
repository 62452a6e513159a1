/*
 * Starts the line service and talks to it over its channels with one ChannelSender that lives as
 * long as this object. Two stages of readiness are told apart: waitLoaded needs the process
 * channel alone, while waitStarted also needs the line's socket, the command channel and an
 * answered HELLO. Stopping goes through the process channel, the one waitLoaded checks.
 */
#include "DunlivoProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "LineCaller.h"

using namespace Qt::StringLiterals;

namespace e2e {

DunlivoProcess::DunlivoProcess()
    : ProgramProcess(u"Dunlivo"_s), m_sender(std::make_unique<ChannelSender>()) {}

DunlivoProcess::~DunlivoProcess() {
    // Done here because UNLOAD needs m_sender, which is destroyed before the base class destructor
    // runs.
    if (isRunning())
        stop();
}

QString DunlivoProcess::executable() {
    return ProgramProcess::executable(u"Dunlivo"_s);
}

bool DunlivoProcess::start(const QStringList& extraEnvironment) {
    return startWithArguments({u"-gc"_s}, extraEnvironment);
}

bool DunlivoProcess::startWithArguments(const QStringList& arguments, const QStringList& extraEnvironment) {
    return launch(arguments, extraEnvironment);
}

bool DunlivoProcess::waitLoaded(int deadlineMs) {
    return QTest::qWaitFor(
               [this] { return !isRunning() || m_sender->reachable(ChannelProtocol::ProcessChannel); },
               deadlineMs) &&
           isRunning();
}

QString DunlivoProcess::waitStarted(int deadlineMs, ChannelTap* reports) {
    // One deadline covers both waits: if the socket takes 4000 of 15000 ms, 11000 remain for the
    // HELLO rounds.
    const QDeadlineTimer deadline(deadlineMs);
    // Released on every return, which frees the report channel for another receiving end.
    std::unique_ptr<ChannelTap> ownTap;
    if (!reports) {
        ownTap = std::make_unique<ChannelTap>(ChannelProtocol::ReportChannel);
        reports = ownTap.get();
    }
    const QString socket = LineCaller::socketPathFor(0);
    const bool lineThere = QTest::qWaitFor(
        [&] {
            // An ended program stops the wait too, hence the second isRunning test below. The
            // command channel is not tried until the socket file exists.
            return !isRunning() ||
                   (QFile::exists(socket) && m_sender->reachable(ChannelProtocol::CommandChannel));
        },
        int(deadline.remainingTime()));
    if (!lineThere || !isRunning())
        return {};
    // A report sent before our tap listened is lost: ask again until one arrives.
    while (isRunning() && !deadline.hasExpired()) {
        m_sender->send(ChannelProtocol::CommandChannel, ChannelProtocol::HELLO.toString());
        // Each round lasts at most a second, or less near the end: with 300 ms left it waits 300.
        // A LineStatus still unconsumed in the caller's tap is returned at once, even if it came
        // before this HELLO.
        const QString status = reports->waitFor(ChannelProtocol::LineStatus.toString(),
                                                int(qMin<qint64>(1000, deadline.remainingTime())));
        if (!status.isEmpty())
            return status;
    }
    return {};
}

bool DunlivoProcess::stop(int deadlineMs) {
    return end([this] { sendProcessCommand(ChannelProtocol::UNLOAD.toString()); }, "UNLOAD", deadlineMs);
}

bool DunlivoProcess::sendProcessCommand(const QString& text) {
    return m_sender->send(ChannelProtocol::ProcessChannel, text);
}

} // namespace e2e
