#pragma once

#include <QString>

// The search window over the main window after a search by a caller's name, and its folder picker
// with the call log and the saved folders open.
bool saveSearch(const QString& file);
bool saveSearchPicker(const QString& file);
