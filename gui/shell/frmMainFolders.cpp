#include "frmMain.h"

#include <array>

#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include "AppPaths.h"
#include "FolderKey.h"
#include "cPopupMenu.h"
#include "frmDater.h"
#include "frmDirProperties.h"
#include "mdlCallsList.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTrans.h"
#include "ui_frmMain.h"

using namespace Qt::StringLiterals;

// The folder commands of the main window: a new folder, the in-place rename, the properties, the
// deletion, the folder toolbar and the folder tree's menu.
namespace gui {

using mdlTrans::sTrans;
using namespace mdlTree;

namespace {

// The texts of the folder commands' messages.
constexpr int NewFolderText = 132;
constexpr int DeleteQuestionText = 31;
constexpr int HoldsTodayText = 924;
constexpr int NotDeletedText = 926;
constexpr int NotMadeText = 928;

QString keyOf(const QStandardItem* node) {
    return node ? node->data(FolderTreeModel::KeyRole).toString() : QString();
}

// The in-place edit of a folder's name: it opens on the name without its unread count and hands the
// name typed to the main window, which renames the folder (the caption follows from there).
class FolderNameDelegate final : public QStyledItemDelegate {
public:
    FolderNameDelegate(frmMain& main, FolderTreeModel& tree, QObject* parent)
        : QStyledItemDelegate(parent), m_main(main), m_tree(tree) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(mdlCallsList::StripUnreadSuffix(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QStandardItem* node = m_tree.itemFromIndex(index);
        bool cancel = false;
        if (line && node)
            m_main.vbalTreeView1_AfterLabelEdit(node, line->text(), cancel);
    }

private:
    frmMain& m_main;
    FolderTreeModel& m_tree;
};

// The items of the folder menu shown for a folder kind, in menu order.
QList<QStringView> FolderMenuItems(int kind, bool recycleHoldsCalls) {
    switch (kind) {
    case SavedKind:
        return {u"SEARCH", u"RC_PASS1", u"NEW", u"RC_PASS2", u"PROPERTIES"};
    case DateFolderKind:
        return {u"SEARCH", u"RC_PASS1", u"DELETE", u"RC_PASS2", u"PROPERTIES"};
    case UserFolderKind:
        return {u"SEARCH", u"RC_PASS1", u"NEW", u"EDIT", u"DELETE", u"RC_PASS2", u"PROPERTIES"};
    case RecycleKind:
        if (recycleHoldsCalls)
            return {u"SEARCH", u"RC_PASS1", u"EMPTYREC", u"PROPERTIES"};
        return {u"SEARCH", u"RC_PASS1", u"PROPERTIES"};
    default:
        return {u"SEARCH", u"RC_PASS1", u"PROPERTIES"};
    }
}

constexpr std::array<QStringView, 9> FolderMenu = {
    u"SEARCH", u"RC_PASS1", u"NEW", u"EDIT", u"DELETE", u"RC_PASS2", u"EMPTYREC", u"RC_PASS3", u"PROPERTIES"};

} // namespace

void frmMain::ConnectFolders() {
    QTreeView* tree = m_ui->vbalTreeView1;
    auto* names = new FolderNameDelegate(*this, m_tree, tree);
    tree->setItemDelegate(names);
    // Editing is allowed only for the node a folder command opens it on, and only until it closes.
    connect(names, &QAbstractItemDelegate::closeEditor, this, [this] {
        if (QStandardItem* node = m_tree.itemFromIndex(m_editedNode))
            node->setEditable(false);
        m_editedNode = QPersistentModelIndex();
    });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& point) {
        if (QStandardItem* node = m_tree.itemFromIndex(tree->indexAt(point)))
            vbalTreeView1_NodeRightClick(node, tree->viewport()->mapToGlobal(point));
    });
    connect(m_ui->cToolbarTreeView, &QToolBar::actionTriggered, this,
            [this](QAction* button) { cToolbarTreeView_ButtonClick(button->data().toInt()); });
}

QStandardItem* frmMain::SelectedNode() const {
    return m_tree.itemFromIndex(m_ui->vbalTreeView1->currentIndex());
}

void frmMain::cToolbarTreeView_ButtonClick(int lButton) {
    switch (lButton) {
    case 0:
        m_cMenu_Click(m_cMenu->IndexForKey(u"NewFolder"));
        break;
    case 1:
        ShowFolderProperties(SelectedNode());
        break;
    case 2:
        m_cMenu_Click(m_cMenu->IndexForKey(u"DelFolder"));
        break;
    default:
        break;
    }
}

void frmMain::StartLabelEdit(QStandardItem* node) {
    if (!node)
        return;
    QTreeView* tree = m_ui->vbalTreeView1;
    node->setEditable(true);
    m_editedNode = node->index();
    tree->scrollTo(node->index());
    tree->edit(node->index());
}

void frmMain::NewFolder(QStandardItem* parent) {
    const int kind = FolderTreeModel::kindOf(parent);
    if (Busy() || (kind != UserFolderKind && kind != SavedKind))
        return;
    QStandardItem* node = mdlTree::CreateNewFolder(parent, sTrans(NewFolderText));
    if (!node) {
        mdlFunctions::ShowMessage(sTrans(NotMadeText), false);
        return;
    }
    // The new folder is selected to be named; the grid goes on showing the folder it showed.
    QTreeView* tree = m_ui->vbalTreeView1;
    tree->expand(parent->index());
    tree->setCurrentIndex(node->index());
    StartLabelEdit(node);
}

void frmMain::EditFolderName(QStandardItem* node) {
    if (!Busy() && FolderTreeModel::kindOf(node) == UserFolderKind)
        StartLabelEdit(node);
}

