/*
 * Sends notifications over D-Bus without waiting for the replies, and turns the service's signals
 * into clicked(). The parts work together through m_id: the reply to Notify sets it, the next
 * Notify sends it along so that the service replaces that balloon, and the signal handlers compare
 * incoming ids with it. Only isAvailable waits for the bus to answer.
 */
#include "DesktopNotifications.h"

#include <QDBusAbstractInterface>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace gui {

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;
constexpr const char* Interface = "org.freedesktop.Notifications";
// The action a click on the notification itself invokes.
const QString DefaultAction = u"default"_s;

} // namespace

// The service's end on the bus; its signals reach the receivers connected to them.
class NotificationsProxy final : public QDBusAbstractInterface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationsProxy)

public:
    NotificationsProxy(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(Service, Path, Interface, bus, parent) {}
    ~NotificationsProxy() override = default;

signals:
    // Name and argument types must match the service's signal, because QDBusAbstractInterface
    // subscribes on the bus by this signature when a receiver connects.
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    auto* proxy = new NotificationsProxy(m_bus, this);
    connect(proxy, &NotificationsProxy::ActionInvoked, this, &DesktopNotifications::onActionInvoked);
    connect(proxy, &NotificationsProxy::NotificationClosed, this,
            &DesktopNotifications::onNotificationClosed);
}

bool DesktopNotifications::isAvailable() const {
    if (!m_bus.isConnected())
        return false;
    const QDBusConnectionInterface* bus = m_bus.interface();
    // A query that fails yields false or an empty list here, so an error counts as not available.
    return bus && (bus->isServiceRegistered(Service).value() ||
                   bus->activatableServiceNames().value().contains(Service));
}

void DesktopNotifications::show(const QString& title, const QString& text, bool warning, int timeoutMs) {
    QDBusMessage notify =
        QDBusMessage::createMethodCall(Service, Path, QString::fromLatin1(Interface), u"Notify"_s);
    // Notify takes its arguments by position: program name, the id to replace (0 asks for a new
    // balloon), icon, title, text, actions as pairs of key and label, hints, timeout.
    notify << u"Vellumor"_s << m_id << (warning ? u"dialog-warning"_s : u"dialog-information"_s) << title
           << text << QStringList{DefaultAction, title} << QVariantMap{} << timeoutMs;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> reply = *call;
        // An error reply leaves m_id as it was.
        if (reply.isValid())
            m_id = reply.value();
        call->deleteLater();
    });
}

void DesktopNotifications::close() {
    if (m_id == 0)
        return;
    QDBusMessage close =
        QDBusMessage::createMethodCall(Service, Path, QString::fromLatin1(Interface), u"CloseNotification"_s);
    close << m_id;
    m_bus.asyncCall(close);
    // Cleared without waiting for the service, so a second close() sends nothing and the next
    // show() asks for a new balloon.
    m_id = 0;
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    // Without the test for 0, a signal with id 0 would match while no notification is up.
    if (id != 0 && id == m_id && action == DefaultAction)
        emit clicked();
}

void DesktopNotifications::onNotificationClosed(uint id, uint) {
    // A closed notification cannot be replaced: the next one is a new one.
    if (id == m_id)
        m_id = 0;
}

} // namespace gui

#include "DesktopNotifications.moc"
