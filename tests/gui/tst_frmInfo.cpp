/*
 * Checks the notice window's initial state, what its box stores and its right-to-left form. Each
 * test gets its own temporary home directory and the English texts. The storing test puts a known
 * value in place first, closes the window by one of two ways and reads the setting back.
 */
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "RegistryRoutines.h"
#include "frmInfo.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

// The notice window and its "don't show again" box.
class tst_frmInfo final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void texts();
    void storesTheBox_data();
    void storesTheBox();
    void rightToLeft();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// Replacing m_home removes the directory of the test before. The direction flag is global, so it
// is reset here as well.
void tst_frmInfo::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    mdlTrans::bRTL = false;
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_frmInfo::texts() {
    frmInfo info;
    QCOMPARE(info.windowTitle(), u"Info"_s);
    QCOMPARE(info.findChild<QPushButton*>(u"cmdOK"_s)->text(), mdlTrans::sTrans(11));
    QCOMPARE(info.chkDontShowAgain->text(), u"Don't show this message again"_s);
    // isHidden() tells that the box itself was hidden; isVisible() would be false for every part
    // of a window not yet shown.
    QVERIFY(info.chkDontShowAgain->isHidden());
    QCOMPARE(info.lblTitle->textFormat(), Qt::PlainText);
    QVERIFY(info.txtDetails->isReadOnly());
    QCOMPARE(info.size(), QSize(400, 265));
    QCOMPARE(info.minimumSize(), info.maximumSize());
}

void tst_frmInfo::storesTheBox_data() {
    QTest::addColumn<QString>("sReg");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("byOK");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ticked, OK") << u"ServiceMSG"_s << true << true << u"1"_s;
    QTest::newRow("not ticked, OK") << u"ServiceMSG"_s << false << true << u"0"_s;
    // With no name in sReg even OK must leave the stored value alone.
    QTest::newRow("no setting named") << QString() << true << true << u"before"_s;
    QTest::newRow("close box") << u"ServiceMSG"_s << true << false << u"before"_s;
}

void tst_frmInfo::storesTheBox() {
    QFETCH(QString, sReg);
    QFETCH(bool, ticked);
    QFETCH(bool, byOK);
    const RegistryRoutines root;
    QVERIFY(root.SetRegistryValue(u"ServiceMSG"_s, u"before"_s));
    // Taken after ServiceMSG is written, so that name is in both lists and only an additional one
    // would make them differ.
    const QStringList values = root.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, root.KeyRoot);
    frmInfo info;
    info.lblTitle->setText(u"<b>Notice</b>"_s);
    info.txtDetails->setPlainText(u"The line service goes on."_s);
    info.chkDontShowAgain->setVisible(true);
    info.chkDontShowAgain->setChecked(ticked);
    info.sReg = sReg;
    info.show();
    if (byOK)
        info.findChild<QPushButton*>(u"cmdOK"_s)->click();
    else
        info.close();
    QVERIFY(!info.isVisible());
    QTEST(root.GetRegistryValue(u"ServiceMSG"_s).toString(), "stored");
    // Nothing else is written.
    QCOMPARE(root.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE, root.KeyRoot), values);
}

void tst_frmInfo::rightToLeft() {
    mdlTrans::bRTL = true;
    frmInfo info;
    // The window takes its direction while it is built, so the flag can go back at once.
    mdlTrans::bRTL = false;
    QCOMPARE(info.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(info.chkDontShowAgain->layoutDirection(), Qt::RightToLeft);
    // Without AlignAbsolute Qt would mirror AlignRight to the left side in a right-to-left label.
    QCOMPARE(info.lblTitle->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
}

QTEST_MAIN(tst_frmInfo)
#include "tst_frmInfo.moc"
