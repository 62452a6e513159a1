#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace gui {

// The desktop's notification service (org.freedesktop.Notifications on the session bus), which
// shows the tray icon's balloons on a desktop without a notification area. Each notification takes
// the place of the one shown before, as a new balloon does at the icon.
class DesktopNotifications final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~DesktopNotifications() override = default;

    // A notification service runs on the bus, or the bus starts one when asked.
    bool isAvailable() const;

    // Shows the text under the title for at most timeoutMs, with a warning or an information icon.
    void show(const QString& title, const QString& text, bool warning, int timeoutMs);
    // Takes the notification shown last away.
    void close();

signals:
    // The user clicked the notification shown last.
    void clicked();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    // The service's number for the notification shown last; 0 when there is none.
    uint m_id = 0;
};

} // namespace gui
