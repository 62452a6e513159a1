#include "ModemLineFixture.h"

#include <algorithm>

#include <QElapsedTimer>

#include "ModemBackend.h"
#include "ProgramModemHost.h"

namespace modemline {

// The line's waits, short enough for a test to see them end.
EzTapi::modem::SessionTiming shortTiming() {
    EzTapi::modem::SessionTiming timing;
    timing.commandMs = 1500;
    timing.ringGapMs = 800;
    return timing;
}

// The simulated lines and the modems, the modems with the short timing unless told.
std::unique_ptr<EzTapi::LineBackends> lineDevices(EzTapi::modem::SessionTiming timing) {
    using EzTapi::modem::ModemBackend;
    return std::make_unique<EzTapi::LineBackends>(
        std::make_unique<ModemBackend>(EzTapi::programModemHost(), timing));
}

// Plays samples into the line in real time, as the wave layer does: a block of a tenth of a second
// at a time, one block ahead.
void playInto(LineAudioPort& port, const std::vector<int16_t>& samples) {
    port.report(u"PLAY test"_s);
    QElapsedTimer clock;
    clock.start();
    size_t written = 0;
    while (written < samples.size()) {
        const size_t due = std::min(samples.size(), size_t(clock.elapsed() / 100 + 1) * 800);
        if (due > written) {
            port.writeOutput(samples.data() + written, int(due - written));
            written = due;
        }
        QTest::qWait(10);
    }
    port.report(u"PLAYEND test done"_s);
}

// Records from the line in real time, as the wave layer does, for `ms` milliseconds; `started` runs
// once the recording has started.
std::vector<int16_t> recordFrom(LineAudioPort& port, int ms, const std::function<void()>& started) {
    port.report(u"RECORD test"_s);
    started();
    std::vector<int16_t> samples;
    QElapsedTimer clock;
    clock.start();
    qint64 blocks = 0;
    while (clock.elapsed() < ms) {
        // A block the line has not brought yet is taken when it comes.
        for (; blocks < clock.elapsed() / 100 && port.inputReady(800); ++blocks) {
            int16_t block[800];
            port.readInput(block, 800);
            samples.insert(samples.end(), block, block + 800);
        }
        QTest::qWait(10);
    }
    port.report(u"RECORDEND test"_s);
    return samples;
}

} // namespace modemline
