#include "SoundDevices.h"

#include <QFile>
#include <QMutex>

#include "AppPaths.h"
#include "AudioDevices.h"

namespace SoundDevices {

namespace {

const QString NullDeviceName = QStringLiteral("Null Sound Device");

bool nullAsked() {
    return qEnvironmentVariable("VELLUMOR_SOUND") == u"null";
}

} // namespace

QStringList names() {
    if (nullAsked())
        return {NullDeviceName};
    QStringList list;
    for (const QAudioDevice& device : EzWave::detail::outputDevices())
        list << device.description();
    return list.isEmpty() ? QStringList{NullDeviceName} : list;
}

bool isNull() {
    return nullAsked() || EzWave::detail::outputDevices().isEmpty();
}

void logNull(const QString& line) {
    static QMutex lock;
    QMutexLocker locker(&lock);
    QFile file(common::appPath() + QStringLiteral("/.sound.log"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

} // namespace SoundDevices
