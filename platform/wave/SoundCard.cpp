#include "SoundCard.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace soundcard {

namespace {

using Entry = Backend* (*)();

Backend* load() {
    // Beside the program, as a program folder holds it; else where the build puts it, for the tests.
    const QStringList folders{QCoreApplication::applicationDirPath(), QStringLiteral(SOUNDCARD_MODULE_DIR)};
    for (const QString& folder : folders) {
        QLibrary module(folder + QStringLiteral("/soundcard"));
        if (const auto entry = reinterpret_cast<Entry>(module.resolve("vellumorSoundCard")))
            return entry();
    }
    return nullptr;
}

} // namespace

Backend* backend() {
    static Backend* const loaded = load();
    return loaded;
}

std::shared_ptr<const Device> output(int index) {
    Backend* card = backend();
    if (!card)
        return nullptr;
    const std::vector<std::shared_ptr<const Device>> devices = card->outputs();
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
