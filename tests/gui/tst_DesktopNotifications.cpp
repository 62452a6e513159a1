#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include "SysTray.h"
#include "VirtualDesktop.h"

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.Notifications"_s;
const QString Path = u"/org/freedesktop/Notifications"_s;

// A desktop's notification service speaking the freedesktop interface, keeping what it was asked.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        uint id;
        uint replaces;
        QString icon;
        QString title;
        QString text;
        QStringList actions;
        int timeoutMs;
    };
    QList<Shown> shown;
    QList<uint> closed;

public slots:
    uint Notify(const QString&, uint replaces, const QString& icon, const QString& title, const QString& text,
                const QStringList& actions, const QVariantMap&, int timeoutMs) {
        const uint id = replaces != 0 ? replaces : ++m_lastId;
        shown.append({id, replaces, icon, title, text, actions, timeoutMs});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }

private:
    uint m_lastId = 40;
};

} // namespace

// The tray icon's balloons on a desktop without a notification area: notifications of the desktop's
// notification service on the session bus, each in the place of the last, and their clicks.
class tst_DesktopNotifications final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void balloonsBecomeNotifications();
    void clickOnTheNotification_data();
    void clickOnTheNotification();
    void noServiceNoBalloons();

private:
    // Sends a signal of the service, as the desktop does when the user acts on a notification.
    void emitFromService(const QString& name, const QVariantList& arguments);
    // Returns once the program has handled what the service sent it before.
    void roundTrip();

    e2e::SessionBus m_bus;
    std::unique_ptr<FakeNotificationService> m_service;
};

void tst_DesktopNotifications::initTestCase() {
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    // Before the program's first use of the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
}

void tst_DesktopNotifications::init() {
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), u"service"_s);
    QVERIFY(bus.isConnected());
    m_service = std::make_unique<FakeNotificationService>();
    QVERIFY(bus.registerObject(Path, m_service.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(Service));
}

void tst_DesktopNotifications::cleanup() {
    QDBusConnection bus(u"service"_s);
    bus.unregisterService(Service);
    bus.unregisterObject(Path);
    m_service.reset();
}

void tst_DesktopNotifications::emitFromService(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(Path, Service, name);
    signal.setArguments(arguments);
    QVERIFY(QDBusConnection(u"service"_s).send(signal));
}

void tst_DesktopNotifications::roundTrip() {
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(Service, Path, u"org.freedesktop.DBus.Peer"_s, u"Ping"_s);
    QCOMPARE(QDBusConnection::sessionBus().call(ping).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::sendPostedEvents();
}

void tst_DesktopNotifications::balloonsBecomeNotifications() {
    const std::unique_ptr<gui::frmSysTray> tray = gui::makeQtSysTray();
    // The test's display has no notification area; the bus has the service.
    QVERIFY(!tray->HasNotificationArea());
    QVERIFY(tray->ShowsBalloons());

    tray->ShowBalloonTip(u"Welcome"_s, u"Vellumor 1.1"_s, gui::frmSysTray::IconInformation, 30000);
    QTRY_COMPARE(m_service->shown.size(), 1);
    const FakeNotificationService::Shown first = m_service->shown.constFirst();
    QCOMPARE(first.replaces, 0u);
    QCOMPARE(first.title, u"Vellumor 1.1"_s);
    QCOMPARE(first.text, u"Welcome"_s);
    QCOMPARE(first.icon, u"dialog-information"_s);
    QCOMPARE(first.timeoutMs, 30000);
    QVERIFY(first.actions.contains(u"default"_s));
    roundTrip();

    // The next balloon takes the place of the one shown, as at the icon.
    tray->ShowBalloonTip(u"Check the <line> settings"_s, u"Vellumor 1.1"_s, gui::frmSysTray::IconWarning,
                         30000);
    QTRY_COMPARE(m_service->shown.size(), 2);
    const FakeNotificationService::Shown second = m_service->shown.constLast();
    QCOMPARE(second.replaces, first.id);
    QCOMPARE(second.icon, u"dialog-warning"_s);
    // Services read the text as markup: it shows the characters given.
    QCOMPARE(second.text, u"Check the &lt;line&gt; settings"_s);

    tray->CloseBalloone();
    QTRY_COMPARE(m_service->closed, QList<uint>{first.id});
}

void tst_DesktopNotifications::clickOnTheNotification_data() {
    QTest::addColumn<bool>("ours");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("clicked");
    QTest::newRow("the notification itself") << true << u"default"_s << true;
    QTest::newRow("another program's notification") << false << u"default"_s << false;
    QTest::newRow("another action") << true << u"dismiss"_s << false;
}

void tst_DesktopNotifications::clickOnTheNotification() {
    QFETCH(bool, ours);
    QFETCH(QString, action);
    QFETCH(bool, clicked);
    const std::unique_ptr<gui::frmSysTray> tray = gui::makeQtSysTray();
    QSignalSpy clicks(tray.get(), &gui::frmSysTray::BalloonClicked);
    tray->ShowBalloonTip(u"Call from Ann"_s, u"Vellumor 1.1"_s, gui::frmSysTray::IconInformation, 30000);
    QTRY_COMPARE(m_service->shown.size(), 1);
    const uint id = m_service->shown.constFirst().id;
    roundTrip();
    emitFromService(u"ActionInvoked"_s, {ours ? id : id + 1, action});
    roundTrip();
    QCOMPARE(clicks.size(), clicked ? 1 : 0);
}

void tst_DesktopNotifications::noServiceNoBalloons() {
    QDBusConnection(u"service"_s).unregisterService(Service);
    const std::unique_ptr<gui::frmSysTray> tray = gui::makeQtSysTray();
    QVERIFY(!tray->HasNotificationArea());
    QVERIFY(!tray->ShowsBalloons());
}

QTEST_MAIN(tst_DesktopNotifications)
#include "tst_DesktopNotifications.moc"
