#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace common {

// The product's key below HKEY_LOCAL_MACHINE; every setting of both programs lives under it.
inline constexpr char16_t SettingsRootKey[] = u"SOFTWARE\\Brivane\\Vellumor 1.1";

// Keys below the product key that exist from the start, as an installer leaves them. The programs
// write only into keys that exist, so a key missing here silently loses its settings.
// TTS51 is left out: the line service makes it itself at every start.
QStringList seededSettingsKeys();

// Raised whenever the lists here grow: a store seeded by an older list then gains what is new, once.
inline constexpr int SeedVersion = 2;

// Values an installer writes, each only when it is missing.
struct SeededSetting {
    QString key; // below the product key
    QString name;
    QString text; // stored as REG_SZ
};
QList<SeededSetting> seededSettings();

} // namespace common
