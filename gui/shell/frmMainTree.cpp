#include "frmMain.h"

#include <array>

#include <QTreeView>

#include "AppPaths.h"
#include "FolderKey.h"
#include "Forms.h"
#include "RegistryRoutines.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTrans.h"
#include "mdlTree.h"
#include "WaitCursor.h"
#include "frmDater.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The main window's folder tree, opening a folder, and filling the calls grid from it.
namespace gui {

using mdlTrans::sTrans;
using namespace mdlTree;

void frmMain::BuildFolderTree() {
    nodRoot = m_tree.addNode(nullptr, u"\\Data\\"_s, sTrans(120), RootKind, -1);
    nodLast = m_tree.addNode(nodRoot, common::LastFolderKey.toString(), sTrans(123), LastKind, LastKind);
    mdlCallsList::RefreshFolderCaption(m_tree, common::LastFolderKey.toString());
    const QString today = common::dayFolderKey(m_forms.parts().now().date());
    nodToday = m_tree.addNode(nodRoot, today, sTrans(122), TodayKind, TodayKind);
    mdlCallsList::RefreshFolderCaption(m_tree, today);
    const QString diary = common::LogFolderKey.toString();
    nodDiary = m_tree.addNode(nodRoot, diary, sTrans(125), DiaryKind, DiaryKind);
    if (RegistryRoutines(u"Properties\\TabGeneral"_s).GetRegistryValue(u"chkViewDiaryDir"_s).toString() ==
        u"1")
        AddFolderNodes(nodDiary, diary.chopped(1), DateFolderKind, m_tree);
    const QString saved = common::SavedFolderKey.toString();
    nodSaved = m_tree.addNode(nodRoot, saved, sTrans(126), SavedKind, SavedKind);
    AddFolderNodes(nodSaved, saved.chopped(1), UserFolderKind, m_tree);
    const QString recycle = common::RecycleFolderKey.toString();
    nodRecycle = m_tree.addNode(nodRoot, recycle, sTrans(128), RecycleKind, RecycleKind);
    mdlCallsList::RefreshFolderCaption(m_tree, recycle);
    m_ui->vbalTreeView1->expand(nodRoot->index());
}

void frmMain::ShowDiaryFolders(bool bShow) {
    if (!nodDiary)
        return;
    nodDiary->removeRows(0, nodDiary->rowCount());
    if (!bShow)
        return;
    AddFolderNodes(nodDiary, common::LogFolderKey.toString().chopped(1), DateFolderKind, m_tree);
    vbalTreeView1_NodeClick(nodDiary);
}

void frmMain::vbalTreeView1_NodeClick(QStandardItem* node) {
    if (!node)
        return;
    if (Wave1->IsPlaying() || m_pendingPlay)
        StopPlaying();
    if (Busy())
        return;
    const int kind = FolderTreeModel::kindOf(node);
    // New folder, properties, delete: a user folder takes all three, the saved folders' root only a
    // new folder.
    const QList<QAction*> folderCommands = m_ui->cToolbarTreeView->actions();
    for (QAction* command : folderCommands) {
        const int button = command->data().toInt();
        command->setEnabled(kind == UserFolderKind || (kind == SavedKind && button == 0));
    }
    EnableItem(u"NewFolder", kind == UserFolderKind || kind == SavedKind);
    EnableItem(u"EditFolderName", kind == UserFolderKind);
    EnableItem(u"DelFolder", kind == UserFolderKind);

    QTreeView* tree = m_ui->vbalTreeView1;
    if (kind == DiaryKind) {
        // The diary opens the calendar, from which a day is picked; the shown folder stays selected.
        if (QStandardItem* shown = m_tree.NodeOfKey(mdlMain::sCurFolderKey))
            tree->setCurrentIndex(shown->index());
        if (!m_dater)
            m_dater = new frmDater(*this);
        m_dater->show();
        m_dater->raise();
        m_dater->activateWindow();
        return;
    }
    tree->setCurrentIndex(node->index());
    const QString key = node->data(FolderTreeModel::KeyRole).toString();
    SelectedTreeIndex = key.left(1);
    mdlMain::sCurFolderKey = key;
    // The View menu checks the folder it names while that folder is shown.
    static constexpr std::array<QStringView, 4> ViewKeys = {u"Last", u"\\Data\\Log\\", u"\\Data\\Saved\\",
                                                            u"\\Data\\Recycle\\"};
    if (std::find(ViewKeys.begin(), ViewKeys.end(), key) != ViewKeys.end()) {
        for (const QStringView viewKey : ViewKeys)
            CheckItem(viewKey, viewKey == key);
    }
    const WaitCursor hourglass;
    if (kind == LastKind) {
        mdlCallsList::FillLastView(m_grid, *this);
        return;
    }
    CreateCallsList(common::appPath() + key);
    mdlCallsList::RefreshFolderCaption(m_tree, key);
}

frmDater* frmMain::Dater() const {
    return m_dater;
}

qint16 frmMain::LegalKey(const QString& sKey) {
    const QChar first = sKey.isEmpty() ? QChar() : sKey.front();
    return first >= u'1' && first <= u'4' ? qint16(first.digitValue()) : qint16(0);
}

void frmMain::CreateCallsList(const QString& sPath) {
    // The rows name the folder they were read from, so every command on them acts on that folder.
    const QString home = common::appPath();
    const QString key = sPath.startsWith(home) ? sPath.mid(home.size()) : QString();
    if (!common::isSafeFolderKey(key)) {
        m_grid.clear();
        setItemCount(0);
        setNoItemsVisible(true);
        MakeEditMenuEna(false);
        return;
    }
    mdlCallsList::FillFolderView(m_grid, key, *this);
}

void frmMain::ReloadShownFolder() {
    // Calls are being deleted or moved: the folder is read again once they are, so a call filed
    // meanwhile still shows.
    if (m_background.running()) {
        m_reloadWhenDone = true;
        return;
    }
    if (QStandardItem* shown = m_tree.NodeOfKey(mdlMain::sCurFolderKey)) {
        vbalTreeView1_NodeClick(shown);
        return;
    }
    // A day the calendar picked that has no node of its own.
    if (Wave1->IsPlaying() || m_pendingPlay)
        StopPlaying();
    if (!Busy() && !mdlMain::sCurFolderKey.isEmpty()) {
        const WaitCursor hourglass;
        CreateCallsList(common::appPath() + mdlMain::sCurFolderKey);
    }
}

void frmMain::RefreshAfterCall() {
    ReloadShownFolder();
    for (const QString& key : {mdlMain::sCurFolderKey, common::LastFolderKey.toString(),
                               common::dayFolderKey(m_forms.parts().now().date())})
        mdlCallsList::RefreshFolderCaption(m_tree, key);
}

} // namespace gui
