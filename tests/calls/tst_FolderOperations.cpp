#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "FolderTreeModel.h"
#include "LastEntry.h"
#include "RecordFile.h"
#include "SmallDisk.h"
#include "StoreFixture.h"
#include "TransferJournal.h"
#include "mdlTree.h"

using gui::FolderTreeModel;
using gui::mdlTree::RenameResult;
using namespace Qt::StringLiterals;
namespace mdlTree = gui::mdlTree;

namespace {

const QString NewFolder = u"New Folder"_s;

} // namespace

// The store's folders as the folder commands change them: new names, counts, deletion and renaming,
// with the recent-calls index and cut-off transfers kept naming the right places.
class FolderOperationsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFolderName_data();
    void newFolderName();
    void createNewFolder_data();
    void createNewFolder();
    void countFolderContents_data();
    void countFolderContents();
    void deleteTree_data();
    void deleteTree();
    void folderThatCannotGoStays();
    void renameRefused_data();
    void renameRefused();
    void renameFollowsEverywhere();

private:
    QString real(const QString& key) const { return store::path(*m_folder, key, QString()); }
    QStringList index() const {
        return common::splitIndexLines(store::bytes(*m_folder, u"\\Data\\"_s, u"Last"_s));
    }
    bool writeIndex(const QStringList& lines) const {
        QFile file(m_folder->path(u"Data/Last"_s));
        return file.open(QIODevice::WriteOnly) && file.write(common::joinIndexLines(lines)) > 0;
    }
    // The saved folders' tree as the main window builds it.
    QStandardItem* savedTree() {
        m_tree.clear();
        QStandardItem* saved = m_tree.addNode(nullptr, store::Saved, u"Saved Calls"_s, mdlTree::SavedKind);
        mdlTree::AddFolderNodes(saved, store::Saved.chopped(1), mdlTree::UserFolderKind, m_tree);
        return saved;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    FolderTreeModel m_tree;
};

void FolderOperationsTest::init() {
    m_folder = store::make();
    QVERIFY(m_folder);
}

void FolderOperationsTest::cleanup() {
    m_tree.clear();
    m_folder.reset();
}

void FolderOperationsTest::newFolderName_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("name");
    QTest::newRow("none yet") << QStringList() << QStringList() << 1 << u"New Folder 1"_s;
    // A file counts as a folder would, whatever its case.
    QTest::newRow("1 a folder, 2 a file")
        << QStringList{u"New Folder 1"_s} << QStringList{u"new folder 2"_s} << 1 << u"New Folder 3"_s;
    QTest::newRow("a gap is taken") << QStringList{u"New Folder 2"_s} << QStringList() << 1
                                    << u"New Folder 1"_s;
    QTest::newRow("from a later number")
        << QStringList{u"New Folder 5"_s} << QStringList() << 5 << u"New Folder 6"_s;
}

void FolderOperationsTest::newFolderName() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(int, first);
    QFETCH(QString, name);
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(real(store::Work) + folder));
    for (const QString& file : files) {
        QFile made(real(store::Work) + file);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    QCOMPARE(mdlTree::NewFolderName(store::Work, first, NewFolder), name);
}

void FolderOperationsTest::createNewFolder_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("savedOnDisk");
    QTest::addColumn<QString>("key");
    QTest::newRow("in a user folder") << store::Work << true << u"\\Data\\Saved\\Work\\New Folder 1\\"_s;
    QTest::newRow("in the saved folders") << store::Saved << true << u"\\Data\\Saved\\New Folder 1\\"_s;
    // A fresh program folder: no saved calls yet.
    QTest::newRow("saved folders not made yet")
        << store::Saved << false << u"\\Data\\Saved\\New Folder 1\\"_s;
    QTest::newRow("a user folder gone meanwhile") << u"\\Data\\Saved\\Gone\\"_s << true << QString();
}

void FolderOperationsTest::createNewFolder() {
    QFETCH(QString, parent);
    QFETCH(bool, savedOnDisk);
    QFETCH(QString, key);
    if (!savedOnDisk)
        QVERIFY(QDir(real(store::Saved)).removeRecursively());
    QStandardItem* saved = savedTree();
    QStandardItem* parentNode =
        parent == store::Saved ? saved : m_tree.addNode(saved, parent, u"x"_s, mdlTree::UserFolderKind);
    const int children = parentNode->rowCount();

    QStandardItem* node = mdlTree::CreateNewFolder(parentNode, NewFolder);
    if (key.isEmpty()) {
        QVERIFY(!node);
        QCOMPARE(parentNode->rowCount(), children);
        QVERIFY(!QFileInfo::exists(real(parent)));
        return;
    }
    QVERIFY(node);
    QCOMPARE(node->parent(), parentNode);
    QCOMPARE(node->data(FolderTreeModel::KeyRole).toString(), key);
    QCOMPARE(node->text(), u"New Folder 1"_s);
    QCOMPARE(FolderTreeModel::kindOf(node), int(mdlTree::UserFolderKind));
    QCOMPARE(node->data(FolderTreeModel::SelectedImageRole).toInt(), int(mdlTree::SubfolderSelectedImage));
    QVERIFY(QFileInfo(real(key)).isDir());
}

