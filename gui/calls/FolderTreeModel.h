#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QString>

namespace gui {

// The folder tree: one node per store folder keyed by its FolderKey, and the recent-calls node keyed
// "Last". A node's caption is its display text; a folder with unread calls shows bold. A node's image
// number is also its kind (FolderKind), which tells the folders apart; a selected node shows its
// selected-state image.
class FolderTreeModel final : public QStandardItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderTreeModel)

public:
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;
    static constexpr int SelectedImageRole = Qt::UserRole + 3;

    explicit FolderTreeModel(QObject* parent = nullptr);

    // Adds a node under parent (a top-level node without one) with its image (its kind) and the
    // image of its selected state, kept with it (-1: none).
    QStandardItem* addNode(QStandardItem* parent, const QString& key, const QString& caption, int image = -1,
                           int selectedImage = -1);

    // The node with exactly that key, or none.
    QStandardItem* NodeOfKey(const QString& key) const;

    // The node's image number: its FolderKind; -1 for none.
    static int kindOf(const QStandardItem* node);
    static void setNodeBold(QStandardItem* node, bool bold);

    // The folder image list the decoration role shows, by image number.
    void setImageList(QList<QIcon> images);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The node that calls dragged over the tree would be dropped into, drawn as highlighted without
    // being selected; none by default.
    void setDropTarget(const QStandardItem* node);
    QStandardItem* dropTarget() const;

private:
    QIcon nodeIcon(int image, int selectedImage) const;

    QList<QIcon> m_images;
    // The icons of a node's two images, by the pair of image numbers.
    mutable QHash<std::pair<int, int>, QIcon> m_nodeIcons;
    QPersistentModelIndex m_dropTarget;
};

} // namespace gui
