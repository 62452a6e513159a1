#include "FolderTreeModel.h"

namespace gui {

FolderTreeModel::FolderTreeModel(QObject* parent) : QStandardItemModel(parent) {}

QStandardItem* FolderTreeModel::addNode(QStandardItem* parent, const QString& key, const QString& caption,
                                        int image, int selectedImage) {
    auto* node = new QStandardItem(caption);
    node->setData(key, KeyRole);
    node->setData(image, ImageRole);
    node->setData(selectedImage, SelectedImageRole);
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

int FolderTreeModel::kindOf(const QStandardItem* node) {
    const QVariant image = node ? node->data(ImageRole) : QVariant();
    return image.isValid() ? image.toInt() : -1;
}

void FolderTreeModel::setNodeBold(QStandardItem* node, bool bold) {
    QFont font = node->font();
    font.setBold(bold);
    node->setFont(font);
}

void FolderTreeModel::setImageList(QList<QIcon> images) {
    m_images = std::move(images);
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole && index.isValid()) {
        const int image = QStandardItemModel::data(index, ImageRole).toInt();
        return image >= 0 && image < m_images.size() ? QVariant(m_images.at(image)) : QVariant();
    }
    return QStandardItemModel::data(index, role);
}

} // namespace gui
