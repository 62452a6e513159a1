#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

class QMenu;

namespace gui {

// The tray component: the program's icon in the notification area, there while the object lives. It
// reports the user's clicks on the icon and on its balloons to its owner. The program uses
// QSystemTrayIcon; tests hand in one that keeps what it was asked and raises the clicks themselves.
class frmSysTray : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmSysTray)

public:
    // The balloon icons the program passes.
    static constexpr int IconInformation = 1;
    static constexpr int IconWarning = 2;
    // The mouse buttons of the click events.
    static constexpr int LeftButton = 1;
    static constexpr int RightButton = 2;

    frmSysTray() = default;
    ~frmSysTray() override = default;

    // The icon's tip (the product name, or what the line service is doing).
    virtual void setToolTip(const QString& sTip) = 0;

    // A balloon at the icon for at most lTimeOutMs; on a desktop without a notification area, a
    // notification of the desktop's notification service; nothing where there is neither.
    virtual void ShowBalloonTip(const QString& sMessage, const QString& sTitle, int eIcon,
                                int lTimeOutMs) = 0;

    // The desktop shows the icon in a notification area, from which the main window comes back; on
    // one without, the window is minimised where it would hide.
    virtual bool HasNotificationArea() const = 0;
    // Balloons reach the user, at the icon or as notifications; without either nobody waits for them.
    virtual bool ShowsBalloons() const = 0;
    // Shows the menu as a pop-up at the mouse cursor; it returns at once, and the entry chosen acts
    // through the menu itself.
    virtual void ShowMenu(QMenu& menu) = 0;

    // Takes a shown balloon away by removing the icon and adding it again; the tip and the icon are
    // then the program's own.
    void CloseBalloone();

    // The program's icon (true) or an empty place (false), which is how the icon blinks. Asking for
    // what the icon shows already changes nothing.
    void IconHandle(bool bProgramIcon);
    bool iconShown() const { return m_iconShown; }

signals:
    void SysTrayMouseDown(int eButton);
    void SysTrayMouseUp(int eButton);
    void BalloonClicked();

protected:
    virtual void showIcon(bool bProgramIcon) = 0;
    virtual void readd() = 0;

private:
    bool m_iconShown = true;
};

// Makes a tray component; its icon shows at once.
using SysTrayFactory = std::function<std::unique_ptr<frmSysTray>()>;

// The notification-area icon over QSystemTrayIcon.
std::unique_ptr<frmSysTray> makeQtSysTray();

// The balloon text as the desktop's notification shows it, so that it shows exactly these characters:
// notification services and Qt's own balloon read a text with a tag in it as markup.
QString balloonMarkup(const QString& sText);

} // namespace gui
