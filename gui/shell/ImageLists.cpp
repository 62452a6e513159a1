#include "ImageLists.h"

#include <array>
#include <span>

namespace gui::ImageLists {

namespace {

QIcon themed(std::span<const char* const> names, int image) {
    if (image < 0 || image >= static_cast<int>(names.size()) || !*names[static_cast<size_t>(image)])
        return {};
    return QIcon::fromTheme(QLatin1String(names[static_cast<size_t>(image)]));
}

constexpr std::array<const char*, 11> LargeImages = {
    "call-start-symbolic",                       // 0 line on
    "call-stop-symbolic",                        // 1 line off
    "audio-input-microphone-symbolic",           // 2 answering mode
    "preferences-system-notifications-symbolic", // 3 events
    "mail-forward-symbolic",                     // 4 forward call
    "network-server-symbolic",                   // 5 remote access
    "x-office-address-book-symbolic",            // 6 contacts
    "system-search-symbolic",                    // 7 search
    "document-properties-symbolic",              // 8 properties
    "text-x-generic-symbolic",                   // 9 journal
    "input-dialpad-symbolic",                    // 10 dialer
};

constexpr std::array<const char*, 28> SmallImages = {
    "mail-unread-symbolic",                      // 0 mark unread
    "mail-read-symbolic",                        // 1 mark read
    "document-properties-symbolic",              // 2 call details
    "system-software-install-symbolic",          // 3 new version
    "edit-delete-symbolic",                      // 4 delete
    "document-save-as-symbolic",                 // 5 save to the computer
    "send-to-symbolic",                          // 6 copy or move
    "go-next-symbolic",                          // 7 next call
    "go-previous-symbolic",                      // 8 previous call
    "x-office-address-book-symbolic",            // 9 contacts
    "preferences-system-notifications-symbolic", // 10 events
    "network-server-symbolic",                   // 11 remote access
    "preferences-system-details-symbolic",       // 12 properties
    "system-search-symbolic",                    // 13 search
    "audio-input-microphone-symbolic",           // 14 answering mode
    "call-start-symbolic",                       // 15 line on
    "call-stop-symbolic",                        // 16 line off
    "input-dialpad-symbolic",                    // 17 dialer, call back
    "mail-forward-symbolic",                     // 18 forward call
    "",                                          // 19
    "folder-new-symbolic",                       // 20 new folder
    "document-edit-symbolic",                    // 21 rename folder
    "user-trash-symbolic",                       // 22 delete folder
    "help-browser-symbolic",                     // 23 help
    "web-browser-symbolic",                      // 24 web page
    "",                                          // 25
    "",                                          // 26
    "media-playback-start-symbolic",             // 27 play
};

constexpr std::array<const char*, 2> PlayerImages = {
    "media-playback-start-symbolic", // 0 play
    "media-playback-stop-symbolic",  // 1 stop
};

} // namespace

QIcon vbalImageList1(int image) {
    return themed(LargeImages, image);
}

QIcon vbalImageList2(int image) {
    return themed(SmallImages, image);
}

QIcon imgPlayer(int image) {
    return themed(PlayerImages, image);
}

} // namespace gui::ImageLists
