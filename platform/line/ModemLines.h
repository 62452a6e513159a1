#pragma once

#include <memory>

#include <QString>

#include "LineBackend.h"

class LineAudioPort;

namespace EzTapi {

// The voice modems as the line control's devices after its simulated ones (LineBackends).
class ModemLines : public LineBackend {
public:
    // The line index of the first modem among all the line control's devices, for the wave ids of
    // the modems' lines (1000 + line index).
    virtual void setFirstLine(int first) = 0;
};

// What the voice modems take from the program they run in: its journal, its line audio ports and its
// program folder. The modem module (libmodems.so) is handed it when it is loaded and holds no copies of
// them; the tests and modemcheck, which link the modem code, hand in the program's own
// (ProgramModemHost.h).
struct ModemHost {
    void (*journal)(const QString& source, const QString& text, qint32 number);
    std::shared_ptr<LineAudioPort> (*audioPort)(int waveId);
    void (*publishAudio)(int waveId, std::shared_ptr<LineAudioPort> port);
    void (*withdrawAudio)(int waveId);
    QString (*programFolder)();
};

// The module's entry "vellumorModemLines": a new modem backend, owned by the caller.
using MakeModemLines = ModemLines* (*)(const ModemHost& host);

} // namespace EzTapi