void FolderOperationsTest::countFolderContents_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("records");
    // Log, 2026, 12, 15, 16, Saved, Work, Recycle; 5 + 3 + 2 + 1 calls. The hidden folder and the torn
    // record count nothing.
    QTest::newRow("the root") << u"\\Data\\"_s << 8 << 11;
    QTest::newRow("saved folders") << store::Saved << 1 << 3;
    QTest::newRow("user folder with a torn record") << store::Work << 0 << 1;
    QTest::newRow("a month") << u"\\Data\\Log\\2026\\12\\"_s << 2 << 8;
    QTest::newRow("no such folder") << u"\\Data\\Saved\\Gone\\"_s << 0 << 0;
}

void FolderOperationsTest::countFolderContents() {
    QFETCH(QString, key);
    QFETCH(int, folders);
    QFETCH(int, records);
    QVERIFY(QDir().mkpath(real(store::Saved) + u".hidden"_s));
    QVERIFY(
        QFile::copy(store::path(*m_folder, store::Day16, u"Data"_s), real(store::Saved) + u".hidden/Data"_s));
    QFile work(store::path(*m_folder, store::Work, u"Data"_s));
    QVERIFY(work.open(QIODevice::Append));
    QVERIFY(work.write(QByteArray(300, 'x')) == 300);
    work.close();

    qint32 foldersFound = -1;
    qint32 recordsFound = -1;
    mdlTree::CountFolderContents(key, foldersFound, recordsFound);
    QCOMPARE(foldersFound, folders);
    QCOMPARE(recordsFound, records);
    QCOMPARE(mdlTree::lFolderCount, folders);
    QCOMPARE(mdlTree::lRecordCount, records);
}

void FolderOperationsTest::deleteTree_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("advances");
    QTest::addColumn<QStringList>("lastAfter");
    const QString day16 = u"5:\\Data\\Log\\2026\\12\\16\\"_s;
    const QString day16First = u"1:\\Data\\Log\\2026\\12\\16\\"_s;
    const QString pastEnd = u"9:\\Data\\Log\\2026\\12\\16\\"_s;
    const QString saved = u"1:\\Data\\Saved\\"_s;
    const QString day15 = u"0002:\\Data\\Log\\2026\\12\\15\\"_s;
    const QString gone = u"1:\\Data\\Gone\\"_s;
    // Every line of the folders that went goes with them; the others stay as they were.
    QTest::newRow("a day") << store::Day15 << 0
                           << QStringList{day16, day16First, pastEnd, saved, day16First, gone};
    QTest::newRow("the saved folders, hidden folder and link included")
        << store::Saved << 3 << QStringList{day16, day16First, pastEnd, day15, day16First, gone};
}

void FolderOperationsTest::deleteTree() {
    QFETCH(QString, key);
    QFETCH(int, advances);
    QFETCH(QStringList, lastAfter);
    // Below the saved folders: a hidden folder with calls of its own, and a link to a folder outside.
    QVERIFY(QDir().mkpath(real(store::Work) + u".cache/deeper"_s));
    QVERIFY(
        QFile::copy(store::path(*m_folder, store::Day16, u"Data"_s), real(store::Work) + u".cache/Data"_s));
    QVERIFY(writeIndex(index() << u"1:\\Data\\Saved\\Work\\.cache\\"_s));
    QVERIFY(QDir().mkpath(m_folder->path(u"Outside"_s)));
    QVERIFY(QFile::copy(store::path(*m_folder, store::Work, u"Data"_s), m_folder->path(u"Outside/Data"_s)));
    QVERIFY(QFile::link(m_folder->path(u"Outside"_s), real(store::Saved) + u"Linked"_s));

    int advanced = 0;
    QVERIFY(mdlTree::DeleteTree(key, [&advanced] { ++advanced; }));
    QVERIFY(!QFileInfo::exists(real(key)));
    QCOMPARE(advanced, advances);
    QCOMPARE(index(),
             key == store::Saved ? lastAfter : lastAfter + QStringList{u"1:\\Data\\Saved\\Work\\.cache\\"_s});
    // What a link names is not the store's: it stays.
    QVERIFY(QFileInfo::exists(m_folder->path(u"Outside/Data"_s)));
    QVERIFY(QFileInfo::exists(real(store::Day16) + u"Data"_s));
}

void FolderOperationsTest::folderThatCannotGoStays() {
    // A folder below that cannot be taken away: a file system mounted on it (for root), a folder
    // whose files may not be removed (for anyone else).
    const QString stuck = real(store::Work) + u"Stuck"_s;
    QVERIFY(QDir().mkpath(stuck));
    std::unique_ptr<e2e::SmallDisk> disk;
    if (::geteuid() == 0) {
        disk = std::make_unique<e2e::SmallDisk>(stuck, 1 << 20);
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->why()));
    } else {
        QFile file(stuck + u"/kept"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::setPermissions(stuck, QFile::ReadOwner | QFile::ExeOwner));
    }
    const bool gone = mdlTree::DeleteTree(store::Work);
    if (!disk)
        QFile::setPermissions(stuck, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!gone);
    QVERIFY(QFileInfo(stuck).isDir());
    // What could go went: the folder's own calls, and their lines of the index.
    QVERIFY(!QFileInfo::exists(real(store::Work) + u"Data"_s));
}

