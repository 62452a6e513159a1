#pragma once

#include <QCursor>

// The pictures the pointer shows while calls of the grid are dragged: over a folder that takes them
// (PicDrag) and anywhere else (picDragNo). The arrow's tip, where the user aims, lies
// TipAboveHotSpotTwips above the pointer's own point, so the folder taken is the one under the tip.
namespace gui::DragPictures {

inline constexpr int TipAboveHotSpotTwips = 160;

QCursor PicDrag();
QCursor picDragNo();

} // namespace gui::DragPictures
