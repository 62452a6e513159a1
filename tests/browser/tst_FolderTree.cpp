/*
 * Checks the folder tree against a store made on disk afresh for each data row, either through the
 * loaded main window or on a bare FolderTreeModel filled by the mdlTree functions. Settings and
 * files that shape the window's tree must be in place before load(), which builds it. The window
 * tests then open folders by key or click a node, and read the outcome back from the mdlTree and
 * mdlMain globals and from the tree view, grid, toolbar and count panel. The bare-model tests need
 * the store at most, so they skip load().
 */
#include <QAction>
#include <QDir>
#include <QTest>
#include <QToolBar>

#include "BrowserFixture.h"
#include "mdlCallsList.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// A node and what is below it, one line a node: the caption, its kind, and its children indented.
void describe(const QStandardItem* node, int depth, QStringList& lines) {
    // Two blanks per level, and the node's key at the end: the recycle folder at depth 1 gives "
    // Recycle Bin [6] \Data\Recycle\".
    lines << QString(depth * 2, u' ') + node->text() + u" [" +
                 QString::number(FolderTreeModel::kindOf(node)) + u"] " +
                 node->data(FolderTreeModel::KeyRole).toString();
    for (int row = 0; row < node->rowCount(); ++row)
        describe(node->child(row), depth + 1, lines);
}

} // namespace

// The folder tree of the main window on the fixture store: its shape, kinds and unread captions, the
// folder nodes it adds, and what opening each kind of folder does.
class tst_FolderTree final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so settings and folders written by one row don't
    // reach the next. If make() fails, the row's test body is not run.
    void init() { QVERIFY(m_f.make()); }
    void cleanup() { m_f = BrowserFixture(); }
    void shape_data();
    void shape();
    void addFolderNodesPlain();
    void hiddenFoldersAreNotStoreFolders();
    void selectedStateImage_data();
    void selectedStateImage();
    void openingAFolder_data();
    void openingAFolder();
    void diaryRootLeavesEverything();
    void legalKey_data();
    void legalKey();

private:
    BrowserFixture m_f;
};

void tst_FolderTree::shape_data() {
    QTest::addColumn<QString>("viewDiary");
    QTest::addColumn<QStringList>("tree");
    // Written exactly as describe() prints them. In "  Today  (1) [3]" the first two blanks are
    // the depth, while the two before "(1)" belong to the caption.
    const QStringList head = {u"Calls [0] \\Data\\"_s, u"  Recent Calls  (3) [9] Last"_s,
                              u"  Today  (1) [3] \\Data\\Log\\2026\\12\\16\\"_s};
    const QStringList tail = {u"  Saved Calls [5] \\Data\\Saved\\"_s, u"    Work [2] \\Data\\Saved\\Work\\"_s,
                              u"    Clients [2] \\Data\\Saved\\Clients\\"_s,
                              u"      Old  (1) [2] \\Data\\Saved\\Clients\\Old\\"_s,
                              u"  Recycle Bin [6] \\Data\\Recycle\\"_s};
    QTest::newRow("diary folders hidden")
        << u"0"_s << head + QStringList{u"  Call Log [4] \\Data\\Log\\"_s} + tail;
    // Today's folder keeps its one node; the other days stand under their year and month.
    QTest::newRow("diary folders shown")
        << u"1"_s
        << head +
               QStringList{u"  Call Log [4] \\Data\\Log\\"_s, u"    2026 [8] \\Data\\Log\\2026\\"_s,
                           u"      12 [8] \\Data\\Log\\2026\\12\\"_s,
                           u"        15  (1) [8] \\Data\\Log\\2026\\12\\15\\"_s} +
               tail;
}

void tst_FolderTree::shape() {
    QFETCH(QString, viewDiary);
    QFETCH(QStringList, tree);
    QVERIFY(m_f.folder->setting(u"Properties\\TabGeneral"_s, u"chkViewDiaryDir"_s, viewDiary));
    // A folder of saved calls below another, one unread call in it.
    QVERIFY(QDir().mkpath(m_f.folder->path(u"Data/Saved/Clients/Old"_s)));
    QVERIFY(QFile::copy(store::path(*m_f.folder, store::Saved, u"Data"_s),
                        m_f.folder->path(u"Data/Saved/Clients/Old/Data"_s)));
    // The copy keeps only its first 467 bytes. This has to happen before load() for the tree to
    // count the shortened file, which the expected "Old  (1)" rests on.
    QVERIFY(QFile::resize(m_f.folder->path(u"Data/Saved/Clients/Old/Data"_s), 467));
    m_f.load();

    QStringList lines;
    describe(mdlTree::nodRoot, 0, lines);
    // The file system's order of the saved folders is its own.
    std::sort(lines.begin() + lines.indexOf(tree.at(tree.indexOf(u"  Saved Calls [5] \\Data\\Saved\\"_s))) +
                  1,
              lines.end() - 1);
    // Both lists are sorted alike between the Saved Calls line and the last line, Recycle Bin,
    // which stay in place. Blanks sort before letters, so the deeper "      Old" comes ahead of "
    // Clients" and "    Work". A wrong parent still shows, because each line keeps its indent and
    // full key.
    QStringList expected = tree;
    std::sort(expected.begin() + expected.indexOf(u"  Saved Calls [5] \\Data\\Saved\\"_s) + 1,
              expected.end() - 1);
    QCOMPARE(lines, expected);
    QCOMPARE(mdlTree::nodToday->data(FolderTreeModel::KeyRole).toString(), store::Day16);
    // Bold goes with an unread count in the caption: Today has "(1)", Saved Calls has none in this
    // tree.
    QVERIFY(mdlTree::nodToday->font().bold());
    QVERIFY(!mdlTree::nodSaved->font().bold());
    // The program starts on the recent calls, selected in the tree.
    QCOMPARE(mdlMain::sCurFolderKey, u"Last"_s);
    QCOMPARE(m_f.treeView().currentIndex(), mdlTree::nodLast->index());
    QVERIFY(m_f.treeView().isExpanded(mdlTree::nodRoot->index()));
}

