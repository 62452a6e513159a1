/*
 * Drives the main form's drag handlers and checks the override cursor, the tree's drop target, the
 * grid and the stored record counts after each step. A test opens a folder with show(), marks rows
 * with select(), begins with startDrag() and drops at a height given by over(), in that order,
 * because a drag needs a selected row and a loaded form. After a drop, filed() is checked before
 * the stored records are read back. Most tests call the form's handlers directly with coordinates,
 * while withTheMouse() sends mouse events through the widgets. Each test runs on its own fixture,
 * which init() makes and cleanup() replaces.
 */
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTest>

#include "BrowserFixture.h"
#include "DragPictures.h"
#include "LastEntry.h"
#include "cPopupMenu.h"
#include "frmDater.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

constexpr int Size = common::CallRecord::RecordSize;

} // namespace

// The calls grid's rows dragged onto the folder tree: when a drag starts, the picture on the way, the
// folders that take the calls, and what the drop does from each view.
class tst_CallsDrag final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dragStart_data();
    void dragStart();
    void sourceFollowsTheShownFolder_data();
    void sourceFollowsTheShownFolder();
    void dropPerFolderKind_data();
    void dropPerFolderKind();
    void folderTakenIsUnderTheTip();
    void fromTheRecentCalls_data();
    void fromTheRecentCalls();
    void fromAUserFolderToTheRecycleFolder();
    void ontoItsOwnFolder();
    void withTheMouse_data();
    void withTheMouse();
    void escapeCancels();

