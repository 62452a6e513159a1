#include <QFile>
#include <QFont>
#include <QTest>

#include "FolderKey.h"
#include "FolderTreeModel.h"
#include "StoreFixture.h"
#include "TextOrder.h"
#include "mdlCallsList.h"

using gui::FolderTreeModel;
using namespace Qt::StringLiterals;
namespace mdlCallsList = gui::mdlCallsList;

// Unread counts of the fixture: the 16th 1 (its NUL read mark is not counted), the 15th 1, Saved 2,
// Work 0; the recent index 3 (a record listed twice counts twice, dead lines nothing).
class FolderCaptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_folder.reset(); }

    void stripUnreadSuffix_data();
    void stripUnreadSuffix();
    void counts();
    void refreshFolderCaption_data();
    void refreshFolderCaption();
    void countStandsAfterTheName_data();
    void countStandsAfterTheName();

private:
    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

void FolderCaptionsTest::init() {
    m_folder = store::make();
    QVERIFY(m_folder);
}

void FolderCaptionsTest::stripUnreadSuffix_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("plain");
    QTest::newRow("count") << u"Inbox  (2)"_s << u"Inbox"_s;
    QTest::newRow("two digits") << u"Inbox  (15)"_s << u"Inbox"_s;
    QTest::newRow("bracketed word") << u"Work (old)"_s << u"Work (old)"_s;
    QTest::newRow("bracketed word and count") << u"Work (old)  (2)"_s << u"Work (old)"_s;
    QTest::newRow("one blank") << u"Inbox (2)"_s << u"Inbox (2)"_s;
    QTest::newRow("not at the end") << u"Inbox  (2) x"_s << u"Inbox  (2) x"_s;
    QTest::newRow("empty") << QString() << QString();
}

void FolderCaptionsTest::stripUnreadSuffix() {
    QFETCH(QString, caption);
    QFETCH(QString, plain);
    QCOMPARE(mdlCallsList::StripUnreadSuffix(caption), plain);
}

void FolderCaptionsTest::counts() {
    QCOMPARE(mdlCallsList::CountUnreadInFolder(store::Day16), 1);
    QCOMPARE(mdlCallsList::CountUnreadInFolder(store::Day15), 1);
    QCOMPARE(mdlCallsList::CountUnreadInFolder(store::Saved), 2);
    QCOMPARE(mdlCallsList::CountUnreadInFolder(store::Work), 0);
    QCOMPARE(mdlCallsList::CountUnreadInFolder(u"\\Data\\Gone\\"_s), 0);
    QCOMPARE(mdlCallsList::CountUnreadInLast(), 3);
    QVERIFY(QFile::remove(m_folder->path(u"Data/Last"_s)));
    QCOMPARE(mdlCallsList::CountUnreadInLast(), 0);
    QVERIFY(!QFile::exists(m_folder->path(u"Data/Last"_s)));
}

void FolderCaptionsTest::refreshFolderCaption_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("expectedCaption");
    QTest::addColumn<bool>("expectedBold");
    QTest::newRow("unread calls") << store::Saved << u"Inbox"_s << false << u"Inbox  (2)"_s << true;
    QTest::newRow("count changed") << store::Saved << u"Inbox  (5)"_s << true << u"Inbox  (2)"_s << true;
    QTest::newRow("all read") << store::Work << u"Inbox  (2)"_s << true << u"Inbox"_s << false;
    QTest::newRow("none, no suffix, bold stays")
        << store::Work << u"Work (old)"_s << true << u"Work (old)"_s << true;
    QTest::newRow("bracketed name") << store::Saved << u"Work (old)"_s << false << u"Work (old)  (2)"_s
                                    << true;
    QTest::newRow("recent calls") << common::LastFolderKey.toString() << u"Recent"_s << false
                                  << u"Recent  (3)"_s << true;
    QTest::newRow("last in lower case is a folder key")
        << u"last"_s << u"Recent  (3)"_s << true << u"Recent"_s << false;
}

void FolderCaptionsTest::refreshFolderCaption() {
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(bool, bold);
    QFETCH(QString, expectedCaption);
    QFETCH(bool, expectedBold);
    FolderTreeModel tree;
    QStandardItem* data = tree.addNode(nullptr, u"\\Data\\"_s, u"Calls"_s);
    QStandardItem* node = tree.addNode(data, key, caption);
    FolderTreeModel::setNodeBold(node, bold);
    QCOMPARE(tree.NodeOfKey(key), node);

    mdlCallsList::RefreshFolderCaption(tree, key);
    QCOMPARE(node->text(), expectedCaption);
    QCOMPARE(node->font().bold(), expectedBold);
    // A key with no node changes nothing.
    mdlCallsList::RefreshFolderCaption(tree, store::Day16);
    QCOMPARE(data->text(), u"Calls"_s);
    QVERIFY(!data->font().bold());
}

void FolderCaptionsTest::countStandsAfterTheName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("direction"); // the program's: Qt::LayoutDirection
    QTest::newRow("Hebrew name, English program") << u"\u05E9\u05DE\u05D5\u05E8"_s << int(Qt::LeftToRight);
    QTest::newRow("English name, Hebrew program") << u"Work"_s << int(Qt::RightToLeft);
    QTest::newRow("Hebrew name, Hebrew program") << u"\u05E9\u05DE\u05D5\u05E8"_s << int(Qt::RightToLeft);
    QTest::newRow("English name, English program") << u"Work"_s << int(Qt::LeftToRight);
}

void FolderCaptionsTest::countStandsAfterTheName() {
    QFETCH(QString, name);
    QFETCH(int, direction);
    FolderTreeModel tree;
    QStandardItem* node = tree.addNode(nullptr, store::Saved, name);
    mdlCallsList::RefreshFolderCaption(tree, store::Saved);
    QCOMPARE(node->text(), name + u"  (2)"_s);
    // Shown, the count follows the name in the program's reading direction, whatever the name's script.
    const QString shown = node->index().data().toString();
    QCOMPARE(mdlCallsList::StripUnreadSuffix(shown).remove(QChar(0x2068)).remove(QChar(0x2069)), name);
    const auto layout = Qt::LayoutDirection(direction);
    const qreal count = textorder::xOf(shown, layout, shown.indexOf(u"(2)"_s));
    for (qsizetype at = shown.indexOf(name.front()); at < shown.indexOf(name.front()) + name.size(); ++at) {
        const qreal letter = textorder::xOf(shown, layout, at);
        QVERIFY2(layout == Qt::LeftToRight ? letter < count : letter > count, qPrintable(shown));
    }
    // Renaming in place starts from the name alone.
    QCOMPARE(mdlCallsList::StripUnreadSuffix(node->index().data(Qt::EditRole).toString()), name);
}

QTEST_MAIN(FolderCaptionsTest)
#include "tst_FolderCaptions.moc"
