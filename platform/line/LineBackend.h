#pragma once

#include <QString>
#include <QStringList>

namespace EzTapi {

// What the line control needs from the telephone hardware: the devices, opening and closing one, the
// ids of its audio and serial devices, and the far end's actions. The simulated line is the real one
// here; tests hand the control a fake.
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
    };

    virtual ~LineBackend() = default;

    virtual void setListener(Listener* listener) = 0;

    // Starts using the devices and lists them (read anew each time); an empty list means none can be used.
    virtual QStringList initialize() = 0;
    virtual void shutdown() = 0;

    virtual bool openLine(int line, int privileges, int mediaModes) = 0;
    virtual void closeLine(int line) = 0;

    // Device class 1 wave input, 2 wave output, 22 the modem's serial port number; -1 when there is none.
    virtual int deviceId(int line, int deviceClass) const = 0;

    // What the line does, told to the far end: "ANSWERED", "DIALED <number>", "DROPPED", "IDLE",
    // "MONITOR ON", "MONITOR OFF".
    virtual void report(int line, const QString& event) = 0;
};

} // namespace EzTapi
