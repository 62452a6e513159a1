#pragma once

#include <QString>
#include <QStringList>

// The PC's sound devices: Qt Multimedia's audio outputs, the default first, or the one null device
// ("Null Sound Device") when VELLUMOR_SOUND=null or Qt lists none.
namespace SoundDevices {

QStringList names();
bool isNull();

// The null device writes one line per operation to <program folder>/.sound.log
// ("PLAY <path>", "PLAYEND <path> done|stopped", "RECORD <path>", "SAY <text>", "SAYEND done|purged").
void logNull(const QString& line);

} // namespace SoundDevices
