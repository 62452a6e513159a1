#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>

// The main window's image lists, by the image numbers the menus and toolbars use; icons are the
// symbolic icons of the desktop's icon theme (Adwaita when the desktop has none), drawn in the text
// colour: of the window, of a selected row, or of a disabled control. An image number without a
// picture gives an empty icon.
namespace gui::ImageLists {

// The main toolbar's large images: 0 line on, 1 line off, 2 to 10 the other buttons.
QIcon vbalImageList1(int image);
// The small images of the menus, the calls toolbar and the folder toolbar.
QIcon vbalImageList2(int image);
// The player's buttons: 0 play, 1 stop.
QIcon imgPlayer(int image);
// The folder tree's images, by FolderKind: 0 root, 1 open subfolder, 2 user folder, 3 today, 4 diary,
// 5 saved folders, 6 recycle folder, 8 day folder, 9 recent calls.
QList<QIcon> imgTree();
// The calls grid's images: 0-2 the headers of the type, flag and emergency columns, 3 flag, 4
// emergency, 5 and 6 sort marks, 7 unread and 8 read voice message, 9 recorded incoming and 10
// recorded outgoing call.
QList<QIcon> imgCallType();
// What each of those images stands for, in the language's words (empty for the sort marks).
QStringList imgCallTypeTexts();
// The contact list's grid: 0 emergency mark, 1 has a picture, 2 sorted descending, 3 sorted ascending,
// 4 and 5 the headers of the emergency and picture columns.
QList<QIcon> imgContactList();
// The contact list's toolbar: 0 delete, 1 edit, 2 new.
QIcon imgContactTools(int image);
// A greeting or sound picker's toolbar: 0 play, 1 stop, 2 new greeting (or, for sounds, add a file),
// 3 delete.
QIcon imgCmbPlayer(int image, bool bSounds);

} // namespace gui::ImageLists
