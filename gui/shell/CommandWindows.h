#pragma once

#include <functional>

#include <QString>

namespace gui {

class CallsGrid;

// How the main window's commands (its toolbars, menus, tray menu and calls grid) open the windows of
// the other subsystems, each modal over the main window. Forms sets them (Forms::ConnectWindows) and
// keeps the windows that stay loaded. One left empty is a window not built yet: every button and menu
// item that opens it stays disabled, and the window's own change sets it there. Tests set their own
// to see what a command opens.
struct CommandWindows {
    // The Answering Mode dialog and the Events window, each on its first tab.
    std::function<void()> answeringMode;
    std::function<void()> events;
    // The Forward Call and Remote Access dialogs, the contact list.
    std::function<void()> forward;
    std::function<void()> access;
    std::function<void()> contactList;
    // The Properties window on the page with that key: "1" general, "3" line state.
    std::function<void(const QString& sPage)> properties;
    // The search window. scopeEntry, when not empty, is added to its folder scope list; scopeText,
    // when not empty, becomes the list's text.
    std::function<void(const QString& scopeEntry, const QString& scopeText)> search;
    // The Call Details window on the main calls grid's current row, with the name of the folder it
    // comes from (empty from the calls toolbar and the menus).
    std::function<void(CallsGrid& grid, const QString& sNodeText)> callDetails;
    // The contact editor for a caller: the contact with that number, or a new one filled with them.
    std::function<void(const QString& sCallerName, const QString& sCallerNumber)> callerContact;
    // The journal viewer, the About box and the Translator.
    std::function<void()> journal;
    std::function<void()> about;
    std::function<void()> translator;
};

} // namespace gui
