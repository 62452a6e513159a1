#include <QApplication>
#include <QFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "FakeSysTray.h"
#include "Forms.h"
#include "ProgramFolder.h"
#include "frmMain.h"
#include "mdlMain.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

// The main window as the program makes it, in a process of its own: what it maps to show its pictures.
class tst_WindowImages final : public QObject {
    Q_OBJECT

private slots:
    void mainWindowLoadsNoImagePlugin();
};

void tst_WindowImages::mainWindowLoadsNoImagePlugin() {
    e2e::ProgramFolder folder;
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    QCOMPARE(mdlTrans::LoadTrans(folder.root() + u"\\Trans\\English.txt"_s), 0);
    QStringList trayLog;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(trayLog, {});
    Forms forms(std::move(parts));
    frmMain& main = forms.PrepareMain();
    main.LoadWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCoreApplication::processEvents();

    // Its own pictures are themed icons and SVG; Qt's PNG pictures are read as PNG: no image plugin is
    // asked whether it reads them.
    QFile maps(u"/proc/self/maps"_s);
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/imageformats/"), "an image plugin was loaded");
    QVERIFY(!mapped.contains("libjpeg"));

    // The toolbars' extension buttons still show Qt's pictures.
    const QList<QToolBar*> toolbars = main.findChildren<QToolBar*>();
    QVERIFY(!toolbars.isEmpty());
    for (const QToolBar* toolbar : toolbars) {
        const auto* extension = toolbar->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
        QVERIFY(extension);
        QCOMPARE(extension->icon().availableSizes(),
                 toolbar->orientation() == Qt::Horizontal
                     ? (QList<QSize>{QSize(8, 5), QSize(16, 10), QSize(32, 20)})
                     : (QList<QSize>{QSize(5, 8), QSize(10, 16), QSize(20, 32)}));
    }
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    mdlMain::SetUpApplication();
    tst_WindowImages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowImages.moc"
