#pragma once

namespace gui {

// The designs give places and sizes in twips, 15 to a (device-independent) pixel; the settings store
// window places in twips too.
inline constexpr int TwipsPerPixel = 15;

} // namespace gui
