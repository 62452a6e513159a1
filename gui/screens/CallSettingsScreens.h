#pragma once

#include <QString>

// The Remote Access dialog on its telephone or web tab (tab 0 or 1), the voice-menu dialog, and the
// Forward Call dialog on its mail or program tab, each filled as an owner would fill it.
bool saveRemoteAccess(const QString& file, int tab);
bool saveVoiceMenu(const QString& file);
bool saveForward(const QString& file, int tab);
