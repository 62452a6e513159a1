#include "SysTray.h"

#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "DesktopNotifications.h"
#include "ProgramIcon.h"

using namespace Qt::StringLiterals;

namespace gui {

namespace {

// The platform's limits: a longer text is cut, never refused.
constexpr qsizetype TipLimit = 127;
constexpr qsizetype BalloonTextLimit = 255;
constexpr qsizetype BalloonTitleLimit = 63;
// The program's file description, the tip of a newly added icon.
constexpr QStringView FileDescription = u"Vellumor Voice Mail Center.";

QIcon emptyIcon() {
    QPixmap clear(32, 32);
    clear.fill(Qt::transparent);
    return QIcon(clear);
}

class QtSysTray final : public frmSysTray {
public:
    QtSysTray() : m_icon(programIcon()) {
        m_icon.setToolTip(FileDescription.toString());
        // The platform reports a click, not its button's down and up: each click is both, in order.
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            const int button = reason == QSystemTrayIcon::Trigger   ? LeftButton
                               : reason == QSystemTrayIcon::Context ? RightButton
                                                                    : 0;
            if (button == 0)
                return;
            emit SysTrayMouseDown(button);
            emit SysTrayMouseUp(button);
        });
        connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &frmSysTray::BalloonClicked);
        connect(&m_notifications, &DesktopNotifications::clicked, this, &frmSysTray::BalloonClicked);
        m_icon.show();
    }

    void setToolTip(const QString& sTip) override { m_icon.setToolTip(sTip.left(TipLimit)); }

    void ShowBalloonTip(const QString& sMessage, const QString& sTitle, int eIcon, int lTimeOutMs) override {
        const QString title = balloonMarkup(sTitle.left(BalloonTitleLimit));
        const QString text = balloonMarkup(sMessage.left(BalloonTextLimit));
        // A notification area, when a desktop has one, may come and go while the program runs.
        if (HasNotificationArea()) {
            if (!QSystemTrayIcon::supportsMessages())
                return;
            const QSystemTrayIcon::MessageIcon icon =
                eIcon == IconWarning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information;
            m_icon.showMessage(title, text, icon, lTimeOutMs);
        } else if (m_notifications.isAvailable()) {
            m_notifications.show(title, text, eIcon == IconWarning, lTimeOutMs);
        }
    }

    bool HasNotificationArea() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool ShowsBalloons() const override { return HasNotificationArea() || m_notifications.isAvailable(); }
    void ShowMenu(QMenu& menu) override { menu.popup(QCursor::pos()); }

protected:
    void showIcon(bool bProgramIcon) override { m_icon.setIcon(bProgramIcon ? programIcon() : emptyIcon()); }

    void readd() override {
        m_notifications.close();
        m_icon.hide();
        m_icon.setIcon(programIcon());
        m_icon.setToolTip(FileDescription.toString());
        m_icon.show();
    }

private:
    QSystemTrayIcon m_icon;
    DesktopNotifications m_notifications;
};

} // namespace

void frmSysTray::CloseBalloone() {
    readd();
    m_iconShown = true;
}

void frmSysTray::IconHandle(bool bProgramIcon) {
    if (bProgramIcon == m_iconShown)
        return;
    m_iconShown = bProgramIcon;
    showIcon(bProgramIcon);
}

std::unique_ptr<frmSysTray> makeQtSysTray() {
    return std::make_unique<QtSysTray>();
}

QString balloonMarkup(const QString& sText) {
    // A text without "<" reads as plain text everywhere. One with it is written as markup whose
    // entities stand for its characters (Qt takes a text with "&lt;" for markup too), every blank
    // after a blank kept as a no-break space, since markup runs blanks together.
    if (!sText.contains(u'<'))
        return sText;
    QString markup;
    QChar previous;
    for (const QChar c : sText.toHtmlEscaped()) {
        markup += c == u' ' && previous == u' ' ? u"&nbsp;"_s : QString(c);
        previous = c;
    }
    return markup;
}

} // namespace gui
