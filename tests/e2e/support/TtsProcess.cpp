/*
 * Hands the base class the program, its channel and the closing command.
 */
#include "TtsProcess.h"

#include "ChannelProtocol.h"

namespace e2e {

TtsProcess::TtsProcess()
    : ChannelProgramProcess(ChannelProtocol::ProgramTts.toString(), ChannelProtocol::SpeechHelperChannel,
                            ChannelProtocol::Tts::ULD.toString()) {}

} // namespace e2e
