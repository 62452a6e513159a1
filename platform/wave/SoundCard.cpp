/*
 * Finds the sound card's module and looks outputs up by index or by description, asking the module
 * for its list on every call and giving null when there is no module.
 */
#include "SoundCard.h"

#include "ProgramModule.h"

using namespace Qt::StringLiterals;

namespace soundcard {

Backend* backend() {
    // The static is set once, even when several threads call first; a failed load stays null and
    // is not tried again.
    static Backend* const loaded = [] {
        const auto entry =
            reinterpret_cast<Backend* (*)()>(common::moduleEntry(u"soundcard"_s, "vellumorSoundCard"));
        return entry ? entry() : nullptr;
    }();
    return loaded;
}

std::shared_ptr<const Device> output(int index) {
    Backend* card = backend();
    if (!card)
        return nullptr;
    const std::vector<std::shared_ptr<const Device>> devices = card->outputs();
    // The default output is first in the list, so -1 and 0 name the same device.
    if (index == -1)
        index = 0;
    if (index < 0 || index >= int(devices.size()))
        return nullptr;
    return devices.at(size_t(index));
}

std::shared_ptr<const Device> outputNamed(const QString& description) {
    Backend* card = backend();
    if (!card)
        return nullptr;
    for (const std::shared_ptr<const Device>& device : card->outputs()) {
        if (device->description() == description)
            return device;
    }
    return nullptr;
}

} // namespace soundcard
