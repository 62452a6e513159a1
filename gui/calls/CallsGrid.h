#pragma once

#include <QString>

#include "CallsWindow.h"

namespace gui {

class CallsGridModel;
class FolderTreeModel;

// A calls grid with the window that shows it, as it is handed to a window that works on its calls
// one at a time (Call Details): the main calls grid or the search results. The rows are the
// model's; the selected row (currentRow) and what the calls operations drive are the window's.
class CallsGrid : public CallsWindow {
public:
    virtual CallsGridModel& Rows() = 0;
    // The folder the grid shows: "Last" for the recent calls, empty for search results.
    virtual QString ShownFolderKey() const = 0;
    // The main window's folder tree, whose unread captions the copy or move dialog refreshes.
    virtual FolderTreeModel& FolderTree() = 0;
};

} // namespace gui