void tst_FolderTree::addFolderNodesPlain() {
    FolderTreeModel tree;
    QStandardItem* root = tree.addNode(nullptr, u"\\Data\\Saved"_s, u"Saved"_s);
    // The last argument becomes the kind of the added nodes. Keys made here have no closing
    // backslash, unlike the main tree's "\Data\Saved\Work\" for the same folder.
    mdlTree::AddFolderNodesPlain(root, u"\\Data\\Saved"_s, 8);
    QCOMPARE(root->rowCount(), 1);
    QCOMPARE(root->child(0)->data(FolderTreeModel::KeyRole).toString(), u"\\Data\\Saved\\Work"_s);
    QCOMPARE(root->child(0)->text(), u"Work"_s);
    QCOMPARE(FolderTreeModel::kindOf(root->child(0)), 8);
    QCOMPARE(root->child(0)->data(FolderTreeModel::SelectedImageRole).toInt(), 1);
}

void tst_FolderTree::hiddenFoldersAreNotStoreFolders() {
    QVERIFY(QDir().mkpath(m_f.folder->path(u"Data/Saved/.cache"_s)));
    // A link to the log folder inside Saved. Were it followed, the diary's days would turn up as
    // saved folders.
    QVERIFY(QFile::link(m_f.folder->path(u"Data/Log"_s), m_f.folder->path(u"Data/Saved/Linked"_s)));
    FolderTreeModel tree;
    QStandardItem* root = tree.addNode(nullptr, u"\\Data\\Saved\\"_s, u"Saved"_s);
    mdlTree::AddFolderNodes(root, u"\\Data\\Saved"_s, 2, tree);
    // Only Work is left: neither the dot folder nor the link got a node.
    QCOMPARE(root->rowCount(), 1);
    QCOMPARE(root->child(0)->data(FolderTreeModel::KeyRole).toString(), store::Work);
}

void tst_FolderTree::selectedStateImage_data() {
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("selectedImage");
    QTest::addColumn<int>("shownSelected");
    QTest::newRow("a subfolder: the open folder") << int(mdlTree::UserFolderKind) << 1 << 1;
    // With -1 for the selected image, the node keeps its normal image when selected, so the
    // expected index is the image itself.
    QTest::newRow("the root: none of its own") << int(mdlTree::RootKind) << -1 << int(mdlTree::RootKind);
    QTest::newRow("the recent calls: its own")
        << int(mdlTree::LastKind) << int(mdlTree::LastKind) << int(mdlTree::LastKind);
}

void tst_FolderTree::selectedStateImage() {
    QFETCH(int, image);
    QFETCH(int, selectedImage);
    QFETCH(int, shownSelected);
    // Ten images told apart by their colour.
    QList<QIcon> images;
    for (int n = 0; n < 10; ++n) {
        QPixmap picture(16, 16);
        // Hues run from 0 to 324 in steps of 36. They stay below 360, so no two images share a
        // colour and a wrong index can't pass unnoticed.
        picture.fill(QColor::fromHsv(n * 36, 255, 255));
        images << QIcon(picture);
    }
    FolderTreeModel tree;
    tree.setImageList(images);
    const QStandardItem* node = tree.addNode(nullptr, u"\\Data\\"_s, u"Calls"_s, image, selectedImage);
    const QIcon shown = node->index().data(Qt::DecorationRole).value<QIcon>();
    // QIcon has no equality operator, so icons are compared by the pixels they render.
    const auto picture = [](const QIcon& icon, QIcon::Mode mode) { return icon.pixmap(16, mode).toImage(); };
    QCOMPARE(picture(shown, QIcon::Normal), picture(images.at(image), QIcon::Normal));
    // The expected icon is rendered in Selected mode too, because Qt may tint a plain pixmap for
    // that mode and a Normal rendering would then differ.
    QCOMPARE(picture(shown, QIcon::Selected), picture(images.at(shownSelected), QIcon::Selected));
}

