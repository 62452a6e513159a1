/*
 * Opens web addresses and help pages with the desktop's own programs. browser() returns this
 * implementation unless setBrowser has put another in the pointer that installed() keeps. For
 * help, helpPageFile checks the page name and the file, and openHelp tells the user when either
 * check or the opening fails.
 */
#include "Browser.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "AppPaths.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

namespace gui {

namespace {

class QtBrowser final : public Browser {
public:
    bool openAddress(const QUrl& address) override { return QDesktopServices::openUrl(address); }

    bool openHelp(const QString& page) override {
        const QString file = helpPageFile(page);
        // The owner asked for help and gets none: the message says why.
        if (file.isEmpty()) {
            // The file name is empty here, so the message names the path that was looked for.
            mdlFunctions::ShowMessage(
                mdlFunctions::FillPlaceholder(mdlTrans::sTrans(902), helpPagePath(page)), false);
            return false;
        }
        if (openAddress(QUrl::fromLocalFile(file)))
            return true;
        mdlFunctions::ShowMessage(mdlFunctions::FillPlaceholder(mdlTrans::sTrans(903), file), false);
        return false;
    }
};

// "" names the contents.
QString pageFileName(const QString& page) {
    return (page.isEmpty() ? QStringLiteral("index") : page) + u".htm";
}

Browser*& installed() {
    static Browser* other = nullptr;
    return other;
}

} // namespace

Browser& browser() {
    static QtBrowser qtBrowser;
    return installed() ? *installed() : qtBrowser;
}

void setBrowser(Browser* other) {
    // Not owned: the object must live until it is replaced; nullptr brings QtBrowser back.
    installed() = other;
}

QString helpPagePath(const QString& page) {
    return common::programPath(u"\\Help\\" + pageFileName(page));
}

QString helpPageFile(const QString& page) {
    // Tested with its ending, before the name becomes part of a path.
    if (!mdlFunctions::IsValidFileName(pageFileName(page)))
        return {};
    const QString file = helpPagePath(page);
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace gui
