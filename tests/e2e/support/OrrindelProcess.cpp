/*
 * Fits the general channel program to Orrindel by giving it a name, a channel and a closing text,
 * and builds its mail requests.
 */
#include "OrrindelProcess.h"

#include "ChannelProtocol.h"

namespace e2e {

OrrindelProcess::OrrindelProcess()
    : ChannelProgramProcess(ChannelProtocol::ProgramOrrindel.toString(), ChannelProtocol::MailHelperChannel,
                            ChannelProtocol::UNLOAD.toString()) {}

bool OrrindelProcess::sendMail(const QStringList& fields) {
    return send(ChannelProtocol::mailText(ChannelProtocol::SENDMAIL, fields));
}

} // namespace e2e
