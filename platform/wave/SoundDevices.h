#pragma once

#include <QString>
#include <QStringList>

// The PC's sound devices: the sound card's outputs, the default first, or the one null device
// ("Null Sound Device") when VELLUMOR_SOUND=null or the card lists none. Only the null device asked
// for keeps the sound card's module from being loaded.
namespace SoundDevices {

QStringList names();
bool isNull();

// The null device writes one line per operation to <program folder>/.sound.log
// ("PLAY <path>", "PLAYEND <path> done|stopped", "RECORD <path>", "SAY <text>", "SAYEND done|purged").
void logNull(const QString& line);

} // namespace SoundDevices
