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
inline constexpr int SeedVersion = 3;

// Values an installer writes, each only when it is missing.
struct SeededSetting {
    QString key; // below the product key
    QString name;
    QString text; // stored as REG_SZ
};
QList<SeededSetting> seededSettings();

// The voice menu of remote access by telephone as its dialog's OK completes it: the three spoken texts
// (Access\Phone\Messages) and the six keys (Access\Phone\Digits). Seeded too, so a caller who keys
// the access code hears a menu before the owner ever opens that dialog.
QList<SeededSetting> voiceMenuDefaults();
// The default of one of those values by its name; "" for another name.
QString voiceMenuDefault(const QString& name);

} // namespace common
