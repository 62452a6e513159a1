#include "ImageLists.h"

#include <algorithm>
#include <array>
#include <span>

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

#include "RightToLeft.h"
#include "mdlTrans.h"

namespace gui::ImageLists {

namespace {

// A symbolic icon of the theme drawn in the text colour of its mode, at full strength. The theme
// draws it in one grey, some at half strength, which reads as disabled and fades into a selected
// row's highlight.
class TextColourIconEngine final : public QIconEngine {
public:
    explicit TextColourIconEngine(QIcon symbolic) : m_symbolic(std::move(symbolic)) {}

    QIconEngine* clone() const override { return new TextColourIconEngine(m_symbolic); }
    QString key() const override { return QStringLiteral("TextColourIconEngine"); }
    QString iconName() override { return m_symbolic.name(); }
    bool isNull() override { return m_symbolic.isNull(); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State state) override {
        return m_symbolic.actualSize(size, QIcon::Normal, state);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State state) override {
        return m_symbolic.availableSizes(QIcon::Normal, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QColor colour = textColour(mode);
        const QString cacheKey = QStringLiteral("TextColourIcon/%1/%2x%3/%4/%5")
                                     .arg(m_symbolic.name())
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(state)
                                     .arg(colour.rgba());
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached))
            return cached;
        QImage image = m_symbolic.pixmap(size, 1.0, QIcon::Normal, state)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
        // The strongest stroke gets full strength; the others keep their share of it.
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, qAlpha(line[x]));
        }
        if (strongest > 0) {
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] = qRgba(colour.red(), colour.green(), colour.blue(),
                                    qAlpha(line[x]) * colour.alpha() / strongest);
            }
        }
        cached = QPixmap::fromImage(image);
        QPixmapCache::insert(cacheKey, cached);
        return cached;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

private:
    static QColor textColour(QIcon::Mode mode) {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        default:
            return palette.color(QPalette::Active, QPalette::WindowText);
        }
    }

    const QIcon m_symbolic;
};

QIcon themed(std::span<const char* const> names, int image, std::span<const int> arrows = {}) {
    if (image < 0 || image >= static_cast<int>(names.size()) || !*names[static_cast<size_t>(image)])
        return {};
    const QIcon symbolic = QIcon::fromTheme(QLatin1String(names[static_cast<size_t>(image)]));
    const QIcon icon = symbolic.isNull() ? symbolic : QIcon(new TextColourIconEngine(symbolic));
    // Arrows along the reading direction point the other way when it runs right to left.
    const bool arrow = std::find(arrows.begin(), arrows.end(), image) != arrows.end();
    return arrow && QGuiApplication::isRightToLeft() ? mirroredIcon(icon) : icon;
}

// The images that point along the reading direction: forward; next, previous, forward.
constexpr std::array<int, 1> LargeArrows = {4};
constexpr std::array<int, 3> SmallArrows = {7, 8, 18};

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
    "phone-symbolic",                            // 19 remote access by telephone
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

constexpr std::array<const char*, 10> TreeImages = {
    "folder-symbolic",               // 0 root
    "folder-open-symbolic",          // 1 open subfolder
    "folder-symbolic",               // 2 user folder
    "appointment-soon-symbolic",     // 3 today
    "x-office-calendar-symbolic",    // 4 diary
    "user-bookmarks-symbolic",       // 5 saved folders
    "user-trash-symbolic",           // 6 recycle folder
    "",                              // 7
    "folder-symbolic",               // 8 year, month or day folder
    "document-open-recent-symbolic", // 9 recent calls
};

constexpr std::array<const char*, 11> CallTypeImages = {
    "audio-x-generic-symbolic", // 0 type column
    "starred-symbolic",         // 1 flag column
    "dialog-warning-symbolic",  // 2 emergency column
    "starred-symbolic",         // 3 flag
    "dialog-warning-symbolic",  // 4 emergency
    "pan-up-symbolic",          // 5 sorted up
    "pan-down-symbolic",        // 6 sorted down
    "mail-unread-symbolic",     // 7 unread voice message
    "mail-read-symbolic",       // 8 read voice message
    "call-incoming-symbolic",   // 9 recorded incoming call
    "call-outgoing-symbolic",   // 10 recorded outgoing call
};

constexpr std::array<const char*, 6> ContactListImages = {
    "dialog-warning-symbolic",  // 0 emergency
    "image-x-generic-symbolic", // 1 has a picture
    "pan-up-symbolic",          // 2 sorted descending
    "pan-down-symbolic",        // 3 sorted ascending
    "dialog-warning-symbolic",  // 4 emergency column
    "avatar-default-symbolic",  // 5 picture column
};

constexpr std::array<const char*, 3> ContactToolImages = {
    "edit-delete-symbolic",   // 0 delete
    "document-edit-symbolic", // 1 edit
    "document-new-symbolic",  // 2 new
};

constexpr std::array<const char*, 4> GreetingPlayerImages = {
    "media-playback-start-symbolic", // 0 play
    "media-playback-stop-symbolic",  // 1 stop
    "media-record-symbolic",         // 2 new greeting
    "edit-delete-symbolic",          // 3 delete
};

constexpr std::array<const char*, 4> SoundPlayerImages = {
    "media-playback-start-symbolic", // 0 play
    "media-playback-stop-symbolic",  // 1 stop
    "list-add-symbolic",             // 2 add a sound file
    "edit-delete-symbolic",          // 3 delete
};

QList<QIcon> all(std::span<const char* const> names) {
    QList<QIcon> icons;
    for (int image = 0; image < static_cast<int>(names.size()); ++image)
        icons.append(themed(names, image));
    return icons;
}

} // namespace

QIcon vbalImageList1(int image) {
    return themed(LargeImages, image, LargeArrows);
}

QIcon vbalImageList2(int image) {
    return themed(SmallImages, image, SmallArrows);
}

QIcon imgPlayer(int image) {
    return themed(PlayerImages, image);
}

QList<QIcon> imgTree() {
    return all(TreeImages);
}

QList<QIcon> imgCallType() {
    return all(CallTypeImages);
}

QStringList imgCallTypeTexts() {
    using mdlTrans::sTrans;
    const QString urgent = sTrans(964);
    const QString flagged = sTrans(156);
    const QString recorded = sTrans(967);
    return {sTrans(263), flagged,     urgent,      flagged,  urgent,  QString(),
            QString(),   sTrans(966), sTrans(965), recorded, recorded};
}

QList<QIcon> imgContactList() {
    return all(ContactListImages);
}

QIcon imgContactTools(int image) {
    return themed(ContactToolImages, image);
}

QIcon imgCmbPlayer(int image, bool bSounds) {
    return themed(bSounds ? std::span<const char* const>(SoundPlayerImages) : GreetingPlayerImages, image);
}

} // namespace gui::ImageLists
