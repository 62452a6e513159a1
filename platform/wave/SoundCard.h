#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QtGlobal>

// The PC's sound card: Qt Multimedia's audio devices, in a module of their own (soundcard) loaded the
// first time a real sound device is asked for. A program on the null device never loads it, nor the
// desktop audio stack that comes with it.
namespace soundcard {

// A device as found on the owner's thread; it is opened on the thread that feeds or reads it.
class Device {
public:
    virtual ~Device() = default;
    virtual QString description() const = 0;
    // Takes interleaved 16-bit samples at this rate and channel count.
    virtual bool takes(int rate, int channels) const = 0;
    virtual int preferredRate() const = 0;
    virtual int maximumChannels() const = 0;
};

// An output fed block by block from the thread that opened it.
class Output {
public:
    virtual ~Output() = default;
    // Writes as many whole frames as the output takes now; returns the frames taken.
    virtual qint64 write(const int16_t* samples, qint64 frames) = 0;
    virtual qint64 bufferedFrames() const = 0;
    // Everything written has been played, or the output stopped.
    virtual bool drained() const = 0;
    // The output stopped on an error of its device.
    virtual bool failed() const = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

// An input read as 8 kHz mono 16-bit, block by block, on the thread that opened it.
class Input {
public:
    virtual ~Input() = default;
    // Fills n samples when that many have arrived; false otherwise.
    virtual bool read(int16_t* samples, int n) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The outputs, the default first.
    virtual std::vector<std::shared_ptr<const Device>> outputs() = 0;
    // Null when there is no input.
    virtual std::shared_ptr<const Device> defaultInput() = 0;
    // Null when the device cannot be opened with this format.
    virtual std::unique_ptr<Output> openOutput(const Device& device, int rate, int channels) = 0;
    virtual std::unique_ptr<Input> openInput(const Device& device) = 0;
};

// The module, loaded on first need; null when it cannot be loaded (no sound card then).
Backend* backend();

// Output `index` (-1 = the default), or the first output of that description; null when there is none.
std::shared_ptr<const Device> output(int index);
std::shared_ptr<const Device> outputNamed(const QString& description);

} // namespace soundcard
