#include <QHeaderView>
#include <QIcon>
#include <QTest>

#include <QAccessible>

#include "BrowserFixture.h"
#include "CallsGridAccessible.h"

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
    void eventsNameTheCellOfTheirIndex();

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
    // The six shown columns, in the order shown, each with a name; the hidden ones are not there.
    using mdlTrans::sTrans;
    const QStringList names{sTrans(964), sTrans(156), sTrans(263), sTrans(136), sTrans(137), sTrans(138)};
    QCOMPARE(table->columnCount(), int(names.size()));
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(view->childCount(), int(names.size()) * (1 + 5));
    QVERIFY(!table->cellAt(0, int(names.size())));
    for (int column = 0; column < names.size(); ++column) {
        QVERIFY2(!names[column].isEmpty(), qPrintable(QString::number(column)));
        QCOMPARE(table->columnDescription(column), names[column]);
        QCOMPARE(view->child(column)->role(), QAccessible::ColumnHeader);
        QCOMPARE(view->child(column)->text(QAccessible::Name), names[column]);
        QAccessibleTableCellInterface* cell = table->cellAt(0, column)->tableCellInterface();
        QVERIFY(cell);
        QCOMPARE(cell->columnIndex(), column);
        QCOMPARE(cell->rowIndex(), 0);
        const QList<QAccessibleInterface*> headers = cell->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->text(QAccessible::Name), names[column]);
    }
    // Nothing read out is a file name, a folder or a record number, nor holds direction marks left
    // to right; each child is found again where it was asked for.
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        QVERIFY(child);
        QCOMPARE(view->indexOfChild(child), i);
        QCOMPARE(child->parent(), view);
        const QString text = child->text(QAccessible::Name);
        QVERIFY2(!text.contains(u".wav"_s) && !text.contains(u"\\Data\\"_s) &&
                     !text.contains(QChar(0x2068)) && !text.contains(QChar(0x2069)),
                 qPrintable(text));
    }
    // The icons say what they stand for; the other cells read as they show.
    const auto spoken = [table](int row, int column) {
        return table->cellAt(row, column)->text(QAccessible::Name);
    };
    QCOMPARE(spoken(0, 2), sTrans(966) + u", 0:00:12"_s);
    QCOMPARE(spoken(0, 0), QString());
    QCOMPARE(spoken(2, 0), sTrans(964));
    QCOMPARE(spoken(2, 1), sTrans(156));
    QCOMPARE(spoken(2, 2), sTrans(967) + u", 0:03:05"_s);
    QCOMPARE(spoken(4, 2), sTrans(965) + u", 0:00:40"_s);
    QCOMPARE(spoken(0, 3), u"Ann Smith - 5551234"_s);
    QCOMPARE(spoken(0, 5), m_f.grid().cellText(0, CallsGridModel::ResponseColumn));
}

void tst_CallsGrid::eventsNameTheCellOfTheirIndex() {
    // Without a screen reader attached here the events are not sent; the child they name is the one
    // the grid's table gives for the cell.
    m_f.load();
    m_f.open(store::Day16);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&m_f.gridView());
    QVERIFY(view);
    for (int row = 0; row < m_f.grid().rowCount(); ++row) {
        for (int column = 0; column < m_f.grid().columnCount(); ++column) {
            const QModelIndex index = m_f.grid().index(row, column);
            const int child = accessibleChildOf(m_f.gridView(), index);
            if (m_f.gridView().isColumnHidden(column)) {
                QCOMPARE(child, -1);
                continue;
            }
            QAccessibleInterface* cell = view->child(child);
            QVERIFY(cell && cell->tableCellInterface());
            QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            QCOMPARE(cell->tableCellInterface()->table()->tableInterface()->cellAt(
                         row, cell->tableCellInterface()->columnIndex()),
                     cell);
            const QVariant spoken = index.data(Qt::AccessibleTextRole);
            QCOMPARE(cell->text(QAccessible::Name),
                     spoken.isValid() ? spoken.toString() : index.data().toString());
        }
    }
}

QTEST_MAIN(tst_CallsGrid)
#include "tst_CallsGrid.moc"
