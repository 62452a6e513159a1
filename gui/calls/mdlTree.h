#pragma once

#include <QString>

class QStandardItem;

namespace gui {

class FolderTreeModel;

// The folders of the calls store as tree nodes, and the fixed nodes of the main folder tree.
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

} // namespace mdlTree
} // namespace gui
