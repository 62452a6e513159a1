#include "RightToLeft.h"

#include <QLabel>

namespace gui {

void mirrorChildren(QWidget& container) {
    const int width = container.width();
    for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->move(width - child->x() - child->width(), child->y());
        // A label keeps to the edge it now stands at, whatever script its text is in.
        auto* label = qobject_cast<QLabel*>(child);
        if (label && (label->alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
            label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight |
                                Qt::AlignAbsolute);
    }
}

} // namespace gui
