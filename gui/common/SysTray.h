#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace gui {

// The tray component: the program's icon in the notification area, there while the object lives.
// The program uses QSystemTrayIcon; tests hand in one that keeps what it was asked.
class frmSysTray {
public:
    // The balloon icons the program passes.
    static constexpr int IconInformation = 1;
    static constexpr int IconWarning = 2;

    virtual ~frmSysTray() = default;

    // The icon's tip (the product name, or what the line service is doing).
    virtual void setToolTip(const QString& sTip) = 0;

    // A balloon at the icon for at most lTimeOutMs; nothing where the desktop shows no balloons.
    virtual void ShowBalloonTip(const QString& sMessage, const QString& sTitle, int eIcon,
                                int lTimeOutMs) = 0;
};

// Makes a tray component; its icon shows at once.
using SysTrayFactory = std::function<std::unique_ptr<frmSysTray>()>;

// The notification-area icon over QSystemTrayIcon.
std::unique_ptr<frmSysTray> makeQtSysTray();

} // namespace gui
