#include "mdlTree.h"

#include <QDir>

#include "AppPaths.h"
#include "FolderTreeModel.h"
#include "mdlCallsList.h"

namespace gui::mdlTree {

QStandardItem* nodRoot = nullptr;
QStandardItem* nodLast = nullptr;
QStandardItem* nodToday = nullptr;
QStandardItem* nodDiary = nullptr;
QStandardItem* nodSaved = nullptr;
QStandardItem* nodRecycle = nullptr;

void ClearNodes() {
    nodRoot = nodLast = nodToday = nodDiary = nodSaved = nodRecycle = nullptr;
}

namespace {

// The store folders inside the folder at path, as the file system lists them.
QStringList storeFolders(const QString& path) {
    return QDir(common::programPath(path))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
}

void addNodes(QStandardItem* parent, const QString& path, int image, FolderTreeModel* captionTree) {
    auto* tree = qobject_cast<FolderTreeModel*>(parent ? parent->model() : nullptr);
    if (!tree)
        return;
    const QString folder = path + u'\\';
    for (const QString& name : storeFolders(folder)) {
        const QString key = captionTree ? QString(folder + name + u'\\') : QString(folder + name);
        // Keys are unique in a tree: a folder shown elsewhere (today's) keeps its one node.
        if (tree->NodeOfKey(key))
            continue;
        QStandardItem* node = tree->addNode(parent, key, name, image, SubfolderSelectedImage);
        addNodes(node, folder + name, image, captionTree);
        if (captionTree)
            mdlCallsList::RefreshFolderCaption(*captionTree, folder + name + u'\\');
    }
}

} // namespace

void AddFolderNodes(QStandardItem* parent, const QString& path, int image, FolderTreeModel& captionTree) {
    addNodes(parent, path, image, &captionTree);
}

void AddFolderNodesPlain(QStandardItem* parent, const QString& path, int image) {
    addNodes(parent, path, image, nullptr);
}

} // namespace gui::mdlTree
