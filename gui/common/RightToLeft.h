#pragma once

#include <QIcon>

class QWidget;

namespace gui {

// Moves each direct child of the container to its mirror place across the container's width, and turns
// its left-aligned labels to the right. Controls placed by coordinates do not follow the layout
// direction as laid-out ones do; a window built that way calls this when the language reads right to
// left.
void mirrorChildren(QWidget& container);

// The text kept in its own left-to-right order wherever it stands, as a date or a time must be inside
// right-to-left text ("9:05:07 AM", not "AM 9:05:07").
QString leftToRightIsolated(const QString& text);

// Gives each check box and option button of the window whose caption reads the other way than the
// window a run of its own direction, as a label's text has: right to left, "Limit a message to minutes:"
// keeps its colon at its end. Call it after the captions are set.
void isolateButtonCaptions(QWidget& window);

// The icon drawn mirrored, left to right: an arrow that points along the reading direction (previous,
// next, forward) turns with it.
QIcon mirroredIcon(const QIcon& icon);

} // namespace gui
