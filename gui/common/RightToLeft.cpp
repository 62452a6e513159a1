#include "RightToLeft.h"

#include <QWidget>

namespace gui {

void mirrorChildren(QWidget& container) {
    const int width = container.width();
    for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(width - child->x() - child->width(), child->y());
}

} // namespace gui
