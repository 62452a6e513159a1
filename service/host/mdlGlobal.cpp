/*
 * Defines values that other code reads and sets directly, with no lock, and helpers for pauses,
 * file-name text, day folders and device lookup. Main fills sAppName and sAppPath before it
 * creates the main form. The form helpers share one list of names: a load adds an entry, an unload
 * takes one away.
 */
#include "mdlGlobal.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <QDate>
#include <QStringList>

#include "FolderKey.h"
#include "HostParts.h"

namespace svc::mdlGlobal {

QString sAppName;
QString sAppPath;
int lSoundDev = 0;
bool bCallerIdByTapi = true;
int lCommPort = 0;
QString sATCommands;

namespace {

QStringList& loadedForms() {
    static QStringList forms;
    return forms;
}

qint64 tickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The rounding makes the pause approximate: Wait(5) at tick 12340 gives 123.4 + 5 = 128.4, so
// target 128, and it returns from tick 12801, after 461 ms.
void Wait(int tenths) {
    // The target is counted in whole tenths of the tick count, halves to the even neighbour; the
    // steady clock never wraps, so the wait cannot end early or hang when a 32-bit tick would.
    const double target = std::nearbyint(static_cast<double>(tickCount()) / 100.0 + tenths);
    for (;;) {
        const qint64 now = tickCount();
        if (static_cast<double>(now) / 100.0 > target)
            return;
        // The extra millisecond carries the sleep past the target, which the strict test above
        // needs.
        const auto left = static_cast<qint64>(target * 100.0) - now + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(left, 1)));
    }
}

QString DateToFileText(const QString& sDate, const QString& sTime, bool bDashes) {
    // Each separator becomes "-" or is dropped.
    const auto appendPart = [bDashes](QString& text, const QString& part, QChar separator) {
        for (const QChar c : part) {
            if (c != separator)
                text += c;
            else if (bDashes)
                text += u'-';
        }
    };
    QString text;
    appendPart(text, sDate, u'/');
    if (sTime.isEmpty())
        return text;
    // Without dashes nothing parts date from time: "12/31/2024" and "9:05:00" give
    // "1231202490500", with them "12-31-2024_9-05-00".
    if (bDashes)
        text += u'_';
    appendPart(text, sTime, u':');
    return text;
}

void MakeDayFolder(const QString& base) {
    MakeDayFolder(base, QDate::currentDate());
}

void MakeDayFolder(const QString& base, QDate day) {
    common::makeDayFolder(base, day);
}

bool IsFormLoaded(const QString& formName) {
    return loadedForms().contains(formName, Qt::CaseSensitive);
}

void FormLoaded(const QString& formName) {
    loadedForms().append(formName);
}

void FormUnloaded(const QString& formName) {
    // Removes a single entry, so a name loaded twice stays loaded until its second unload.
    loadedForms().removeOne(formName);
}

int GetWaveDeviceIndex(const SoundDeviceList& wave, const QString& deviceName) {
    // Index 0 is also a real device's, so callers cannot tell a miss from a match there.
    int found = 0;
    for (int index = 0; index < wave.DeviceCount(); ++index) {
        if (wave.DeviceName(index) == deviceName)
            found = index;
    }
    return found;
}

QString YesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace svc::mdlGlobal