private:
    frmMain& show(const QString& folder);
    // Replaces the selection with whole rows: each index names column 0 only, and the Rows flag
    // widens it to the full row. An empty list leaves nothing selected.
    void select(const QList<int>& rows) const {
        QItemSelectionModel* selection = m_f.gridView().selectionModel();
        selection->clear();
        for (const int r : rows)
            selection->select(m_f.grid().index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A press point, then the pointer toward the tree: the drag starts.
    void startDrag() const {
        // Rows must be selected first, or no drag starts. At 15 twips a pixel the pointer goes
        // from 1500 to 300, which is 1200 twips toward the tree and well past the 600 that must be
        // exceeded.
        m_f.main().vbalGrid1_MouseMove(Qt::LeftButton, QPoint(100, 30));
        m_f.main().vbalGrid1_MouseMove(Qt::LeftButton, QPoint(20, 30));
        // QVERIFY returns from this helper only: a failure is recorded, but the calling test goes
        // on with its next line.
        QVERIFY(m_f.main().IsDragging());
    }
    // The pointer's height over the tree at which the node's row is under the tip of the picture.
    int over(const QString& key) const {
        // Takes the middle of the row and adds the tip's height in pixels, rounded up from twips:
        // 15 twips give 1 pixel, 16 give 2. The form subtracts the tip's height again when it
        // looks for the folder.
        return m_f.treeView().visualRect(m_f.node(key)->index()).center().y() +
               (DragPictures::TipAboveHotSpotTwips + 14) / 15;
    }
    // The picture the pointer shows: "drop", "no drop", or "" for none.
    static QString picture() {
        // The drag pictures are set as the application's override cursor, so a null pointer here
        // means that no drag picture is up.
        const QCursor* shown = QGuiApplication::overrideCursor();
        if (!shown)
            return {};
        const QImage image = shown->pixmap().toImage();
        // Compared as images because QPixmap has no equality operator. A cursor that matches
        // neither picture comes back as "other", so it fails a comparison with any of the expected
        // names.
        if (image == DragPictures::PicDrag().pixmap().toImage())
            return u"drop"_s;
        return image == DragPictures::picDragNo().pixmap().toImage() ? u"no drop"_s : u"other"_s;
    }
    // Records have a fixed size, so the length of the Data entry gives their number; a remainder
    // shorter than one record would not be counted.
    int records(const QString& key) const {
        return int(store::bytes(*m_f.folder, key, u"Data"_s).size() / Size);
    }

    BrowserFixture m_f;
};

void tst_CallsDrag::init() {
    QVERIFY(m_f.make());
}

void tst_CallsDrag::cleanup() {
    // A test may have left a drag running, for instance after a failed check, and the cancel needs
    // the form, so it comes before the fixture is replaced. The guards cover a test that stopped
    // before the form was loaded.
    if (m_f.forms && m_f.forms->IsMainLoaded())
        m_f.main().CancelDrag();
    m_f = BrowserFixture();
    // The layout direction belongs to the application, not the fixture, so the right-to-left row
    // of withTheMouse() would otherwise carry over into later tests.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY(!QGuiApplication::overrideCursor());
}

frmMain& tst_CallsDrag::show(const QString& folder) {
    frmMain& main = m_f.loadShown();
    m_f.open(folder);
    return main;
}

void tst_CallsDrag::dragStart_data() {
    QTest::addColumn<QList<QPoint>>("moves"); // pixels of the grid, 15 twips each
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("dragging");
    // The press point stays while a left-button move has not yet become a drag. It is 0 once the
    // drag has started, and also when the buttons or the selection rule a drag out.
    QTest::addColumn<int>("pressX"); // CurMoveX afterwards
    const int left = Qt::LeftButton;
    QTest::newRow("the press point") << QList<QPoint>{{100, 30}} << left << true << false << 1500;
    // From 1500 to 900 twips is exactly 600, which is not yet enough; the distance has to be
    // greater.
    QTest::newRow("inside 600 twips") << QList<QPoint>{{100, 30}, {60, 70}} << left << true << false << 1500;
    QTest::newRow("700 twips right") << QList<QPoint>{{100, 30}, {147, 30}} << left << true << false << 1500;
    // One pixel further than the case above: 59 pixels are 885 twips, 615 away from the press
    // point, and the drag starts.
    QTest::newRow("toward the tree") << QList<QPoint>{{100, 30}, {59, 30}} << left << true << true << 0;
    // The move to the right does not shift the press point: the distance still counts from 1500,
    // so 20 pixels (300 twips) is 1200 away.
    QTest::newRow("right, then toward the tree")
        << QList<QPoint>{{100, 30}, {147, 30}, {20, 30}} << left << true << true << 0;
    // The pointer moves 1500 twips to the left but is still 3000 from the grid's left edge, so
    // distance alone does not start a drag.
    QTest::newRow("away from the tree")
        << QList<QPoint>{{300, 30}, {200, 30}} << left << true << false << 4500;
    // 750 twips to the left would be far enough, but at height 0 no drag starts.
    QTest::newRow("up to the grid's top")
        << QList<QPoint>{{100, 30}, {50, 0}} << left << true << false << 1500;
    QTest::newRow("the right button")
        << QList<QPoint>{{100, 30}, {20, 30}} << int(Qt::RightButton) << true << false << 0;
    // The left button has to be the only one held; with a second one down the press point is not
    // kept either.
    QTest::newRow("both buttons") << QList<QPoint>{{100, 30}, {20, 30}}
                                  << int(Qt::LeftButton | Qt::RightButton) << true << false << 0;
    QTest::newRow("no row selected") << QList<QPoint>{{100, 30}, {20, 30}} << left << false << false << 0;
}

void tst_CallsDrag::dragStart() {
    QFETCH(QList<QPoint>, moves);
    QFETCH(int, buttons);
    QFETCH(bool, selected);
    QFETCH(bool, dragging);
    QFETCH(int, pressX);
    frmMain& main = show(store::Day16);
    select(selected ? QList<int>{1} : QList<int>());
    for (const QPoint& move : moves)
        main.vbalGrid1_MouseMove(Qt::MouseButtons(buttons), move);
    QCOMPARE(main.IsDragging(), dragging);
    QCOMPARE(main.CurMoveX, pressX);
    // A drag starts over the grid, where the calls cannot be dropped, so the first picture is the
    // refusing one.
    QCOMPARE(picture(), dragging ? u"no drop"_s : QString());
    if (dragging)
        QCOMPARE(main.lDragSourceKind, int(mdlTree::TodayKind));
}

void tst_CallsDrag::sourceFollowsTheShownFolder_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("calendarDay"); // shown by the calendar rather than the tree
    QTest::addColumn<int>("kind");
    QTest::newRow("recent calls") << u"Last"_s << false << int(mdlTree::LastKind);
    QTest::newRow("user folder") << store::Work << false << int(mdlTree::UserFolderKind);
    QTest::newRow("saved folders") << store::Saved << false << int(mdlTree::SavedKind);
    QTest::newRow("today") << store::Day16 << false << int(mdlTree::TodayKind);
    QTest::newRow("a day the calendar picked") << store::Day15 << true << int(mdlTree::DateFolderKind);
}

