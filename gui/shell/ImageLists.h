#pragma once

#include <QIcon>

// The main window's image lists, by the image numbers the menus and toolbars use; icons come from the
// desktop's icon theme (Adwaita when the desktop has none). An image number without a picture gives an
// empty icon.
namespace gui::ImageLists {

// The main toolbar's large images: 0 line on, 1 line off, 2 to 10 the other buttons.
QIcon vbalImageList1(int image);
// The small images of the menus, the calls toolbar and the folder toolbar.
QIcon vbalImageList2(int image);
// The player's buttons: 0 play, 1 stop.
QIcon imgPlayer(int image);

} // namespace gui::ImageLists
