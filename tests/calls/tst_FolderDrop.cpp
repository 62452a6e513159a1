#include <QSignalSpy>
#include <QTest>

#include "CallsGridModel.h"
#include "CallsInBackground.h"
#include "FakeCallsWindow.h"
#include "FolderDrop.h"
#include "LastEntry.h"
#include "StoreFixture.h"
#include "mdlCallsList.h"
#include "mdlTree.h"

using gui::CallRow;
using gui::CallsGridModel;
using namespace Qt::StringLiterals;
namespace mdlTree = gui::mdlTree;

namespace {

constexpr int Size = common::CallRecord::RecordSize;

} // namespace

// Calls dropped on a folder from the recent-calls view, where a call may be listed twice: each call
// is filed once, and what leaves the view and the index is what was dragged.
class FolderDropTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_folder.reset(); }

    void foldersThatTakeADrop_data();
    void foldersThatTakeADrop();
    void fromTheRecentCalls_data();
    void fromTheRecentCalls();

private:
    QStringList index() const {
        return common::splitIndexLines(store::bytes(*m_folder, u"\\Data\\"_s, u"Last"_s));
    }
    int records(const QString& key) const {
        return int(store::bytes(*m_folder, key, u"Data"_s).size() / Size);
    }
    QStringList rows() const {
        QStringList list;
        for (int r = 0; r < m_grid.rowCount(); ++r)
            list << QString::number(m_grid.row(r).index) + u':' + m_grid.row(r).folderKey;
        return list;
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    CallsGridModel m_grid{CallsGridModel::Layout::Main};
    FakeCallsWindow m_window;
};

void FolderDropTest::init() {
    m_folder = store::make();
    QVERIFY(m_folder);
    m_window = FakeCallsWindow();
    // The recent calls: 5 and 1 of the 16th, 1 of the saved folders, 2 of the 15th, 1 of the 16th again.
    gui::mdlCallsList::FillLastView(m_grid, m_window);
    QCOMPARE(m_grid.rowCount(), 5);
}

void FolderDropTest::foldersThatTakeADrop_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("takes");
    QTest::newRow("user folder") << int(mdlTree::UserFolderKind) << true;
    QTest::newRow("saved folders") << int(mdlTree::SavedKind) << true;
    QTest::newRow("recycle folder") << int(mdlTree::RecycleKind) << true;
    QTest::newRow("root") << int(mdlTree::RootKind) << false;
    QTest::newRow("today") << int(mdlTree::TodayKind) << false;
    QTest::newRow("diary") << int(mdlTree::DiaryKind) << false;
    QTest::newRow("day folder") << int(mdlTree::DateFolderKind) << false;
    QTest::newRow("recent calls") << int(mdlTree::LastKind) << false;
}

void FolderDropTest::foldersThatTakeADrop() {
    QFETCH(int, kind);
    QFETCH(bool, takes);
    QCOMPARE(gui::FolderDrop::TakesDrop(kind), takes);
}

void FolderDropTest::fromTheRecentCalls_data() {
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("filed");        // calls more in the target
    QTest::addColumn<QStringList>("left"); // rows and index lines that stay
    const QString d16 = u"\\Data\\Log\\2026\\12\\16\\"_s;
    const QString d15 = u"\\Data\\Log\\2026\\12\\15\\"_s;
    const QString saved = u"\\Data\\Saved\\"_s;
    // One of the two rows of a call: one copy, and that one row and one of its two lines go.
    QTest::newRow("copy, one of a call's two rows")
        << QList<int>{1} << store::Work << false << 1
        << QStringList{u"5:"_s + d16, u"1:"_s + saved, u"2:"_s + d15, u"1:"_s + d16};
    // Both: still one copy; both rows and both lines go.
    QTest::newRow("copy, both rows of a call") << QList<int>{1, 4} << store::Work << false << 1
                                               << QStringList{u"5:"_s + d16, u"1:"_s + saved, u"2:"_s + d15};
    // A call of the saved folders dropped on them is there already: it stays, listed as it was.
    QTest::newRow("copy, a call already in the target")
        << QList<int>{2} << store::Saved << false << 0
        << QStringList{u"5:"_s + d16, u"1:"_s + d16, u"1:"_s + saved, u"2:"_s + d15, u"1:"_s + d16};
    // Moved out of its day: once, and both rows and lines of it go; the day's later call is renumbered.
    QTest::newRow("move, both rows of a call") << QList<int>{1, 4} << store::Work << true << 1
                                               << QStringList{u"4:"_s + d16, u"1:"_s + saved, u"2:"_s + d15};
}

void FolderDropTest::fromTheRecentCalls() {
    QFETCH(QList<int>, dragged);
    QFETCH(QString, target);
    QFETCH(bool, move);
    QFETCH(int, filed);
    QFETCH(QStringList, left);
    const int before = records(target);
    const int day16 = records(store::Day16);
    QList<CallRow> calls;
    for (const int r : dragged)
        calls.append(m_grid.row(r));

    // The program's clock reads a day long past, with no calls: its folder's caption is refreshed with
    // the others when calls were filed.
    m_window.day = QDate(2001, 2, 3);
    gui::CallsInBackground runner(m_grid, m_window);
    QSignalSpy finished(&runner, &gui::CallsInBackground::finished);
    QVERIFY(gui::FolderDrop::Drop(runner, calls, mdlTree::LastKind, target, move));
    // Nothing to file starts nothing.
    QCOMPARE(runner.running(), filed > 0);
    if (filed > 0) {
        QVERIFY(finished.wait(10000));
        QVERIFY(finished.first().first().toBool());
    }
    QCOMPARE(m_window.captions.contains(u"\\Data\\Log\\2001\\02\\03\\"_s), filed > 0);
    QCOMPARE(records(target), before + filed);
    // A copy leaves the call in its day; a move takes it out.
    QCOMPARE(records(store::Day16), day16 - (move ? filed : 0));
    QCOMPARE(rows(), left);
    QStringList lines = index();
    lines.removeAll(u"9:\\Data\\Log\\2026\\12\\16\\"_s);
    lines.removeAll(u"1:\\Data\\Gone\\"_s);
    for (QString& line : lines)
        line = common::LastEntry::parse(line)->format();
    QCOMPARE(lines, left);
    QCOMPARE(m_window.itemCount, int(left.size()));
}

QTEST_MAIN(FolderDropTest)
#include "tst_FolderDrop.moc"
