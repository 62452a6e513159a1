/*
 * Reads, writes and removes single settings through a RegistryRoutines object made for the subkey
 * at each call, so nothing is held here between calls.
 */
#include "SettingValues.h"

#include "RegistryRoutines.h"

namespace e2e {

bool setSetting(const QString& subkey, const QString& name, const QString& value) {
    return RegistryRoutines(subkey).SetRegistryValue(name, value);
}

bool removeSetting(const QString& subkey, const QString& name) {
    RegistryRoutines settings(subkey);
    settings.DeleteValue(name);
    // Judged by reading the value back, not by what DeleteValue reports.
    return !settings.GetRegistryValue(name).isValid();
}

bool setProtectedSetting(const QString& subkey, const QString& name, const QString& value) {
    return RegistryRoutines(subkey).SetProtectedRegistryValue(name, value);
}

QString settingValue(const QString& subkey, const QString& name) {
    return RegistryRoutines(subkey).GetRegistryValue(name).toString();
}

} // namespace e2e
