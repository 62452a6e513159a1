#include "OrrindelProcess.h"

#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"

namespace e2e {

OrrindelProcess::OrrindelProcess() : ProgramProcess(ChannelProtocol::ProgramOrrindel.toString()) {}

OrrindelProcess::~OrrindelProcess() {
    if (isRunning())
        stop();
}

bool OrrindelProcess::start(const QStringList& arguments, const QStringList& extraEnvironment) {
    m_sender = std::make_unique<ChannelSender>();
    return launch(arguments, extraEnvironment);
}

bool OrrindelProcess::waitLoaded(int deadlineMs) {
    return QTest::qWaitFor(
               [this] { return !isRunning() || m_sender->reachable(ChannelProtocol::MailHelperChannel); },
               deadlineMs) &&
           isRunning();
}

bool OrrindelProcess::send(const QString& text) {
    return m_sender && m_sender->send(ChannelProtocol::MailHelperChannel, text);
}

bool OrrindelProcess::sendMail(const QStringList& fields) {
    return send(ChannelProtocol::mailText(ChannelProtocol::SENDMAIL, fields));
}

void OrrindelProcess::leaveChannel() {
    m_sender.reset();
}

bool OrrindelProcess::stop(int deadlineMs) {
    return end([this] { send(ChannelProtocol::UNLOAD.toString()); }, "UNLOAD", deadlineMs);
}

} // namespace e2e
