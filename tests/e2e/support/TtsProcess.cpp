#include "TtsProcess.h"

#include <QTest>

#include "ChannelProtocol.h"
#include "ChannelTap.h"

using namespace Qt::StringLiterals;

namespace e2e {

TtsProcess::TtsProcess() : ProgramProcess(ChannelProtocol::ProgramTts.toString()) {}

TtsProcess::~TtsProcess() {
    if (isRunning())
        stop();
}

bool TtsProcess::start(const QStringList& arguments, const QStringList& extraEnvironment) {
    m_sender = std::make_unique<ChannelSender>();
    return launch(arguments, extraEnvironment);
}

bool TtsProcess::waitLoaded(int deadlineMs) {
    return QTest::qWaitFor(
               [this] { return !isRunning() || m_sender->reachable(ChannelProtocol::SpeechHelperChannel); },
               deadlineMs) &&
           isRunning();
}

bool TtsProcess::send(const QString& command) {
    return m_sender && m_sender->send(ChannelProtocol::SpeechHelperChannel, command);
}

void TtsProcess::leaveChannel() {
    m_sender.reset();
}

bool TtsProcess::stop(int deadlineMs) {
    return end([this] { send(ChannelProtocol::Tts::ULD.toString()); }, "ULD:", deadlineMs);
}

} // namespace e2e