void tst_CallsDrag::sourceFollowsTheShownFolder() {
    QFETCH(QString, shown);
    QFETCH(bool, calendarDay);
    QFETCH(int, kind);
    frmMain& main = show(calendarDay ? u"Last"_s : shown);
    // This row opens the recent calls first, then goes through the diary node and the calendar, so
    // the day is shown without its own tree node being clicked.
    if (calendarDay) {
        main.vbalTreeView1_NodeClick(mdlTree::nodDiary);
        main.Dater()->MonthCal1_DateClick(QDate(2026, 12, 15));
    }
    // A right click on the diary selects it in the tree; the grid still shows its folder.
    main.vbalTreeView1_NodeRightClick(mdlTree::nodDiary, QPoint(5, 5));
    // The right click has opened the popup menu that holds the SEARCH entry; it is closed before
    // the drag goes on.
    main.Menu().MenuHolding(main.Menu().IndexForKey(u"SEARCH"))->hide();
    QCOMPARE(mdlMain::sCurFolderKey, shown);
    select({0});
    startDrag();
    QCOMPARE(main.lDragSourceKind, kind);
}

void tst_CallsDrag::dropPerFolderKind_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("taken");
    QTest::newRow("user folder") << store::Work << true;
    QTest::newRow("saved folders") << store::Saved << true;
    QTest::newRow("recycle folder") << store::Recycle << true;
    QTest::newRow("root") << u"\\Data\\"_s << false;
    QTest::newRow("diary") << u"\\Data\\Log\\"_s << false;
    QTest::newRow("a day folder") << store::Day15 << false;
    QTest::newRow("today") << store::Day16 << false;
    QTest::newRow("recent calls") << u"Last"_s << false;
    QTest::newRow("below the last folder") << QString() << false;
}

void tst_CallsDrag::dropPerFolderKind() {
    QFETCH(QString, target);
    QFETCH(bool, taken);
    // Written before show() loads the main form, so the form finds the setting in place when it
    // loads.
    QVERIFY(m_f.folder->setting(u"Properties\\TabGeneral"_s, u"chkViewDiaryDir"_s, u"1"_s));
    frmMain& main = show(store::Day16);
    const int before = target.isEmpty() ? 0 : records(target);
    select({0});
    startDrag();
    // An empty target stands for the bottom pixel of the tree, below the last folder, where there
    // is no node to measure.
    const int y = target.isEmpty() ? m_f.treeView().viewport()->height() - 1 : over(target);

    main.vbalTreeView1_DragOver(y);
    QCOMPARE(picture(), taken ? u"drop"_s : u"no drop"_s);
    QCOMPARE(m_f.tree().dropTarget(), taken ? m_f.node(target) : nullptr);
    // Over the grid again, the calls have nowhere to go.
    main.vbalGrid1_DragOver();
    QCOMPARE(picture(), u"no drop"_s);
    QVERIFY(!m_f.tree().dropTarget());
    // Brings the pointer back to the folder, since the pass over the grid has just cleared the
    // drop target.
    main.vbalTreeView1_DragOver(y);

    main.vbalTreeView1_DragDrop(y);
    QVERIFY(m_f.filed());
    QVERIFY(!main.IsDragging());
    QCOMPARE(picture(), QString());
    QVERIFY(!m_f.tree().dropTarget());
    // Moved there, or left where it was; the grid shows its folder, less what left it.
    QCOMPARE(records(store::Day16), taken ? 4 : 5);
    if (taken)
        QCOMPARE(records(target), before + 1);
    QCOMPARE(m_f.grid().rowCount(), taken ? 4 : 5);
    QCOMPARE(mdlMain::sCurFolderKey, store::Day16);
    // The drop leaves the tree's current node alone: it is still the folder the calls came from,
    // not the one that took them.
    QCOMPARE(m_f.treeView().currentIndex(), m_f.node(store::Day16)->index());
}

