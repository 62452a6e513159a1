#pragma once

#include <memory>

#include "HostParts.h"
#include "Tapi.h"
#include "Wave.h"

namespace svc {

// The main form's Tapi1 over the telephony control the line controller drives: one control, so the
// simulated line's socket and the line's state belong to one owner.
class TapiTelephony final : public TelephonyControl {
public:
    explicit TapiTelephony(std::shared_ptr<EzTapi::Tapi> tapi) : m_tapi(std::move(tapi)) {}
    int LineInitialize() override { return m_tapi->LineInitialize(); }
    QString ErrorText(int code) const override { return EzTapi::Tapi::ErrorText(code); }

private:
    std::shared_ptr<EzTapi::Tapi> m_tapi;
};

// The main form's Wave1: it only lists the PC's sound devices.
class WaveSoundDevices final : public SoundDeviceList {
public:
    WaveSoundDevices() { m_wave.Initialize(); }
    ~WaveSoundDevices() override { m_wave.Terminate(); }
    WaveSoundDevices(const WaveSoundDevices&) = delete;
    WaveSoundDevices& operator=(const WaveSoundDevices&) = delete;

    int DeviceCount() const override { return m_wave.DeviceCount(); }
    QString DeviceName(int index) const override {
        EzWave::WaveDeviceCaps caps;
        return m_wave.GetDeviceCaps(index, caps) == EzWave::WaveOk ? caps.Name : QString();
    }

private:
    EzWave::Wave m_wave;
};

// Fills the speech form, the telephony control, the line controller and the sound devices of parts.
// The telephony control is made once, on first need, and shared by Tapi1 and the line controller.
void addLineServiceParts(HostParts& parts);

} // namespace svc
