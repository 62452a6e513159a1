#pragma once

#include <QString>

// The Properties window on each of its pages ("1" to "6"), over settings of a fixture, and the line
// device's capability notice and the caller-ID window that its devices page shows.
bool saveProperties(const QString& file, const QString& page);
bool saveCapabilityNotice(const QString& file);
// What OK says when the autostart entry cannot be written (a file holds the autostart folder's place).
bool saveAutostartFailure(const QString& file);
// The caller-ID window with a scenario and what its test and a call showed.
bool saveCallerID(const QString& file);
