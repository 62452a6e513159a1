#pragma once

#include "ChannelProgramProcess.h"

namespace e2e {

// The speech program started as a plain process, and the sending half of a client on its channel 7.
// The client's receiving half, where the answers arrive, is the test's own ChannelTap on 7. tts ends
// when the last connection to its channel closes; stop() sends "ULD:".
class TtsProcess : public ChannelProgramProcess {
    Q_DISABLE_COPY_MOVE(TtsProcess)

public:
    TtsProcess();
};

} // namespace e2e
