#pragma once

#include <QString>
#include <cstdint>
#include <memory>

// The audio of an open line as the wave and speech layers see it: 8 kHz, 16-bit, mono.
// A port is found by the wave device id the line control hands out (LineGetID(1) and (2) = 1000 + index).
// Every member is thread-safe: the wave and speech workers call them from their own threads.
class LineAudioPort {
public:
    virtual ~LineAudioPort() = default;

    // The port of a line wave id, or null when no open line has that id.
    static std::shared_ptr<LineAudioPort> forWaveId(int waveId);

    // The line backend publishes a port while its line is open and withdraws it on close;
    // tests publish fakes the same way.
    static void publish(int waveId, std::shared_ptr<LineAudioPort> port);
    static void withdraw(int waveId);

    // What the caller says, in real time from when it was given; silence after its end.
    // Fills n samples; the recorder asks once per block it records.
    virtual void readInput(int16_t* samples, int n) = 0;
    // Whether n samples of what the caller says are there to be read. A line that hears by its own
    // clock always has them; a device whose bytes come late has them once they came, and the recorder
    // waits for them rather than filling in silence.
    virtual bool inputReady(int n) const {
        Q_UNUSED(n);
        return true;
    }

    // What is played or spoken into the line: kept for the caller (the line's -out.wav).
    virtual void writeOutput(const int16_t* samples, int n) = 0;

    // Event lines reported to the caller: "PLAY <path>", "PLAYEND <path> done|stopped", "RECORD <path>",
    // "RECORDEND <path>", "SAY <text>", "SAYEND done|purged".
    virtual void report(const QString& event) = 0;
};