void tst_FolderTree::openingAFolder_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<bool>>("commands"); // new folder, properties, delete
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("caption");
    QTest::newRow("user folder") << store::Work << QList<bool>{true, true, true} << 1 << u"Work"_s;
    QTest::newRow("saved folders") << store::Saved << QList<bool>{true, false, false} << 2
                                   << u"Saved Calls  (2)"_s;
    QTest::newRow("today") << store::Day16 << QList<bool>{false, false, false} << 5 << u"Today  (1)"_s;
    // Without a record file the folder still opens: no rows, no count in the caption, and "0
    // items" in the panel.
    QTest::newRow("recycle, no record file")
        << store::Recycle << QList<bool>{false, false, false} << 0 << u"Recycle Bin"_s;
    QTest::newRow("recent calls") << u"Last"_s << QList<bool>{false, false, false} << 5
                                  << u"Recent Calls  (3)"_s;
}

void tst_FolderTree::openingAFolder() {
    QFETCH(QString, key);
    QFETCH(QList<bool>, commands);
    QFETCH(int, rows);
    QFETCH(QString, caption);
    frmMain& main = m_f.load();
    // The program starts on the recent calls, so going to Work first makes opening "Last" a real
    // change of folder. For the user folder row it means opening the same folder twice.
    m_f.open(store::Work);
    // A call read elsewhere since the tree was built: the folder's caption is counted again on opening.
    if (key == store::Saved)
        QVERIFY(mdlCallsList::SetReadMark(1, store::Saved, u"0"_s,
                                          gui::folderRows(store::Saved).at(0).identity()));
    m_f.open(key);
    QCOMPARE(mdlMain::sCurFolderKey, key);
    // The first character of the key: a backslash for store folders, "L" for "Last".
    QCOMPARE(main.SelectedTreeIndex, key.left(1));
    QCOMPARE(m_f.treeView().currentIndex(), m_f.node(key)->index());
    QCOMPARE(m_f.grid().rowCount(), rows);
    QCOMPARE(m_f.node(key)->text(), caption);
    // Collected in toolbar order and compared as a whole list, so an action added to this toolbar,
    // even a separator, changes the expected lists in the data rows.
    QList<bool> enabled;
    for (const QAction* button : main.findChild<QToolBar*>(u"cToolbarTreeView"_s)->actions())
        enabled << button->isEnabled();
    QCOMPARE(enabled, commands);
    QCOMPARE(main.PanelText(frmMain::CountPanel), QString::number(rows) + (rows == 1 ? u" item"_s : u" items"_s));
}

// The node heading the diary can be clicked but not opened. The folder, its grid rows and the
// tree's selection must end up on Work again, while playback and the toolbar do change.
void tst_FolderTree::diaryRootLeavesEverything() {
    frmMain& main = m_f.load();
    m_f.open(store::Work);
    // Something has to be playing first, or the check that the click stops it would prove nothing.
    m_f.wave->Play(u"playing.wav"_s, 0, 0);
    // The click selects the node before the handler runs, as the tree does.
    m_f.treeView().setCurrentIndex(mdlTree::nodDiary->index());
    main.vbalTreeView1_NodeClick(mdlTree::nodDiary);
    QCOMPARE(mdlMain::sCurFolderKey, store::Work);
    QCOMPARE(m_f.treeView().currentIndex(), m_f.node(store::Work)->index());
    QCOMPARE(m_f.callers(), QStringList{u"Ivan Smith - 2220000"_s});
    // Work is still the current folder, yet its three commands are off here, although opening Work
    // itself enables them all.
    for (const QAction* button : main.findChild<QToolBar*>(u"cToolbarTreeView"_s)->actions())
        QVERIFY(!button->isEnabled());
    // A message playing is stopped, and no next message follows.
    QVERIFY(!m_f.wave->IsPlaying());
    QVERIFY(mdlFunctions::bPlayStopped);
}

void tst_FolderTree::legalKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("digit 3") << u"3abc"_s << 3;
    // Not every leading digit counts: "3abc" gives 3 with the rest ignored, but "5" gives 0, as do
    // a folder key and an empty one.
    QTest::newRow("digit 5") << u"5"_s << 0;
    QTest::newRow("folder key") << u"\\Data\\"_s << 0;
    QTest::newRow("empty") << QString() << 0;
}

void tst_FolderTree::legalKey() {
    QFETCH(QString, key);
    QFETCH(int, value);
    QCOMPARE(frmMain::LegalKey(key), value);
}

// Supplies main() with a QApplication, which the window tests need. The moc include must follow
// the class, since Q_OBJECT is used in a source file rather than a header.
QTEST_MAIN(tst_FolderTree)
#include "tst_FolderTree.moc"
