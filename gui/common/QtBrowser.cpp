#include "Browser.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "AppPaths.h"
#include "mdlFunctions.h"

namespace gui {

namespace {

class QtBrowser final : public Browser {
public:
    bool openAddress(const QUrl& address) override { return QDesktopServices::openUrl(address); }

    bool openHelp(const QString& page) override {
        const QString file = helpPageFile(page);
        return !file.isEmpty() && openAddress(QUrl::fromLocalFile(file));
    }
};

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
    installed() = other;
}

QString helpPageFile(const QString& page) {
    const QString name = (page.isEmpty() ? QStringLiteral("index") : page) + u".htm";
    if (!mdlFunctions::IsValidFileName(name))
        return {};
    const QString file = common::programPath(u"\\Help\\" + name);
    return QFileInfo(file).isFile() ? file : QString();
}

} // namespace gui
