/*
 * Builds the ModemHost on the first call and returns that same object afterwards. The entries are
 * positional: their order has to follow ModemHost.
 */
#include "ProgramModemHost.h"

#include "AppPaths.h"
#include "Journal.h"
#include "LineAudio.h"

namespace EzTapi {

const ModemHost& programModemHost() {
    static const ModemHost host{
        [](const QString& source, const QString& text, qint32 number) {
            common::writeSystemJournal(source, text, number);
        },
        &LineAudioPort::forWaveId,
        &LineAudioPort::publish,
        &LineAudioPort::withdraw,
        &common::appPath,
    };
    return host;
}

} // namespace EzTapi
