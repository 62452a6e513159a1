/*
 * Checks the about window's texts, its links and the ways it closes. The window gets the version
 * as a constructor argument, and the tests reach its parts by object name. For the links, a
 * FakeBrowser set up before the window records each address asked for and answers as the data row
 * says, so no real browser or mail program is started.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "FakeBrowser.h"
#include "frmAbout.h"

using namespace Qt::StringLiterals;
using namespace gui;

class tst_frmAbout final : public QObject {
    Q_OBJECT

private slots:
    void texts();
    void linksOpenTheirAddresses_data();
    void linksOpenTheirAddresses();
    void okCloses();

private:
    // The name has to be that of a label in the window, as the result of findChild() is used at
    // once.
    QString text(const frmAbout& about, const char* name) const {
        return about.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
};

void tst_frmAbout::texts() {
    frmAbout about(u"1.1.0.2"_s);
    QCOMPARE(about.windowTitle(), u"About"_s);
    QCOMPARE(text(about, "lblTitle"), u"Brivane"_s);
    QCOMPARE(text(about, "lblInfo"), u"Vellumor"_s);
    QCOMPARE(text(about, "lblVersion"), u"Version:"_s);
    QCOMPARE(text(about, "lblVersionVal"), u"1.1.0.2"_s);
    // The angle brackets tie the match to the text shown between the link's tags, not to its
    // address.
    QVERIFY(text(about, "lblProduct").contains(u">Vellumor - Home Page<"_s));
    QVERIFY(text(about, "lblMailSupport").contains(u">Support By Mail<"_s));
    QVERIFY(text(about, "lblCheckForNewVersion").contains(u">Check For New Version<"_s));
    QVERIFY(text(about, "lblCopyright").contains(u"Brivane"_s));
    QVERIFY(text(about, "lblURL").contains(u">www.brivane.com<"_s));
    // Equal limits mean that the window cannot be resized.
    QVERIFY(about.minimumSize() == about.maximumSize());
}

void tst_frmAbout::linksOpenTheirAddresses_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("address");
    QTest::newRow("product") << u"lblProduct"_s << true << u"https://www.brivane.com/vellumor/"_s;
    QTest::newRow("support mail") << u"lblMailSupport"_s << true
                                  << u"mailto:support@brivane.com?subject=Support%20from%20Vellumor%20"_s;
    // The version given to the constructor has to reappear in the query.
    QTest::newRow("new version") << u"lblCheckForNewVersion"_s << true
                                 << u"https://www.brivane.com/vellumor/update?CurVer=1.1.0.2"_s;
    QTest::newRow("rights notice") << u"lblCopyright"_s << true << u"https://www.brivane.com/"_s;
    QTest::newRow("maker's address") << u"lblURL"_s << true << u"https://www.brivane.com/"_s;
    // Same click and same address, but the fake reports that nothing opened it.
    QTest::newRow("nothing takes it") << u"lblProduct"_s << false << u"https://www.brivane.com/vellumor/"_s;
}

void tst_frmAbout::linksOpenTheirAddresses() {
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QFETCH(QString, address);
    FakeBrowser browser;
    browser.opens = opens;
    frmAbout about(u"1.1.0.2"_s);
    about.show();
    // The label needs its final place and height before a click can be aimed at it.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QLabel* label = about.findChild<QLabel*>(link);
    // The link is the label's text, from its start.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, label->height() / 2));
    // Comparing the whole list also shows that one click asks just once.
    QCOMPARE(browser.asked, QStringList{u"open "_s + address});
    // Whether or not something took it, the window stays.
    QVERIFY(about.isVisible());
}

void tst_frmAbout::okCloses() {
    frmAbout about(u"1.1.0.2"_s);
    QPushButton* ok = about.findChild<QPushButton*>(u"cmdOK"_s);
    QCOMPARE(ok->text(), u"OK"_s);
    QVERIFY(ok->isDefault());
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    // The same window is shown again, so the Accepted below comes from the button and not from the
    // Escape before it.
    about.show();
    ok->click();
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

QTEST_MAIN(tst_frmAbout)
#include "tst_frmAbout.moc"
