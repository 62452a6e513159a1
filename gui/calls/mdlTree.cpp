/*
 * Shows the calls store on disk as tree nodes and carries out changes to its folders. A folder is
 * known by a key with "\" between the names and, except in the plain trees, one at the end; the
 * disk path is derived from that key whenever the file system is asked. Creating and renaming
 * change the disk first and the node after, so a failure leaves the tree as it was. Counting runs
 * through two shared totals, and deleting leaves the nodes to the caller.
 */
#include "mdlTree.h"

#include <QDir>
#include <QFileInfo>

#include "AppPaths.h"
#include "CallRecord.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "FolderTreeModel.h"
#include "RecentIndex.h"
#include "RecordFile.h"
#include "TransferJournal.h"
#include "TypedText.h"
#include "mdlCallsList.h"

namespace gui::mdlTree {

QStandardItem* nodRoot = nullptr;
QStandardItem* nodLast = nullptr;
QStandardItem* nodToday = nullptr;
QStandardItem* nodDiary = nullptr;
QStandardItem* nodSaved = nullptr;
QStandardItem* nodRecycle = nullptr;

// Running totals shared by the whole recursion of CountSubtree: CountFolderContents zeroes them
// before the walk and copies them out after it, so a direct call of CountSubtree adds to what is
// already there.
qint32 lFolderCount = 0;
qint32 lRecordCount = 0;

void ClearNodes() {
    nodRoot = nodLast = nodToday = nodDiary = nodSaved = nodRecycle = nullptr;
}

namespace {

// The store folders inside the folder at path, as the file system lists them.
QStringList storeFolders(const QString& path) {
    // Leaving out "." and ".." and links keeps the recursive callers from walking in circles.
    // Hidden folders stay out because QDir::Hidden is not asked for.
    return QDir(common::programPath(path))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
}

QString keyOf(const QStandardItem* node) {
    return node ? node->data(FolderTreeModel::KeyRole).toString() : QString();
}

// captionTree also chooses the form of the key: for path "A" and a folder "B" it is "A\B\" with a
// caption tree and "A\B" without one.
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
        // The recursion takes the path without its closing "\", and runs before the caption
        // refresh so that the nodes below exist by then.
        addNodes(node, folder + name, image, captionTree);
        if (captionTree)
            mdlCallsList::RefreshFolderCaption(*captionTree, folder + name + u'\\');
    }
}

