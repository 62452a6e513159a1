/*
 * Tells which sound devices there are, asking the environment variable first and the sound card
 * second, and appends the null device's lines to its log.
 */
#include "SoundDevices.h"

#include <QFile>
#include <QMutex>

#include "AppPaths.h"
#include "SoundCard.h"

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
    if (soundcard::Backend* card = soundcard::backend()) {
        for (const std::shared_ptr<const soundcard::Device>& device : card->outputs())
            list << device->description();
    }
    // The list is never empty, so index 0 names a device even where isNull() is true.
    return list.isEmpty() ? QStringList{NullDeviceName} : list;
}

bool isNull() {
    if (nullAsked())
        return true;
    soundcard::Backend* card = soundcard::backend();
    return !card || card->outputs().empty();
}

void logNull(const QString& line) {
    // One lock serves every caller in the process, so lines from different threads do not mix. The
    // file is opened anew for each line, which is dropped when that fails.
    static QMutex lock;
    QMutexLocker locker(&lock);
    QFile file(common::appPath() + QStringLiteral("/.sound.log"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

} // namespace SoundDevices