void tst_CallsDrag::folderTakenIsUnderTheTip() {
    frmMain& main = show(store::Day16);
    select({0});
    startDrag();
    const QRect work = m_f.treeView().visualRect(m_f.node(store::Work)->index());
    // The pointer on the top of the row: the tip of the picture is over the row above it.
    main.vbalTreeView1_DragOver(work.top() + 2);
    // Only the Work folder is ruled out, so the check holds whether or not the row above takes
    // calls.
    QVERIFY(m_f.tree().dropTarget() != m_f.node(store::Work));
    // Below the row, by less than the tip's height: the tip is over it.
    main.vbalTreeView1_DragOver(work.bottom() + 8);
    QCOMPARE(m_f.tree().dropTarget(), m_f.node(store::Work));
}

void tst_CallsDrag::fromTheRecentCalls_data() {
    QTest::addColumn<bool>("deleteFromDiary");
    QTest::newRow("copied, the call stays in its day") << false;
    QTest::newRow("moved out of its day") << true;
}

void tst_CallsDrag::fromTheRecentCalls() {
    QFETCH(bool, deleteFromDiary);
    mdlFunctions::bDelFromDiaryWhenDelLast = deleteFromDiary;
    frmMain& main = show(u"Last"_s);
    QCOMPARE(m_f.grid().rowCount(), 5);
    // The newest call, listed once: the 16th's fifth.
    const CallRow dragged = m_f.grid().row(4);
    QCOMPARE(dragged.folderKey, store::Day16);
    // The call's index counts from 1 while grid rows count from 0, so the fifth call has index 5
    // and sits in row 4.
    QCOMPARE(dragged.index, 5);
    select({4});
    startDrag();
    // No DragOver comes first: the drop finds its folder from the height it is given.
    main.vbalTreeView1_DragDrop(over(store::Work));
    QVERIFY(m_f.filed());

    QCOMPARE(records(store::Work), 2);
    // Work goes from 1 record to 2 in both cases; the flag decides only whether the 16th keeps its
    // 5 or drops to 4. The recent calls list loses the entry either way.
    QCOMPARE(records(store::Day16), deleteFromDiary ? 4 : 5);
    QCOMPARE(m_f.grid().rowCount(), 4);
    QCOMPARE(m_f.grid().rowOfCall(dragged), -1);
    QCOMPARE(common::splitIndexLines(store::bytes(*m_f.folder, u"\\Data\\"_s, u"Last"_s)).size(), 4);
    QCOMPARE(mdlMain::sCurFolderKey, u"Last"_s);
}

void tst_CallsDrag::fromAUserFolderToTheRecycleFolder() {
    frmMain& main = show(store::Saved);
    select({0, 1});
    startDrag();
    main.vbalTreeView1_DragDrop(over(store::Recycle));
    QVERIFY(m_f.filed());
    QCOMPARE(m_f.grid().rowCount(), 0);
    QCOMPARE(records(store::Saved), 0);
    QCOMPARE(records(store::Recycle), 2);
    // A folder's text carries its count after two spaces when it holds calls, and the plain name
    // when it is empty, as Saved is after giving up both of its calls.
    QCOMPARE(m_f.node(store::Recycle)->text(), u"Recycle Bin  (2)"_s);
    QCOMPARE(m_f.node(store::Saved)->text(), u"Saved Calls"_s);
}