// The real path of a store folder without its closing "/".
QString realFolder(const QString& folderKey) {
    QString path = common::folderPath(folderKey);
    // With a closing "/" QFileInfo::dir() would give the folder itself and not its parent, which
    // RenameFolder needs.
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Works from the bottom up, with path and folderKey descending in step. Single failures are not
// reported here; DeleteTree looks at the disk afterwards.
void deleteWalk(const QString& path, const QString& folderKey, const std::function<void()>& advance) {
    // The record file first, under its lock: a writer holding it finishes before it goes.
    common::RecordFile::removeFile(folderKey);
    // Hidden and system entries, broken links among them, must be listed too: rmdir removes only
    // an empty folder.
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // A link to a folder also answers isDir(), so the second test sends it to QFile::remove,
        // which drops the link and leaves its target.
        if (entry.isDir() && !entry.isSymLink()) {
            if (advance)
                advance();
            deleteWalk(entry.absoluteFilePath(), folderKey + entry.fileName() + u'\\', advance);
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    QDir().rmdir(path);
}

void reKeySubtree(QStandardItem* node, const QString& oldKey, const QString& newKey) {
    if (const std::optional<QString> moved = common::movedFolderKey(keyOf(node), oldKey, newKey))
        node->setData(*moved, FolderTreeModel::KeyRole);
    for (int row = 0; row < node->rowCount(); ++row)
        reKeySubtree(node->child(row), oldKey, newKey);
}

} // namespace

void AddFolderNodes(QStandardItem* parent, const QString& path, int image, FolderTreeModel& captionTree) {
    addNodes(parent, path, image, &captionTree);
}

void AddFolderNodesPlain(QStandardItem* parent, const QString& path, int image) {
    addNodes(parent, path, image, nullptr);
}

// With "New 1" and "New 2" present, n = 1 gives "New 3". The name is only free at the moment of
// the look; CreateNewFolder relies on mkdir failing if it has been taken since.
QString NewFolderName(const QString& parentKey, int n, const QString& baseName) {
    for (;; ++n) {
        const QString name = baseName + u' ' + QString::number(n);
        if (!QFileInfo::exists(common::programPath(parentKey + name)))
            return name;
    }
}

QStandardItem* CreateNewFolder(QStandardItem* parent, const QString& baseName) {
    auto* tree = qobject_cast<FolderTreeModel*>(parent ? parent->model() : nullptr);
    const QString parentKey = keyOf(parent);
    if (!tree || !common::isSafeFolderKey(parentKey))
        return nullptr;
    // A program folder without saved calls yet has no saved-folders root on disk.
    if (FolderTreeModel::kindOf(parent) == SavedKind)
        QDir().mkpath(realFolder(parentKey));
    const QString name = NewFolderName(parentKey, 1, baseName);
    if (!QDir(realFolder(parentKey)).mkdir(name))
        return nullptr;
    return tree->addNode(parent, parentKey + name + u'\\', name, UserFolderKind, SubfolderSelectedImage);
}

void CountFolderContents(const QString& folderKey, qint32& folders, qint32& records) {
    lFolderCount = 0;
    lRecordCount = 0;
    // CountSubtree puts the "\" back itself. A key without one is not walked and gives zero for
    // both counts.
    if (folderKey.endsWith(u'\\'))
        CountSubtree(folderKey.chopped(1));
    folders = lFolderCount;
    records = lRecordCount;
}

// The starting folder adds its records but not itself: "A" holding "B", which holds "C", counts
// two folders and the records of three.
void CountSubtree(const QString& path) {
    const QString folder = path + u'\\';
    lRecordCount += qint32(common::wholeRecordCount(common::RecordFile::dataSize(folder)));
    for (const QString& name : storeFolders(folder)) {
        ++lFolderCount;
        CountSubtree(folder + name);
    }
}

// Unlike storeFolders this also sees hidden folders and links to folders. A folder that does not
// exist has none.
bool HasSubfolders(const QString& folderKey) {
    return !QDir(realFolder(folderKey))
                .entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty();
}

bool DeleteTree(const QString& folderKey, const std::function<void()>& advance) {
    if (!common::isSafeFolderKey(folderKey))
        return false;
    const QString path = realFolder(folderKey);
    const QFileInfo folder(path);
    if (!folder.isDir() || folder.isSymLink())
        return false;
    deleteWalk(path, folderKey, advance);
    return !QFileInfo::exists(path);
}

QString SiblingKey(const QString& folderKey, const QString& name) {
    // The search starts before the closing "\": "A\B\" with the name "C" gives "A\C\". At the top
    // level nothing is found, -1 + 1 keeps no parent, and "A\" becomes "C\".
    const qsizetype parentEnd = folderKey.lastIndexOf(u'\\', folderKey.size() - 2);
    return folderKey.left(parentEnd + 1) + name + u'\\';
}

QString TypedName(const QString& typed) {
    // Trimming comes second so that blanks made from control characters at the ends go too.
    return common::cleanTyped(typed).trimmed();
}

int RefusalText(RenameResult result) {
    switch (result) {
    case RenameResult::InvalidName:
        return 925;
    case RenameResult::HiddenName:
        return 892;
    case RenameResult::NameTaken:
        return 30;
    case RenameResult::Failed:
        return 927;
    case RenameResult::Renamed:
    case RenameResult::Unchanged:
        break;
    }
    return 0;
}

RenameResult RenameFolder(QStandardItem* node, const QString& name) {
    const QString key = keyOf(node);
    if (!node || !common::isSafeFolderKey(key))
        return RenameResult::Failed;
    // Must come before the look at the disk, where the folder's own name would be found and
    // reported as taken.
    if (name == mdlCallsList::StripUnreadSuffix(node->text()))
        return RenameResult::Unchanged;
    const QString newKey = SiblingKey(key, name);
    // One name, one folder beside this one: no separator, no "." or "..", nothing the keys refuse.
    if (name.contains(u'\\') || !common::isSafeFolderKey(newKey))
        return RenameResult::InvalidName;
    if (name.startsWith(u'.'))
        return RenameResult::HiddenName;
    // Names match without regard to case: a change of case alone names this very folder.
    if (QFileInfo::exists(common::programPath(newKey.chopped(1))))
        return RenameResult::NameTaken;
    const QString target = QFileInfo(realFolder(key)).dir().filePath(name);
    // The disk rename is handed over as a callback, and its failure ends everything before the
    // journal and the nodes are touched. It refuses to replace, which covers a name taken since
    // the check above.
    const bool renamed = common::RecentIndex::followFolderRenamed(
        key, newKey, [&] { return common::renameNoReplace(realFolder(key), target); });
    if (!renamed)
        return RenameResult::Failed;
    transfers::renameFolder(key, newKey);
    reKeySubtree(node, key, newKey);
    node->setText(name);
    return RenameResult::Renamed;
}

} // namespace gui::mdlTree
