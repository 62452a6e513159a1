#pragma once

#include <functional>
#include <memory>

#include <QDate>
#include <QDialog>
#include <QTimer>

#include "CallsGrid.h"
#include "CallsGridModel.h"
#include "FolderSearch.h"

class QLabel;

namespace Ui {
class frmSearch;
}

namespace gui {

// Finds calls by caller name, caller number or note in a folder of the calls store and every folder
// below it, optionally only flagged calls or calls with a voice message. The found calls fill a
// results grid as the walk goes; a double click opens one in the Call Details window, which works on
// the results as it works on the main calls grid.
class frmSearch final : public QDialog, private CallsGrid {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSearch)

public:
    struct Parts {
        // The main window's calls grid: its progress bar and its folder tree with the unread captions
        // that moving or deleting a found call changes.
        CallsGrid* main = nullptr;
        // The Call Details window on a grid's selected row, modal over owner.
        std::function<void(CallsGrid& grid, QWidget* owner)> callDetails;
        // The main window's calls list read again for the folder it shows.
        std::function<void()> reloadMainList;
        std::function<QDate()> today = [] { return QDate::currentDate(); };
        // The pace of the walk.
        FolderSearch::Slice slice;
    };

    // The scope list's fixed entries; the folders added come after them.
    enum ScopeEntry { WholeStore, Today, Diary, Saved, Recycle, PickFolder, FirstAddedEntry };

    frmSearch(Parts parts, QWidget* owner);
    ~frmSearch() override;

    // What the windows that open the search fill before showing it: the caller criteria, a folder
    // added to the scope list and selected, the scope entry whose text that is (a folder's caption,
    // its unread count aside); an unknown text leaves the scope as it is.
    void SetCaller(const QString& sCallerName, const QString& sCallerNumber);
    void AddScopeEntry(const QString& sPath);
    void SetScopeText(const QString& sText);

    // The folder the selected scope entry searches; empty for "...".
    QString ScopeFolder() const;

    void SetCallsHeaders();
    // Search, also on Enter in the criteria; nothing while a search runs.
    void cmdSearch_Click();
    void cmdStop_Click();
    void cmdNew_Click();
    // A choice in the scope list: "..." opens the folder picker.
    void cmbSearchIn_Click(int index);
    // Opens the results grid's selected call in the Call Details window.
    void vbalGrid1_DblClick();
    void Timer1_Timer();
    bool IsSearching() const { return m_search.bSearching(); }

    // A Call Details window was opened from the results: closing reloads the main calls list.
    bool bDetailsOpened = false;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void EnableInputs(bool bEnabled);
    void ShowCount(int count);
    // The walk ended or was stopped: the criteria and commands back, the count shown.
    void SearchEnded(int count);

    // The results grid as the calls operations and the Call Details window drive it.
    void showProgress(int maximum) override;
    void setProgress(int value) override;
    void hideProgress() override;
    void setItemCount(int rows) override;
    void setNoItemsVisible(bool) override {}
    void MakeEditMenuEna(bool) override {}
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void refreshFolderCaption(const QString& folderKey) override;
    QDate today() const override { return m_parts.today(); }
    void reportNotMoved(int calls) override;
    void showSelectedFolderAgain() override {}
    CallsGridModel& Rows() override { return m_results; }
    QString ShownFolderKey() const override { return {}; }
    FolderTreeModel& FolderTree() override;

    std::unique_ptr<Ui::frmSearch> m_ui;
    Parts m_parts;
    CallsGridModel m_results{CallsGridModel::Layout::Search};
    FolderSearch m_search{m_results};
    // Only for a window opened without the main window's grid.
    std::unique_ptr<FolderTreeModel> m_ownTree;
    QLabel* m_countPanel = nullptr;
    QTimer Timer1;
    bool m_unloaded = false;
};

} // namespace gui
