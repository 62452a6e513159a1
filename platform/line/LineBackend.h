#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

namespace EzTapi {

// A line device's capabilities, as the line service and the desktop's device lists read them.
struct LineDevCaps {
    QString deviceName;
    bool tapiCapability = false;
    bool voiceCapability = false;
    bool secondCapability = false; // the flag after the voice capability: the "recommended" test
    bool monitorDigits = false;
    bool generateDigits = false;
};

// What the line control needs from the telephone hardware: the devices, opening and closing one, the
// ids of its audio and serial devices, and the far end's actions. The simulated line and the voice
// modems are the real ones; tests hand the control a fake.
class LineBackend {
public:
    // The far end's actions on a device, delivered on the main thread. Each answers false when the
    // line refuses it in its current state (the backend may tell the far end so).
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual bool callerOffer(int line) = 0;
        virtual bool callerRing(int line) = 0;
        virtual bool callerId(int line, const QString& number, const QString& name) = 0;
        virtual bool callerDigit(int line, const QString& digit) = 0;
        virtual bool callerHangup(int line) = 0;
        virtual bool callerAnswer(int line) = 0;
        // Devices found since the last initialisation (a search that runs on): the whole list now.
        virtual void devicesChanged(const QStringList& devices) { Q_UNUSED(devices); }
        // The open line's device went away (unplugged, or it stopped answering); the line is closed.
        virtual void lineLost(int line) { Q_UNUSED(line); }
        // An open that answered Open::Pending has ended: the line is open, or it could not be opened.
        virtual void lineOpened(int line, bool opened) {
            Q_UNUSED(line);
            Q_UNUSED(opened);
        }
        // The backend handles a far-end action from callerEventsBegin() on; at callerEventsDone()
        // nothing of its own is under way any more, and what the action brought may reach the owner
        // then rather than on a later turn of the event loop. A backend that never says so has its
        // events delivered on that later turn.
        virtual void callerEventsBegin() {}
        virtual void callerEventsDone() {}
    };

    virtual ~LineBackend() = default;

    virtual void setListener(Listener* listener) = 0;
    // Whether a device that is not open stays reachable by its far end (the simulated line's caller
    // hears "CLOSED"); set before the first initialisation. Off in a program that only lists the
    // devices, which then holds a device only while it has it open.
    virtual void setReachableWhileClosed(bool reachable) { Q_UNUSED(reachable); }

    // Starts using the devices and lists them (read anew each time); an empty list means none can be used,
    // unless devices are still being looked for.
    virtual QStringList initialize() = 0;
    // Devices are still being looked for; devicesChanged() tells the list when the search is done.
    virtual bool discovering() const { return false; }
    // The flags of a listed device; the device name is filled in by the caller.
    virtual void capabilities(int line, LineDevCaps& caps) const {
        Q_UNUSED(line);
        caps.tapiCapability = caps.voiceCapability = caps.secondCapability = true;
        caps.monitorDigits = caps.generateDigits = true;
    }
    virtual void shutdown() = 0;

    // Opened now; refused; or opening on the device's own thread, told by lineOpened() when done (a
    // voice modem answers its commands in its own time, and the line control's thread waits for none).
    enum class Open { Opened, Refused, Pending };
    virtual Open openLine(int line, int privileges, int mediaModes) = 0;
    // The device is there (a voice modem may be unplugged, or have stopped answering).
    virtual bool present(int line) const {
        Q_UNUSED(line);
        return true;
    }
    // Also ends an open still pending: its lineOpened() does not come.
    virtual void closeLine(int line) = 0;

    // Device class 1 wave input, 2 wave output, 22 the modem's serial port number; -1 when there is none.
    virtual int deviceId(int line, int deviceClass) const = 0;

    // What the line does, told to the far end: "ANSWERED", "DIALED <number>", "DROPPED", "IDLE",
    // "MONITOR ON", "MONITOR OFF".
    virtual void report(int line, const QString& event) = 0;
};

} // namespace EzTapi
