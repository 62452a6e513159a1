#pragma once

#include <QDate>
#include <QString>

namespace gui {

// What the calls operations drive in the window that shows a calls grid: its progress bar, the item
// count in its status bar, the picture shown over an empty grid, its editing menu items, the grid's
// current row and the folder tree's captions. The main window implements it with its widgets and
// language texts; tests hand in a fake.
class CallsWindow {
public:
    virtual ~CallsWindow() = default;

    // Shows the progress bar from 0 to maximum at 0.
    virtual void showProgress(int maximum) = 0;
    virtual void setProgress(int value) = 0;
    virtual void hideProgress() = 0;

    // The grid's row count, for the status bar (the count, a blank and language text 19).
    virtual void setItemCount(int rows) = 0;
    virtual void setNoItemsVisible(bool visible) = 0;
    virtual void MakeEditMenuEna(bool bEna) = 0;

    // -1 when the grid has no current row.
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;

    virtual void refreshFolderCaption(const QString& folderKey) = 0;
    // The day the program's clock reads: the caption of its day folder is refreshed with the others.
    virtual QDate today() const = 0;
    // Tells the owner that this many calls of a copy or move stay where they were.
    virtual void reportNotMoved(int calls) = 0;
    // Gives the folder tree the focus and shows its selected folder again.
    virtual void showSelectedFolderAgain() = 0;
};

} // namespace gui
