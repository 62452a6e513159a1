#pragma once

#include <QStandardItemModel>
#include <QString>

namespace gui {

// The folder tree: one node per store folder keyed by its FolderKey, and the recent-calls node keyed
// "Last". A node's caption is its display text; a folder with unread calls shows bold.
class FolderTreeModel final : public QStandardItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderTreeModel)

public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit FolderTreeModel(QObject* parent = nullptr);

    // Adds a node under parent (a top-level node without one).
    QStandardItem* addNode(QStandardItem* parent, const QString& key, const QString& caption);

    // The node with exactly that key, or none.
    QStandardItem* NodeOfKey(const QString& key) const;

    static void setNodeBold(QStandardItem* node, bool bold);
};

} // namespace gui
