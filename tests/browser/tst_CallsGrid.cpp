#include <QHeaderView>
#include <QIcon>
#include <QTest>

#include <QAccessible>

#include "BrowserFixture.h"

using namespace Qt::StringLiterals;
using namespace gui;

// The calls grid of the main window filled from a folder of the fixture store: what each row shows,
// the item count, the notice over an empty grid and the rows of notes.
class tst_CallsGrid final : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_f.make()); }
    void cleanup() { m_f = BrowserFixture(); }
    void filledFromAFolder();
    void emptyFolder_data();
    void emptyFolder();
    void rowsComeFromTheFolderRead();
    void oneCallIsOneItem();
    void hiddenColumnsAreNotReadOut();

private:
    BrowserFixture m_f;
};

void tst_CallsGrid::filledFromAFolder() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    const CallsGridModel& grid = m_f.grid();
    QCOMPARE(m_f.callers(),
             (QStringList{u"Ann Smith - 5551234"_s, u"UNKNOWN - UNKNOWN"_s, u"Bob Lee - 5559876"_s,
                          u"Carol Smithers - 5550000"_s, u"Ann Smith - 5551234"_s}));
    QCOMPARE(grid.cellText(0, CallsGridModel::DateColumn), u"12/16/2026 9:05:07 AM"_s);
    QCOMPARE(grid.cellText(0, CallsGridModel::MsgFileColumn),
             u"Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s);
    QCOMPARE(grid.cellText(1, CallsGridModel::MsgFileColumn), QString());
    QCOMPARE(grid.cellText(3, CallsGridModel::MsgPathColumn), store::Day16);
    QCOMPARE(grid.cellText(3, CallsGridModel::IndexColumn), u"4"_s);
    QCOMPARE(grid.cellText(4, CallsGridModel::SortDateColumn), u"12/16/2026 21:41:30"_s);
    // Unread calls bold (a read mark never written is not "read"), read ones regular.
    QCOMPARE((QList<bool>{m_f.bold(0), m_f.bold(1), m_f.bold(2), m_f.bold(3), m_f.bold(4)}),
             (QList<bool>{true, false, false, true, false}));
    // The icons: unread message, nothing, emergency, flag and recorded incoming call.
    QCOMPARE(grid.index(0, CallsGridModel::TypeColumn).data(CallsGridModel::ImageRole).toInt(), 7);
    QCOMPARE(grid.index(1, CallsGridModel::TypeColumn).data(CallsGridModel::ImageRole).toInt(), -1);
    QCOMPARE(grid.index(2, CallsGridModel::EmergencyColumn).data(CallsGridModel::ImageRole).toInt(), 4);
    QCOMPARE(grid.index(2, CallsGridModel::FlagColumn).data(CallsGridModel::ImageRole).toInt(), 3);
    QCOMPARE(grid.index(2, CallsGridModel::TypeColumn).data(CallsGridModel::ImageRole).toInt(), 9);

    QCOMPARE(main.PanelText(frmMain::CountPanel), u"5 items"_s);
    QVERIFY(main.findChild<QLabel*>(u"picNoItems"_s)->isHidden());
    QCOMPARE(m_f.gridView().currentIndex().row(), 0);
    // Rows with a note are taller; the others keep the grid's row height.
    const QHeaderView* rows = m_f.gridView().verticalHeader();
    QCOMPARE(rows->sectionSize(0), 22);
    QCOMPARE(rows->sectionSize(2), grid.index(2, 0).data(Qt::SizeHintRole).toSize().height());
    QVERIFY(rows->sectionSize(2) > rows->sectionSize(4));
    QVERIFY(rows->sectionSize(4) > 22);
    // Only the shown columns are shown: the note reads across its row.
    for (const int hidden :
         {CallsGridModel::MsgFileColumn, CallsGridModel::MsgPathColumn, CallsGridModel::IndexColumn,
          CallsGridModel::BodyColumn, CallsGridModel::SortDateColumn})
        QVERIFY(m_f.gridView().isColumnHidden(hidden));
}

void tst_CallsGrid::emptyFolder_data() {
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("no record file") << false;
    QTest::newRow("empty record file") << true;
}

void tst_CallsGrid::emptyFolder() {
    QFETCH(bool, emptyFile);
    if (emptyFile) {
        QVERIFY(QDir().mkpath(m_f.folder->path(u"Data/Recycle"_s)));
        QFile data(m_f.folder->path(u"Data/Recycle/Data"_s));
        QVERIFY(data.open(QIODevice::WriteOnly));
    }
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    m_f.open(store::Recycle);
    QCOMPARE(m_f.grid().rowCount(), 0);
    QCOMPARE(main.PanelText(frmMain::CountPanel), u"0 items"_s);
    QVERIFY(!main.findChild<QLabel*>(u"picNoItems"_s)->isHidden());
    QCOMPARE(main.findChild<QLabel*>(u"picNoItems"_s)->text(), u"There are no calls in this folder."_s);
}

void tst_CallsGrid::rowsComeFromTheFolderRead() {
    frmMain& main = m_f.load();
    // As the calendar opens a day: the key shown, the grid filled from that day's folder.
    mdlMain::sCurFolderKey = store::Day15;
    main.CreateCallsList(m_f.folder->root() + store::Day15);
    QCOMPARE(m_f.grid().rowCount(), 3);
    QCOMPARE(m_f.grid().cellText(0, CallsGridModel::MsgPathColumn), store::Day15);
    // A path outside the program folder fills nothing.
    main.CreateCallsList(u"/tmp\\Data\\Log\\2026\\12\\15\\"_s);
    QCOMPARE(m_f.grid().rowCount(), 0);
}

void tst_CallsGrid::oneCallIsOneItem() {
    frmMain& main = m_f.load();
    m_f.open(store::Work);
    QCOMPARE(m_f.grid().rowCount(), 1);
    QCOMPARE(main.PanelText(frmMain::CountPanel), u"1 item"_s);
}

void tst_CallsGrid::hiddenColumnsAreNotReadOut() {
    m_f.load();
    m_f.open(store::Day16);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&m_f.gridView());
    QVERIFY(view && view->tableInterface());
    QAccessibleTableInterface* table = view->tableInterface();
    for (int column = 0; column < m_f.grid().columnCount(); ++column) {
        QAccessibleTableCellInterface* cell = table->cellAt(0, column)->tableCellInterface();
        QVERIFY(cell);
        const QList<QAccessibleInterface*> headers = cell->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        const QString name = headers.first()->text(QAccessible::Name);
        const QString shownName = m_f.grid().headerData(column, Qt::Horizontal).toString();
        // A hidden column's header has no name to read out; a shown one is read out as it is shown.
        if (m_f.gridView().isColumnHidden(column))
            QVERIFY2(name.isEmpty(), qPrintable(name));
        else
            QCOMPARE(name, shownName);
    }
    QCOMPARE(table->cellAt(0, CallsGridModel::CallerColumn)
                 ->tableCellInterface()
                 ->columnHeaderCells()
                 .first()
                 ->text(QAccessible::Name),
             mdlTrans::sTrans(136));
}

QTEST_MAIN(tst_CallsGrid)
#include "tst_CallsGrid.moc"
