/*
 * Supplies the toolbar extension pictures itself when the base style is Fusion or Windows, and
 * leaves other icon requests to QProxyStyle. The first request for a direction fills its slot in
 * m_extension, and later ones are answered from there.
 */
#include "ProgramStyle.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QStyleOption>

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// A picture of Qt's common style, read as PNG and by nothing else.
void addPng(QIcon& icon, const QString& name) {
    QImageReader reader(u":/qt-project.org/styles/commonstyle/images/"_s + name + u".png"_s, "png");
    // With detection on, the given format would be no more than a first guess.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull())
        icon.addPixmap(QPixmap::fromImage(image));
}

} // namespace

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    const bool extension = standardIcon == SP_ToolBarHorizontalExtensionButton ||
                           standardIcon == SP_ToolBarVerticalExtensionButton;
    // Qt's own styles draw these from the common style's pictures; another style keeps its own.
    const QString base = baseStyle()->name();
    if (!extension || (base.compare(u"fusion"_s, Qt::CaseInsensitive) != 0 &&
                       base.compare(u"windows"_s, Qt::CaseInsensitive) != 0))
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    const bool horizontal = standardIcon == SP_ToolBarHorizontalExtensionButton;
    // Without an option the application's own direction decides.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    // A reference, so that the pictures added below stay in the slot. A horizontal button with a
    // right-to-left option takes slot 1 and loads "toolbar-ext-h-rtl-8", "-16" and "-32".
    QIcon& icon = m_extension[horizontal ? (rightToLeft ? 1 : 0) : 2];
    if (icon.isNull()) {
        if (horizontal) {
            const QString name = rightToLeft ? u"toolbar-ext-h-rtl-"_s : u"toolbar-ext-h-"_s;
            for (const char* size : {"8", "16", "32"})
                addPng(icon, name + QLatin1String(size));
        } else {
            for (const char* size : {"5", "10", "20"})
                addPng(icon, u"toolbar-ext-v-"_s + QLatin1String(size));
        }
    }
    // If no picture could be read, the base style answers and the slot stays null, so the next
    // request tries again.
    return icon.isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : icon;
}

} // namespace gui
