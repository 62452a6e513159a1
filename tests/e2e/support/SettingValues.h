#pragma once

#include <QString>

// Settings as a test prepares and checks them, in the settings database of the program folder
// VELLUMOR_HOME names. Keys are subkeys of the product key ("Answer\\TabAnsweringMachine"; empty for the
// product key itself); every key the programs use is made when the database is first opened.
namespace e2e {

// A REG_SZ value; true when written (a write creates no key).
bool setSetting(const QString& subkey, const QString& name, const QString& value);
// Removes a value, as if it had never been written (the database seeds some); true when it is gone.
bool removeSetting(const QString& subkey, const QString& name);
// A secret value, sealed as the programs store them.
bool setProtectedSetting(const QString& subkey, const QString& name, const QString& value);
// A stored value as text; empty when missing.
QString settingValue(const QString& subkey, const QString& name);

} // namespace e2e