void FolderOperationsTest::renameRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<RenameResult>("result");
    QTest::newRow("its name") << u"Work"_s << RenameResult::Unchanged;
    QTest::newRow("a sibling, case aside") << u"clients"_s << RenameResult::NameTaken;
    QTest::newRow("its own name in other case") << u"WORK"_s << RenameResult::NameTaken;
    QTest::newRow("a file's name") << u"Notes.txt"_s << RenameResult::NameTaken;
    QTest::newRow("empty") << QString() << RenameResult::InvalidName;
    QTest::newRow("dot") << u"."_s << RenameResult::InvalidName;
    QTest::newRow("dot dot") << u".."_s << RenameResult::InvalidName;
    QTest::newRow("a separator") << u"Old\\New"_s << RenameResult::InvalidName;
    QTest::newRow("a slash") << u"Old/New"_s << RenameResult::InvalidName;
    QTest::newRow("a leading dot, hidden from the tree") << u".Work"_s << RenameResult::HiddenName;
    QTest::newRow("too long for the disk") << QString(300, u'n') << RenameResult::Failed;
}

void FolderOperationsTest::renameRefused() {
    QFETCH(QString, name);
    QFETCH(RenameResult, result);
    QVERIFY(QDir().mkpath(real(store::Saved) + u"Clients"_s));
    QFile notes(real(store::Saved) + u"Notes.txt"_s);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QVERIFY(writeIndex(index() << u"1:\\Data\\Saved\\Work\\"_s));
    const QStringList lines = index();
    savedTree();
    QStandardItem* work = m_tree.NodeOfKey(store::Work);
    QVERIFY(work);
    work->setText(u"Work  (1)"_s);

    QCOMPARE(mdlTree::RenameFolder(work, name), result);
    QCOMPARE(work->data(FolderTreeModel::KeyRole).toString(), store::Work);
    QCOMPARE(work->text(), u"Work  (1)"_s);
    QVERIFY(QFileInfo::exists(real(store::Work) + u"Data"_s));
    QCOMPARE(index(), lines);
}

void FolderOperationsTest::renameFollowsEverywhere() {
    const QString jobs = u"\\Data\\Saved\\Jobs\\"_s;
    QVERIFY(QDir().mkpath(real(store::Work) + u"Sub"_s));
    QVERIFY(QDir().mkpath(real(store::Saved) + u"Workshop"_s));
    // Index lines of the folder and of one below it (spelled in other case), and of a folder whose
    // name only begins the same.
    QVERIFY(writeIndex({u"1:\\Data\\Saved\\Work\\"_s, u"3:\\data\\saved\\work\\sub\\"_s,
                        u"1:\\Data\\Saved\\Workshop\\"_s, u"2:\\Data\\Saved\\"_s}));
    // A move into the folder that a cut-off program left to finish.
    const auto source = gui::transfers::recordFileId(store::Day16);
    QVERIFY(source);
    const gui::transfers::Transfer transfer{
        false,
        store::Work + u"Sub\\"_s,
        0,
        {{store::Day16, source->first, source->second, 1,
          store::bytes(*m_folder, store::Day16, u"Data"_s).left(467), gui::transfers::WavePlan::Rename}}};
    const std::optional<QString> journal = gui::transfers::write(transfer);
    QVERIFY(journal);
    savedTree();
    QStandardItem* work = m_tree.NodeOfKey(store::Work);
    QVERIFY(work);

    QCOMPARE(mdlTree::RenameFolder(work, u"Jobs"_s), RenameResult::Renamed);
    QVERIFY(!QFileInfo::exists(real(store::Work)));
    QVERIFY(QFileInfo::exists(real(jobs) + u"Data"_s));
    QCOMPARE(work->text(), u"Jobs"_s);
    QCOMPARE(work->data(FolderTreeModel::KeyRole).toString(), jobs);
    QCOMPARE(work->child(0)->data(FolderTreeModel::KeyRole).toString(), jobs + u"Sub\\"_s);
    QVERIFY(m_tree.NodeOfKey(u"\\Data\\Saved\\Workshop\\"_s));
    QCOMPARE(index(), (QStringList{u"1:\\Data\\Saved\\Jobs\\"_s, u"3:\\Data\\Saved\\Jobs\\sub\\"_s,
                                   u"1:\\Data\\Saved\\Workshop\\"_s, u"2:\\Data\\Saved\\"_s}));
    const std::optional<gui::transfers::Transfer> pending = gui::transfers::read(*journal);
    QVERIFY(pending);
    QCOMPARE(pending->destinationKey, jobs + u"Sub\\"_s);
    QCOMPARE(pending->calls.value(0).sourceKey, store::Day16);
}

QTEST_MAIN(FolderOperationsTest)
#include "tst_FolderOperations.moc"
