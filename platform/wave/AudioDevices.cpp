/*
 * Finds Qt's audio devices and builds the 16-bit format they are opened with. The outputs are
 * queried afresh on each call, so an index can mean another device once the default changes.
 */
#include "AudioDevices.h"

#include <QMediaDevices>

namespace EzWave::detail {

QList<QAudioDevice> outputDevices() {
    QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    const QAudioDevice preferred = QMediaDevices::defaultAudioOutput();
    const auto it = std::find(devices.begin(), devices.end(), preferred);
    if (it != devices.end() && it != devices.begin()) {
        // Copied first because erase invalidates the iterator; A, B, C with default C becomes C,
        // A, B.
        const QAudioDevice device = *it;
        devices.erase(it);
        devices.prepend(device);
    }
    return devices;
}

QAudioDevice outputDevice(int index) {
    const QList<QAudioDevice> devices = outputDevices();
    if (index == -1)
        index = 0;
    if (index < 0 || index >= devices.size())
        return {};
    return devices.at(index);
}

QAudioDevice inputDevice() {
    return QMediaDevices::defaultAudioInput();
}

QAudioFormat pcmFormat(int rate, int channels) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace EzWave::detail
