#pragma once

#include <QString>

// The main window with one of its menus open: a menu of the menu bar (by its place, 0 File to 4 Help),
// the line button's drop-down, the calls grid's and the folder tree's right-click menus; and the tray
// icon's menu alone.
bool saveMenuBarMenu(const QString& file, int menu);
bool saveLineMenu(const QString& file);
bool saveCallsListMenu(const QString& file);
bool saveFolderMenu(const QString& file);
bool saveTrayMenu(const QString& file);
