#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include "Forms.h"
#include "ProgramFolder.h"
#include "VirtualDesktop.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString Root;
// The line service ends after the desktop program's exit within this.
constexpr int LineServiceDeadline = 15000;

// The texts of the balloons Qt draws itself at an icon in a notification area, in the order they
// showed, each once.
class BalloonWatch final : public QObject {
public:
    BalloonWatch() { qApp->installEventFilter(this); }
    ~BalloonWatch() override { qApp->removeEventFilter(this); }
    QStringList texts;

private:
    // Read as each one shows: on a busy machine one can be gone again before a poll would see it.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            qstrcmp(object->metaObject()->className(), "QBalloonTip") == 0) {
            // Its labels: the title (the product name) and the text.
            for (const QLabel* label : object->findChildren<QLabel*>()) {
                if (!label->text().isEmpty() && label->text() != mdlFunctions::sAppName &&
                    (texts.isEmpty() || texts.constLast() != label->text()))
                    texts << label->text();
            }
        }
        return false;
    }
};

} // namespace

// The desktop program's first run on an X server of its own, with its own tray, waits and line
// service: on a desktop without a notification area (no window manager, no tray host, no
// notification service) and on one whose notification area a tray host provides.
class tst_Desktop final : public QObject {
    Q_OBJECT

public:
    explicit tst_Desktop(e2e::VirtualDisplay& display) : m_display(display) {}

private slots:
    void init();
    void cleanup();
    void firstRunWithoutNotificationArea();
    void firstRunWithTrayHost();

private:
    // The first run as the program makes it; the time it took until the main window showed.
    std::unique_ptr<Forms> firstRun(qint64& shownAfterMs);
    // File > Exit; true when the line service the program started has ended too.
    void exitFromTheMenu(frmMain& main);

    e2e::VirtualDisplay& m_display;
    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

void tst_Desktop::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    QVERIFY(m_folder->installProgram(u"Dunlivo"_s));
    mdlFunctions::bAppExiting = false;
}

void tst_Desktop::cleanup() {
    m_display.stopTrayHost();
    m_folder.reset();
}

std::unique_ptr<Forms> tst_Desktop::firstRun(qint64& shownAfterMs) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Forms> forms = mdlMain::Main(QString(), mdlMain::programParts());
    if (forms && QTest::qWaitForWindowExposed(&forms->Main()))
        shownAfterMs = clock.elapsed();
    return forms;
}

void tst_Desktop::exitFromTheMenu(frmMain& main) {
    QVERIFY2(QTest::qWaitFor([this] { return m_folder->runningProgram(u"Dunlivo"_s) != 0; }, LineServiceDeadline),
             "the line service did not start");
    main.findChild<QAction*>(u"Exit"_s)->trigger();
    QVERIFY(main.IsUnloaded());
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), u"0"_s);
    QVERIFY2(QTest::qWaitFor([this] { return m_folder->runningProgram(u"Dunlivo"_s) == 0; }, LineServiceDeadline),
             "the line service did not end");
}

void tst_Desktop::firstRunWithoutNotificationArea() {
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    qint64 shownAfterMs = -1;
    std::unique_ptr<Forms> forms = firstRun(shownAfterMs);
    QVERIFY(forms);
    frmMain& main = forms->Main();
    QVERIFY2(shownAfterMs >= 0 && shownAfterMs < 3000, qPrintable(QString::number(shownAfterMs)));
    QCOMPARE(m_folder->settingValue(Root, u"First"_s), u"0"_s);
    // The folder tree shows, at the width that fits its captions.
    QCOMPARE(main.findChild<QSplitter*>(u"splitter"_s)->sizes().value(0), 180);
    QVERIFY(!main.findChild<QTreeView*>(u"vbalTreeView1"_s)->visibleRegion().isEmpty());

    // The close box, as the window system reports it: the program stays.
    QVERIFY(!main.windowHandle()->close());
    QVERIFY(main.isVisible());
    QVERIFY(main.isMinimized());
    QVERIFY(!main.IsUnloaded());

    exitFromTheMenu(main);
}

void tst_Desktop::firstRunWithTrayHost() {
    QVERIFY2(m_display.startTrayHost(), qPrintable(m_display.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    BalloonWatch balloons;
    qint64 shownAfterMs = -1;
    std::unique_ptr<Forms> forms = firstRun(shownAfterMs);
    QVERIFY(forms);
    frmMain& main = forms->Main();
    // Each welcome balloon, with the time to read it before the next.
    const QStringList welcome = {mdlTrans::sTrans(390), mdlTrans::sTrans(391), mdlTrans::sTrans(392),
                                 mdlTrans::sTrans(395), u"Vellumor 1.1 is ready."_s};
    // The last one comes once the line service reports; on a busy machine that can be after the window shows.
    QTRY_VERIFY2_WITH_TIMEOUT(balloons.texts == welcome, qPrintable(balloons.texts.join(u" | "_s)), 20000);
    QVERIFY2(shownAfterMs >= 15000, qPrintable(QString::number(shownAfterMs)));

    // The close box hides the window in the tray.
    QVERIFY(!main.windowHandle()->close());
    QVERIFY(!main.isVisible());

    exitFromTheMenu(main);
}

int main(int argc, char** argv) {
    // An X server and a session bus of the test's own: what the desktop offers is what the test says.
    e2e::VirtualDisplay display;
    e2e::SessionBus bus;
    if (!display.start() || !bus.start()) {
        std::fprintf(stderr, "tst_Desktop: %s%s\n", qPrintable(display.errorString()),
                     qPrintable(bus.errorString()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    tst_Desktop test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Desktop.moc"
