#pragma once

#include <functional>
#include <memory>

#include <QString>

// The parts the main form brings up in its start-up order but that live in other layers: the speech
// form, the web access server, the telephony interface, the line controller and the PC's sound
// devices. The program's owner hands them in; a part left empty is skipped where it would be used.
namespace svc {

class frmMain;

// The speech form (frmTTS) as the main form's speech commands use it.
class SpeechForm {
public:
    virtual ~SpeechForm() = default;
    virtual void TTSSetVoice(int voiceIndex) = 0;
    virtual void SetRate(int rate) = 0;
    virtual void SpeakIt(const QString& text, int soundDevice) = 0;
    virtual void StopSpeak() = 0;
    virtual void SaveTextToWav(const QString& text, const QString& wavePath, int soundDevice) = 0;
};

// A form the main form loads and unloads: loaded while the object lives, unloaded by its destruction.
class LoadedPart {
public:
    virtual ~LoadedPart() = default;
};

// The line controller (frmLine) as the main form's start-up uses it.
class LineForm : public LoadedPart {
public:
    virtual void OpenLine() = 0;
};

// The telephony control (Tapi1) as the main form's start-up uses it.
class TelephonyControl {
public:
    virtual ~TelephonyControl() = default;
    // 0 when the telephony interface is ready, else the error code.
    virtual int LineInitialize() = 0;
    virtual QString ErrorText(int code) const = 0;
};

// The PC's sound devices as a wave control lists them (Wave1).
class SoundDeviceList {
public:
    virtual ~SoundDeviceList() = default;
    virtual int DeviceCount() const = 0;
    // The name GetDeviceCaps gives for the index; empty when there is no such device.
    virtual QString DeviceName(int index) const = 0;
};

struct HostParts {
    // frmTTS; loaded at start-up step 4, unloaded last.
    std::function<std::unique_ptr<SpeechForm>()> loadSpeech;
    // frmHTTP; reads its options from the main form (RCWWWPort, ...) while it loads.
    std::function<std::unique_ptr<LoadedPart>(frmMain&)> loadWeb;
    // Tapi1.
    std::function<std::unique_ptr<TelephonyControl>()> makeTelephony;
    // frmLine; loaded after a successful LineInitialize.
    std::function<std::unique_ptr<LineForm>(frmMain&)> loadLine;
    // Wave1.
    std::function<std::unique_ptr<SoundDeviceList>()> makeSoundDevices;
};

} // namespace svc
