#include "FolderTreeModel.h"

namespace gui {

FolderTreeModel::FolderTreeModel(QObject* parent) : QStandardItemModel(parent) {}

QStandardItem* FolderTreeModel::addNode(QStandardItem* parent, const QString& key, const QString& caption) {
    auto* node = new QStandardItem(caption);
    node->setData(key, KeyRole);
    node->setEditable(false);
    (parent ? parent : invisibleRootItem())->appendRow(node);
    return node;
}

QStandardItem* FolderTreeModel::NodeOfKey(const QString& key) const {
    if (rowCount() == 0)
        return nullptr;
    const QModelIndexList found =
        match(index(0, 0), KeyRole, key, 1, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : itemFromIndex(found.first());
}

void FolderTreeModel::setNodeBold(QStandardItem* node, bool bold) {
    QFont font = node->font();
    font.setBold(bold);
    node->setFont(font);
}

} // namespace gui