void tst_CallsDrag::ontoItsOwnFolder() {
    frmMain& main = show(store::Work);
    // The bytes are kept, not just the count: a call taken out and put back would still count as 1
    // even if its contents had changed.
    const QByteArray work = store::bytes(*m_f.folder, store::Work, u"Data"_s);
    select({0});
    startDrag();
    main.vbalTreeView1_DragDrop(over(store::Work));
    QVERIFY(m_f.filed());
    // The call is there already: it stays as it was, and so does its row.
    QCOMPARE(store::bytes(*m_f.folder, store::Work, u"Data"_s), work);
    QCOMPARE(m_f.grid().rowCount(), 1);
}

void tst_CallsDrag::withTheMouse_data() {
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void tst_CallsDrag::withTheMouse() {
    QFETCH(bool, rightToLeft);
    if (rightToLeft)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    show(store::Day16);
    QWidget* grid = m_f.gridView().viewport();
    // Two calls selected; a press on one of them and the move that follows keep both.
    select({0, 1});
    const QRect row = m_f.gridView().visualRect(m_f.grid().index(0, CallsGridModel::CallerColumn));
    // The edge is the grid's side nearest the tree, which lies on the right in a right-to-left
    // layout. With a grid 400 pixels wide, the press is then at 309 and the last move inside the
    // grid at 379, mirroring 90 and 20 on the left.
    const int edge = rightToLeft ? grid->width() - 1 : 0;
    const int inward = rightToLeft ? -1 : 1;
    const QPoint press(edge + inward * 90, row.center().y());
    QTest::mousePress(grid, Qt::LeftButton, {}, press);
    QTest::mouseMove(grid, press + QPoint(inward * 5, 0));
    // From 90 or 95 pixels off the edge to 20 is at least 70 pixels, or 1050 twips, which is past
    // the 600 limit.
    QTest::mouseMove(grid, QPoint(edge + inward * 20, row.center().y()));
    QVERIFY(m_f.main().IsDragging());
    QCOMPARE(m_f.gridView().selectedRowNumbers(), (QList<int>{0, 1}));
    QWidget* tree = m_f.treeView().viewport();
    // Qt keeps sending mouse events to the widget that was pressed until the button is released,
    // so the point over the tree is expressed in the grid's coordinates and lies outside the grid.
    const QPoint onWork =
        grid->mapFromGlobal(tree->mapToGlobal(QPoint(tree->width() / 2, over(store::Work))));
    QTest::mouseMove(grid, onWork);
    QCOMPARE(picture(), u"drop"_s);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, onWork);
    QVERIFY(m_f.filed());

    QVERIFY(!m_f.main().IsDragging());
    QCOMPARE(picture(), QString());
    // Both selected calls move, not just the pressed one: Work goes from 1 to 3 and the 16th from
    // 5 to 3.
    QCOMPARE(records(store::Work), 3);
    QCOMPARE(records(store::Day16), 3);
    QCOMPARE(m_f.grid().rowCount(), 3);
    QCOMPARE(m_f.treeView().currentIndex(), m_f.node(store::Day16)->index());
}

void tst_CallsDrag::escapeCancels() {
    frmMain& main = show(store::Day16);
    select({0});
    startDrag();
    main.vbalTreeView1_DragOver(over(store::Work));
    // The key goes to the grid, not the tree, although the pointer was last over a folder.
    QTest::keyClick(&m_f.gridView(), Qt::Key_Escape);
    QVERIFY(!main.IsDragging());
    QCOMPARE(picture(), QString());
    QVERIFY(!m_f.tree().dropTarget());
    // A drop after it files nothing.
    main.vbalTreeView1_DragDrop(over(store::Work));
    QVERIFY(m_f.filed());
    // One record is what Work held at the start.
    QCOMPARE(records(store::Work), 1);
}

QTEST_MAIN(tst_CallsDrag)
#include "tst_CallsDrag.moc"
