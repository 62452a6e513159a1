#pragma once

class QWidget;

namespace gui {

// Moves each direct child of the container to its mirror place across the container's width, and turns
// its left-aligned labels to the right. Controls placed by coordinates do not follow the layout
// direction as laid-out ones do; a window built that way calls this when the language reads right to
// left.
void mirrorChildren(QWidget& container);

} // namespace gui
