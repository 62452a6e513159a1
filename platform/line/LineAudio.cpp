/*
 * Keeps the process-wide table from wave ids to audio ports, with each access under one mutex. A
 * reader gets its own shared reference, so a port withdrawn meanwhile lives until that reader lets
 * go.
 */
#include "LineAudio.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex& portsLock() {
    static QMutex lock;
    return lock;
}

QHash<int, std::shared_ptr<LineAudioPort>>& ports() {
    static QHash<int, std::shared_ptr<LineAudioPort>> map;
    return map;
}

} // namespace

std::shared_ptr<LineAudioPort> LineAudioPort::forWaveId(int waveId) {
    QMutexLocker locker(&portsLock());
    return ports().value(waveId);
}

void LineAudioPort::publish(int waveId, std::shared_ptr<LineAudioPort> port) {
    QMutexLocker locker(&portsLock());
    ports().insert(waveId, std::move(port));
}

void LineAudioPort::withdraw(int waveId) {
    QMutexLocker locker(&portsLock());
    ports().remove(waveId);
}