void frmMain::vbalTreeView1_AfterLabelEdit(QStandardItem* node, const QString& NewString, bool& Cancel) {
    Cancel = false;
    if (!node || NewString == mdlCallsList::StripUnreadSuffix(node->text()))
        return;
    const RenameResult result = RenameFolder(node, NewString);
    if (result == RenameResult::Renamed || result == RenameResult::Unchanged)
        return;
    Cancel = true;
    // Each refusal says why, as the folder's properties do.
    mdlFunctions::ShowMessage(sTrans(RefusalText(result)), false);
    if (result == RenameResult::Failed)
        return;
    // A name that cannot be taken: the edit opens again once this one has closed.
    const QPersistentModelIndex index = node->index();
    QTimer::singleShot(0, this, [this, index] { StartLabelEdit(m_tree.itemFromIndex(index)); });
}

RenameResult frmMain::RenameFolder(QStandardItem* node, const QString& sTyped) {
    if (FolderTreeModel::kindOf(node) != UserFolderKind || Busy())
        return RenameResult::Failed;
    const QString sName = TypedName(sTyped);
    if (!mdlFunctions::IsValidFileName(sName))
        return RenameResult::InvalidName;
    const QString oldKey = keyOf(node);
    const RenameResult result = mdlTree::RenameFolder(node, sName);
    if (result != RenameResult::Renamed)
        return result;
    // Every command on the rows and on the shown folder goes by the new place from here.
    const QString newKey = keyOf(node);
    m_grid.RenameFolder(oldKey, newKey);
    if (const std::optional<QString> shown = common::movedFolderKey(mdlMain::sCurFolderKey, oldKey, newKey))
        mdlMain::sCurFolderKey = *shown;
    refreshFolderCaption(newKey);
    return result;
}

void frmMain::ShowFolderProperties(QStandardItem* node) {
    const int kind = FolderTreeModel::kindOf(node);
    if (!node || kind == LastKind)
        return;
    const QString key = keyOf(node);
    qint32 folders = 0;
    qint32 records = 0;
    CountFolderContents(key, folders, records);
    if (!m_properties) {
        m_properties = new frmDirProperties(this);
        m_properties->renameFolder = [this](const QString& folderKey,
                                            const QString& name) -> std::optional<RenameResult> {
            QStandardItem* folder = m_tree.NodeOfKey(folderKey);
            if (!folder)
                return std::nullopt;
            return RenameFolder(folder, name);
        };
        m_properties->refreshCaption = [this](const QString& folderKey) { refreshFolderCaption(folderKey); };
    }
    m_properties->Fill(key, mdlCallsList::StripUnreadSuffix(node->text()),
                       QString::number(folders) + u' ' + sTrans(95) + u" , " + QString::number(records) +
                           u' ' + sTrans(94),
                       common::folderPath(key), kind == UserFolderKind);
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
}

void frmMain::DeleteFolder(QStandardItem* node) {
    const int kind = FolderTreeModel::kindOf(node);
    if (Busy() || (kind != UserFolderKind && kind != DateFolderKind))
        return;
    const QString key = keyOf(node);
    // The line service records today's calls into today's folder: it and the folders above it stay,
    // the tree's today and, past midnight, the clock's.
    const QString today = common::dayFolderKey(m_forms.parts().now().date());
    if (common::movedFolderKey(today, key, key) ||
        (nodToday && common::movedFolderKey(keyOf(nodToday), key, key))) {
        mdlFunctions::ShowMessage(sTrans(HoldsTodayText), false);
        return;
    }
    qint32 folders = 0;
    qint32 records = 0;
    CountFolderContents(key, folders, records);
    const bool holds = folders > 0 || records > 0 || HasSubfolders(key);
    if (!holds || mdlFunctions::ShowMessage(sTrans(DeleteQuestionText), true) == mdlFunctions::AnswerYes) {
        CountFolderContents(key, folders, records);
        showProgress(folders + 1);
        int done = 0;
        const bool gone = DeleteTree(key, [this, &done] { setProgress(++done); });
        hideProgress();
        if (gone) {
            // A node below the one that goes gives the selection to it first, so a folder is selected
            // after it, as after the node itself.
            QTreeView* tree = m_ui->vbalTreeView1;
            for (QModelIndex above = tree->currentIndex().parent(); above.isValid(); above = above.parent()) {
                if (above == node->index())
                    tree->setCurrentIndex(node->index());
            }
            m_tree.removeRow(node->row(), node->parent() ? node->parent()->index() : QModelIndex());
        } else {
            mdlFunctions::ShowMessage(sTrans(NotDeletedText), false);
        }
    }
    vbalTreeView1_NodeClick(SelectedNode());
}

void frmMain::vbalTreeView1_NodeRightClick(QStandardItem* node, const QPoint& screenPoint) {
    if (!node)
        return;
    vbalTreeView1_NodeClick(node);
    if (Busy())
        return;
    // The menu's commands act on the node clicked, the diary's too, whose calendar leaves the grid
    // on the folder it showed.
    m_ui->vbalTreeView1->setCurrentIndex(node->index());
    if (keyOf(node) == common::LastFolderKey)
        return;
    const bool recycleHoldsCalls = mdlCallsList::FolderHoldsCalls(common::RecycleFolderKey.toString());
    const QList<QStringView> shown = FolderMenuItems(FolderTreeModel::kindOf(node), recycleHoldsCalls);
    for (const QStringView key : FolderMenu)
        m_cMenu->SetVisible(m_cMenu->IndexForKey(key), shown.contains(key));
    m_cMenu->ShowPopupMenu(m_cMenu->IndexForKey(u"SEARCH"), screenPoint);
}

} // namespace gui
