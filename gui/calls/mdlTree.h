#pragma once

#include <functional>

#include <QString>

class QStandardItem;

namespace gui {

class FolderTreeModel;

// The folders of the calls store as tree nodes, the fixed nodes of the main folder tree, and the
// changes to the store's folders: new, rename, count, delete.
namespace mdlTree {

// The kind of a folder node: the image number given to it when it was added.
enum FolderKind {
    RootKind = 0,
    SubfolderSelectedImage = 1, // only the selected-state image of subfolder nodes
    UserFolderKind = 2,
    TodayKind = 3,
    DiaryKind = 4,
    SavedKind = 5,
    RecycleKind = 6,
    DateFolderKind = 8,
    LastKind = 9,
};

// The main tree's fixed nodes, set when it is built and valid while the main window lives.
extern QStandardItem* nodRoot;
extern QStandardItem* nodLast;
extern QStandardItem* nodToday;
extern QStandardItem* nodDiary;
extern QStandardItem* nodSaved;
extern QStandardItem* nodRecycle;
// The main window is gone: the holders name nothing.
void ClearNodes();

// Adds a child node under parent for every store folder inside the folder at path (relative to the
// program folder, without the closing "\"), depth first, in the order the file system lists them:
// key path\name\, the folder's name as caption, image, selected-state image 1. After each subtree,
// refreshes that folder's unread caption in captionTree (the main tree). A hidden folder or a
// symbolic link is not a store folder; a key already in the tree is not added again.
void AddFolderNodes(QStandardItem* parent, const QString& path, int image, FolderTreeModel& captionTree);
// The same with keys without the closing "\" and no caption refresh.
void AddFolderNodesPlain(QStandardItem* parent, const QString& path, int image);

// The name for a new folder in the folder parentKey: baseName, a blank and the smallest number from n
// up that no entry of that folder (file or folder, letter case aside) has yet.
QString NewFolderName(const QString& parentKey, int n, const QString& baseName);
// Makes a new folder named by NewFolderName(parent's key, 1, baseName) and its node under parent: a
// user folder (image 2, selected-state image 1). The saved-folders root is made first when it is
// missing. Null, with no node added, when the folder could not be made.
QStandardItem* CreateNewFolder(QStandardItem* parent, const QString& baseName);

// What CountSubtree adds to.
extern qint32 lFolderCount;
extern qint32 lRecordCount;
// The store folders below the folder folderKey, at any depth, and the calls of that folder and of
// them: whole records, read from the record files' lengths.
void CountFolderContents(const QString& folderKey, qint32& folders, qint32& records);
// Adds the records of the folder at path (relative to the program folder, without the closing "\")
// and of its store folders, and the number of those folders, to the two counters.
void CountSubtree(const QString& path);
// Whether the folder holds any folder, a store folder or not.
bool HasSubfolders(const QString& folderKey);

// Deletes the folder folderKey with everything in it: each folder's record file under its lock, with
// its lines of the recent-calls index; a symbolic link goes, never what it names. advance runs before
// each folder below it is deleted. True when the folder is gone.
bool DeleteTree(const QString& folderKey, const std::function<void()>& advance = {});

// The key of the folder named name beside the folder folderKey.
QString SiblingKey(const QString& folderKey, const QString& name);

enum class RenameResult {
    Renamed,
    Unchanged,   // the name it has
    InvalidName, // it would not be one folder beside this one
    HiddenName,  // it begins with ".": the trees and lists do not show such a folder
    NameTaken,   // something of that name is there, letter case aside
    Failed,      // the folder could not be given the name
};
// A folder name as it was typed or pasted, as a rename takes it: control characters blanked, the
// blanks around it dropped.
QString TypedName(const QString& typed);
// The language text that tells why a rename was refused; 0 when it was not.
int RefusalText(RenameResult result);

// Gives the folder of the node the name: on disk (never over anything), in the recent-calls index
// and in the copies and moves of calls a cut-off program left, each under the new key; then the node
// and the nodes below it are keyed by their new places and the node is captioned with the name.
// Compared with the caption less its unread count.
RenameResult RenameFolder(QStandardItem* node, const QString& name);

} // namespace mdlTree
} // namespace gui
