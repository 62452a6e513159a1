#pragma once

#include <QString>

// The Call Details window over the main window, on the shown day's first call from that caller ("Bob
// Lee"); a caller the contact book holds shows as that contact.
bool saveCallDetails(const QString& file, const QString& caller);
