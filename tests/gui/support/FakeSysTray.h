#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "SysTray.h"

// What the desktop offers the fake tray: a notification area, and balloons (at the icon or as the
// desktop's notifications).
struct FakeTrayDesktop {
    bool notificationArea = true;
    bool balloons = true;
};

// A tray component that writes what it is asked into a log the test shares with other fakes, so the
// order of icons, balloons and waits can be compared as one list:
//   "tray added", "tip <text>", "balloon <icon> <time-out>: <title> | <text>", "icon shown",
//   "icon empty", "balloon closed", "menu <menu's name> at cursor", "tray removed".
// The test raises the user's clicks with click() and clickBalloon().
class FakeSysTray final : public gui::frmSysTray {
public:
    using Desktop = FakeTrayDesktop;

    explicit FakeSysTray(QStringList& log, Desktop desktop = {}) : m_log(log), m_desktop(desktop) {
        m_log << QStringLiteral("tray added");
        m_clock.start();
    }
    ~FakeSysTray() override {
        m_log << QStringLiteral("tray removed");
        if (last == this)
            last = nullptr;
    }

    void setToolTip(const QString& sTip) override { m_log << QStringLiteral("tip ") + sTip; }
    void ShowBalloonTip(const QString& sMessage, const QString& sTitle, int eIcon, int lTimeOutMs) override {
        m_log << QStringLiteral("balloon %1 %2: %3 | %4").arg(eIcon).arg(lTimeOutMs).arg(sTitle, sMessage);
    }
    bool HasNotificationArea() const override { return m_desktop.notificationArea; }
    bool ShowsBalloons() const override { return m_desktop.balloons; }

    void ShowMenu(QMenu& menu) override {
        m_log << QStringLiteral("menu %1 at cursor").arg(menu.objectName());
        shownMenu = &menu;
    }

    // A click on the icon with that button: its down, then its up.
    void click(int eButton) {
        emit SysTrayMouseDown(eButton);
        emit SysTrayMouseUp(eButton);
    }
    void clickBalloon() { emit BalloonClicked(); }

    // The menu shown last, while it lives.
    QPointer<QMenu> shownMenu;

    // When the icon changed, in milliseconds since the tray was made.
    QList<qint64> iconChanges;

    // The tray the factory made last, while it lives.
    static FakeSysTray* last;

    // Makes fakes that all write into log.
    static gui::SysTrayFactory factory(QStringList& log, Desktop desktop = {}) {
        return [&log, desktop] {
            auto tray = std::make_unique<FakeSysTray>(log, desktop);
            last = tray.get();
            return tray;
        };
    }

protected:
    void showIcon(bool bProgramIcon) override {
        m_log << (bProgramIcon ? QStringLiteral("icon shown") : QStringLiteral("icon empty"));
        iconChanges << m_clock.elapsed();
    }
    void readd() override { m_log << QStringLiteral("balloon closed"); }

private:
    QStringList& m_log;
    const Desktop m_desktop;
    QElapsedTimer m_clock;
};

inline FakeSysTray* FakeSysTray::last = nullptr;
