#pragma once

#include <memory>

#include <QDialog>
#include <QList>
#include <QString>

#include "CallsGridModel.h"
#include "FolderTreeModel.h"

namespace Ui {
class frmSaveTo;
}

namespace gui {

class CallsInBackground;
class CallsWindow;

// Files the selected calls of a calls grid into a saved folder: moved or copied, into the folder
// picked in its tree of \Data\Saved\. It files the calls that were selected when it was handed the
// grid, whatever the grid shows by the time OK is pressed. The filing is handed to the main window's
// runner, which goes on with it once the dialog has closed; the grid follows when it is done.
class frmSaveTo final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSaveTo)

public:
    // mainTree: the main window's folder tree, whose unread captions the folders' listing refreshes;
    // window: the window that shows the grid (its progress bar and captions); calls: the runner that
    // files them off the window's thread.
    frmSaveTo(FolderTreeModel& mainTree, CallsWindow& window, CallsInBackground& calls, QWidget* owner);
    ~frmSaveTo() override;

    // Keeps the grid, the calls of its selected rows and the folder of its current row, and the
    // folder the grid shows ("Last" for the recent calls), for OK.
    void SetGrid(CallsGridModel& grid, const QList<int>& selectedRows, int currentRow,
                 const QString& shownFolderKey);

    // Filing the calls: OK, as its button does; nothing while no folder is picked.
    void cmdOK_Click();

private:
    void Form_Load();
    // The key of the folder picked in the tree; empty while none is.
    QString PickedFolder() const;

    std::unique_ptr<Ui::frmSaveTo> m_ui;
    FolderTreeModel m_tree;
    FolderTreeModel& m_mainTree;
    CallsWindow& m_window;
    CallsInBackground& m_calls;
    CallsGridModel* m_grid = nullptr;
    QList<CallRow> m_selected;
    QString m_sourceKey;
    QString m_shownFolderKey;
};

} // namespace gui
