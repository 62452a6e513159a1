/*
 * Checks how web addresses, mail and help pages reach the desktop, using a temporary help folder
 * and URL handlers that catch what would be opened. Before each test or data row, init() builds a
 * new folder, points the environment at it and empties the catcher; cleanup() takes the handlers
 * away again. The tests then compare the caught URLs, and the prompts recorded by FakeDialogs,
 * with paths inside that folder.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Browser.h"
#include "FakeDialogs.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

// Takes what the desktop would open, in place of the user's browser and mail program.
class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, so it must stay a slot called "open" that takes one
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

// The way every window opens a web page, a mail or a help page, as the program does it.
class tst_Browser final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void helpPageFile_data();
    void helpPageFile();
    void opensThroughTheDesktop_data();
    void opensThroughTheDesktop();
    void helpPageOnlyWhenThere();
    void helpWithoutABrowser();

private:
    // Assigning a new folder in init() deletes the one before it, so no files carry over between
    // tests.
    std::unique_ptr<QTemporaryDir> m_home;
    UrlCatcher m_catcher;
};

void tst_Browser::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_Browser::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    QVERIFY(QDir(m_home->path()).mkpath(u"Help"_s));
    // The pages stay empty, as the tests look only at paths and never at content.
    for (const QString& page : {u"Help/Events.htm"_s, u"Help/index.htm"_s}) {
        QFile file(m_home->filePath(page));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A directory named like a page file, for the row where a name that exists must still give no
    // page.
    QVERIFY(QDir(m_home->path()).mkpath(u"Help/Folder.htm"_s));
    for (const QString& scheme : {u"https"_s, u"mailto"_s, u"file"_s})
        QDesktopServices::setUrlHandler(scheme, &m_catcher, "open");
    m_catcher.opened.clear();
}

void tst_Browser::cleanup() {
    // The handlers refer to m_catcher, so none may stay registered once it is gone.
    for (const QString& scheme : {u"https"_s, u"mailto"_s, u"file"_s})
        QDesktopServices::unsetUrlHandler(scheme);
}

void tst_Browser::helpPageFile_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("file");
    QTest::newRow("a page") << u"Events"_s << u"Help/Events.htm"_s;
    // The expected path has the spelling on disk, so "EVENTS" must come back as "Events.htm".
    QTest::newRow("in other letter case") << u"EVENTS"_s << u"Help/Events.htm"_s;
    QTest::newRow("no page: the first page") << QString() << u"Help/index.htm"_s;
    QTest::newRow("missing") << u"Parameters"_s << QString();
    QTest::newRow("a folder of that name") << u"Folder"_s << QString();
    // This path would lead back to the existing Events.htm, so an empty result means the name
    // itself was refused.
    QTest::newRow("outside the help folder") << u"../Help/Events"_s << QString();
    QTest::newRow("a path") << u"Sub\\Events"_s << QString();
}

void tst_Browser::helpPageFile() {
    QFETCH(QString, page);
    QFETCH(QString, file);
    // An empty expectation is handled apart because filePath() of an empty name still yields a
    // path.
    QCOMPARE(gui::helpPageFile(page), file.isEmpty() ? QString() : m_home->filePath(file));
}

void tst_Browser::opensThroughTheDesktop_data() {
    QTest::addColumn<QUrl>("address");
    QTest::newRow("web page") << QUrl(u"https://www.brivane.com/vellumor/"_s);
    QTest::newRow("mail") << QUrl(u"mailto:support@brivane.com?subject=Support"_s);
}

void tst_Browser::opensThroughTheDesktop() {
    QFETCH(QUrl, address);
    QVERIFY(browser().openAddress(address));
    QCOMPARE(m_catcher.opened, QList<QUrl>{address});
}

void tst_Browser::helpPageOnlyWhenThere() {
    FakeDialogs dialogs;
    QVERIFY(browser().openHelp(u"events"_s));
    QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_home->filePath(u"Help/Events.htm"_s))});
    QCOMPARE(dialogs.messages.size(), 0);
    // A page that is not there opens nothing, and the owner is told where it belongs.
    QVERIFY(!browser().openHelp(u"Parameters"_s));
    // Still the one URL from the first call.
    QCOMPARE(m_catcher.opened.size(), 1);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().prompt,
             u"The help page "_s + m_home->filePath(u"Help/Parameters.htm"_s) + u" is not installed."_s);
}

void tst_Browser::helpWithoutABrowser() {
    // Nothing takes the page (the offscreen platform the tests run on has no browser): the owner is
    // told, rather than left waiting.
    QDesktopServices::unsetUrlHandler(u"file"_s);
    FakeDialogs dialogs;
    // init() created this page, so the call gets past the missing-page case and fails only for
    // want of a handler.
    QVERIFY(!browser().openHelp(u"Events"_s));
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().prompt,
             u"No web browser could show the help page "_s + m_home->filePath(u"Help/Events.htm"_s) + u"."_s);
}

QTEST_MAIN(tst_Browser)
#include "tst_Browser.moc"
