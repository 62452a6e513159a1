/*
 * Holds the folder tree's nodes and turns their stored data into what the view draws. Key, image
 * number and selected image number are kept under roles of their own, and data() derives from them
 * the icon, the caption with its name isolated by writing direction, and the colours of the drop
 * target. None of this is written back to the items, so reading an item's own text gives the plain
 * caption that the unread count is built on.
 */
#include "FolderTreeModel.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPalette>

#include "TextDirection.h"
#include "mdlCallsList.h"

namespace gui {
namespace {

// One icon of two images: the selected-state image in the selected mode, the node's own otherwise.
class SelectedStateIconEngine final : public QIconEngine {
public:
    SelectedStateIconEngine(QIcon normal, QIcon selected)
        : m_normal(std::move(normal)), m_selected(std::move(selected)) {}

    QIconEngine* clone() const override { return new SelectedStateIconEngine(m_normal, m_selected); }
    QString key() const override { return QStringLiteral("SelectedStateIconEngine"); }
    bool isNull() override { return m_normal.isNull() && m_selected.isNull(); }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return of(mode).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return of(mode).availableSizes(mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return of(mode).pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        of(mode).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    // Each request goes through here; modes other than Selected, Disabled and Active among them,
    // get the normal image.
    const QIcon& of(QIcon::Mode mode) const { return mode == QIcon::Selected ? m_selected : m_normal; }

    const QIcon m_normal;
    const QIcon m_selected;
};

} // namespace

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
    // An empty model has no index (0, 0) to start the match from. Starting at the first top-level
    // node and going down recursively covers the whole tree, and the search ends at the first hit.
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
    // The cached icons hold copies of the old images and would go on being shown under the same
    // numbers.
    m_nodeIcons.clear();
}

QIcon FolderTreeModel::nodeIcon(int image, int selectedImage) const {
    const auto imageOf = [this](int n) { return n >= 0 && n < m_images.size() ? m_images.at(n) : QIcon(); };
    // Without a usable second image the plain icon does for both states, and nothing is cached.
    // Image numbers outside the list give a null icon, not an error.
    if (selectedImage < 0 || selectedImage == image || imageOf(selectedImage).isNull())
        return imageOf(image);
    // The lookup inserts a null icon for a new pair, which is then filled in place. The QIcon owns
    // the engine, and later nodes with the same pair share it.
    QIcon& icon = m_nodeIcons[{image, selectedImage}];
    if (icon.isNull())
        icon = QIcon(new SelectedStateIconEngine(imageOf(image), imageOf(selectedImage)));
    return icon;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    // An invalid index would equal an unset drop target in the comparisons below.
    if (!index.isValid())
        return QStandardItemModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole: {
        // The folder's name is a run of its own writing direction: the unread count stays after it,
        // whatever script the name is in and whichever way the program reads.
        const QString caption = QStandardItemModel::data(index, role).toString();
        const QString name = mdlCallsList::StripUnreadSuffix(caption);
        if (name.size() == caption.size())
            return caption;
        return QString(common::isolated(name) + QStringView(caption).sliced(name.size()));
    }
    case Qt::DecorationRole: {
        // The item stores only numbers, so a new image list takes effect the next time the view
        // asks.
        const QIcon icon = nodeIcon(QStandardItemModel::data(index, ImageRole).toInt(),
                                    QStandardItemModel::data(index, SelectedImageRole).toInt());
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::BackgroundRole:
        if (index == m_dropTarget)
            return QGuiApplication::palette().brush(QPalette::Highlight);
        break;
    case Qt::ForegroundRole:
        if (index == m_dropTarget)
            return QGuiApplication::palette().brush(QPalette::HighlightedText);
        break;
    default:
        break;
    }
    return QStandardItemModel::data(index, role);
}

void FolderTreeModel::setDropTarget(const QStandardItem* node) {
    // The old target is kept, since both nodes need a repaint: one loses the highlight, the other
    // gains it. Dragging on within the same node emits nothing.
    const QPersistentModelIndex previous = m_dropTarget;
    m_dropTarget = node ? QPersistentModelIndex(node->index()) : QPersistentModelIndex();
    if (previous == m_dropTarget)
        return;
    for (const QModelIndex& changed : {QModelIndex(previous), QModelIndex(m_dropTarget)}) {
        if (changed.isValid())
            emit dataChanged(changed, changed, {Qt::BackgroundRole, Qt::ForegroundRole});
    }
}

QStandardItem* FolderTreeModel::dropTarget() const {
    // The persistent index turns invalid when its node is removed, and the result is then null, as
    // it is with no target set.
    return itemFromIndex(m_dropTarget);
}

} // namespace gui
