#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "ModemQuirks.h"
#include "VoiceFormat.h"

class QSerialPort;

namespace EzTapi::modem {

// What probing found out about a voice modem: its name, formats and abilities.
struct ModemInfo {
    QString path;  // the port as listed
    QString model; // from AT+GMM, else ATI3
    QString name;  // the device name: "<model> (<port>)"
    int comPort = -1;
    std::vector<VoiceMethod> methods;  // AT+VSM=?
    std::optional<VoiceMethod> format; // the one the line takes; none: the line cannot be opened
    bool fullDuplex = false;           // AT+VTR=? answered OK, and AT+VTR was not refused on a call
    bool duplexRefused = false;        // AT+VTR=? answered OK, but AT+VTR was refused on a call
    bool detectsDigits = true;         // from AT+VLS=? when the modem tells
    bool generatesDigits = false;      // AT+VTS=? answered OK
    QString callerIdCommand;           // "AT+VCID=1", "AT#CID=1", or empty when the modem took neither
    QStringList callerIdAnswers;       // what it answered to them, in order
    FlowControl flow = FlowControl::None;
};

struct ProbeOutcome {
    enum class Kind { Found, NoAnswer, Garbage, NotVoice, InUse, Missing, Denied, NothingBehind, Failed };
    Kind kind = Kind::Failed;
    QString reason; // why it was skipped, for the journal
    ModemInfo info;
    qint64 elapsedMs = 0;
    // Each command and its answer, for modemcheck.
    QStringList transcript;
    bool found() const { return kind == Kind::Found; }
};

struct ProbeOptions {
    // The wait for the modem's first answer (to a short AT), counted from the start: a port that says
    // nothing (or only garbage) costs no more, its opening included.
    int answerMs = 900;
    // The wait for a reset (ATZ): a real modem takes seconds for it.
    int resetMs = 6000;
    // Each later command's wait, and the whole probe's.
    int commandMs = 1000;
    int totalMs = 20000;
    // A port another program holds is tried again meanwhile, within this time.
    int inUseMs = 800;
    // A built-in serial port must show a device behind it (DSR, CTS or DCD) before anything is sent.
    bool needSignals = false;
};

// The device name of a port's modem: the model, and the port without its /dev/.
QString deviceName(const QString& model, const QString& path);
// The port as the device name shows it.
QString portLabel(const QString& path);

// Probes one port, blocking: opens it, talks AT to it and closes it. Runs on any thread.
ProbeOutcome probeModem(const QString& path, const ProbeOptions& options = {});

// The modem's line settings for voice: 115200 baud, 8N1, the flow control it takes.
void configurePort(QSerialPort& port, FlowControl flow);

// Whether the port carries 16-bit voice (16,000 bytes a second at 8000 Hz): a serial line at 115,200
// baud carries 11,520, a USB modem's own port (ttyACM) and a pseudo-terminal are held to no baud rate.
// By the name the port is given (a link named ttyS1 is taken for a serial line), else the device's.
bool carriesLinear16(const QString& path);

} // namespace EzTapi::modem
