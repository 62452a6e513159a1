/*
 * Checks what the calls grid model hands to a view: cell texts, icons, fonts, row heights, header
 * names and spoken texts, plus sorting, renumbering and rereading of rows. Each test starts with
 * its own copy of the fixture store, and most of them fill a model through folderRows and setRows
 * and then query it by row, column and role. Grid rows count from 0 while record numbers count
 * from 1, so row 3 of a freshly filled day folder is record 4. Expected values are tied to the
 * fixture's records, and a change to those records has to be carried over here.
 */
#include <QFont>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "CallsGridModel.h"
#include "StoreFixture.h"
#include "TextOrder.h"
#include "mdlCallsList.h"

using gui::CallsGridModel;
using namespace Qt::StringLiterals;

using Layout = CallsGridModel::Layout;
Q_DECLARE_METATYPE(CallsGridModel::Layout)

// Calls-grid rows from the fixture's day folder of 12/16/2026.
class CallsGridModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. When it fails, Qt Test skips the test
    // function, so the tests can use the folder without checking it.
    void init();
    // Runs after a failed test too, so records that one test rewrites or removes never reach the
    // next one.
    void cleanup() { m_folder.reset(); }

    void cells_data();
    void cells();
    void columns();
    void callerDirections_data();
    void callerDirections();
    void iconsReadOut();
    void boldFollowsTheReadMark();
    void noteExtraHeight_data();
    void noteExtraHeight();
    void rowHeights();
    void sortByDateFollowsTheRows();
    void renumberRowsAfter();
    void refreshRowFromItsRecord();

private:
    // Has to live as long as the test reads or writes records: folderRows and RecordFile are given
    // only a folder key such as store::Day16, not a disk path.
    std::unique_ptr<e2e::ProgramFolder> m_folder;
};

void CallsGridModelTest::init() {
    m_folder = store::make();
    QVERIFY(m_folder);
}

// Each line names a layout, a row of the 12/16/2026 folder, a column, the text the cell must show
// and its image. Text and image are both compared every time, so an icon cell without words
// expects an empty string and a text cell expects NoImage.
void CallsGridModelTest::cells_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("image");
    const auto M = Layout::Main;
    const auto S = Layout::Search;
    const int none = CallsGridModel::NoImage;
    // Heard and unheard messages differ only in the image, 7 against 8, while recorded calls have
    // 9 or 10 by direction. The length beside the icon comes as the cell's text.
    QTest::newRow("unheard message") << M << 0 << int(CallsGridModel::TypeColumn) << u"0:00:12"_s << 7;
    QTest::newRow("heard message") << M << 4 << int(CallsGridModel::TypeColumn) << u"0:00:40"_s << 8;
    QTest::newRow("recorded incoming") << M << 2 << int(CallsGridModel::TypeColumn) << u"0:03:05"_s << 9;
    QTest::newRow("recorded outgoing, read mark NUL")
        << M << 3 << int(CallsGridModel::TypeColumn) << u"0:01:00"_s << 10;
    QTest::newRow("nothing kept: no length")
        << M << 1 << int(CallsGridModel::TypeColumn) << QString() << none;
    QTest::newRow("emergency") << M << 2 << int(CallsGridModel::EmergencyColumn) << QString() << 4;
    QTest::newRow("flagged") << M << 2 << int(CallsGridModel::FlagColumn) << QString() << 3;
    QTest::newRow("flag 0") << M << 1 << int(CallsGridModel::FlagColumn) << QString() << none;
    // A flag of "0" and a NUL flag must both come out as no image, so code that only looks for a
    // non-empty mark would fail here.
    QTest::newRow("flag NUL") << M << 0 << int(CallsGridModel::FlagColumn) << QString() << none;
    // Left to right, a name and a number that read left to right need no marks (callerDirections).
    QTest::newRow("caller") << M << 0 << int(CallsGridModel::CallerColumn) << u"Ann Smith - 5551234"_s
                            << none;
    QTest::newRow("date as stored") << M << 2 << int(CallsGridModel::DateColumn)
                                    << u"12/16/2026 11:30:45 AM"_s << none;
    // The same record as the line before, in the other layout: the search grid spells out weekday
    // and month, the main grid keeps the stored form.
    QTest::newRow("long date in search")
        << S << 2 << int(CallsGridModel::DateColumn) << u"Wednesday, December 16, 2026 11:30:45 AM"_s << none;
    QTest::newRow("response") << M << 2 << int(CallsGridModel::ResponseColumn) << u"Bob Lee (office)"_s
                              << none;
    QTest::newRow("wave file") << M << 0 << int(CallsGridModel::MsgFileColumn)
                               << u"Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s << none;
    QTest::newRow("no wave file in the main grid")
        << M << 1 << int(CallsGridModel::MsgFileColumn) << QString() << none;
    // Row 1 has no wave file, and the main grid leaves the cell empty. The search layout still
    // gives a name made of caller name, number, date and time, with UNKNOWN for both the name and
    // the number.
    QTest::newRow("every call names one in search")
        << S << 1 << int(CallsGridModel::MsgFileColumn) << u"UNKNOWN_UNKNOWN_12-16-2026_10-15-00 AM.wav"_s
        << none;
    QTest::newRow("folder") << M << 3 << int(CallsGridModel::MsgPathColumn) << store::Day16 << none;
    QTest::newRow("record number") << M << 3 << int(CallsGridModel::IndexColumn) << u"4"_s << none;
    QTest::newRow("note") << M << 2 << int(CallsGridModel::BodyColumn)
                          << u"Call back\r\nabout the invoice\r\nbefore Friday"_s << none;
    QTest::newRow("blank note") << M << 3 << int(CallsGridModel::BodyColumn) << QString() << none;
    QTest::newRow("NUL note") << M << 0 << int(CallsGridModel::BodyColumn) << QString() << none;
    QTest::newRow("caller name") << S << 3 << int(CallsGridModel::CallerNameColumn) << u"Carol Smithers"_s
                                 << none;
    QTest::newRow("caller number") << S << 3 << int(CallsGridModel::CallerNumberColumn) << u"5550000"_s
                                   << none;
    // The sort date is in 24-hour form, 14:00:00 for Carol's 2:00 PM call.
    QTest::newRow("sort date") << M << 3 << int(CallsGridModel::SortDateColumn) << u"12/16/2026 14:00:00"_s
                               << none;
}

void CallsGridModelTest::cells() {
    QFETCH(Layout, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, image);
    CallsGridModel grid(layout);
    grid.setRows(gui::folderRows(store::Day16));
    // Guards the lookup below: with fewer rows, index() could give an invalid index whose empty
    // data would satisfy the lines that expect no text.
    QCOMPARE(grid.rowCount(), 5);
    const QModelIndex cell = grid.index(row, column);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(cell.data(CallsGridModel::ImageRole).toInt(), image);
}

void CallsGridModelTest::columns() {
    CallsGridModel main(Layout::Main);
    CallsGridModel search(Layout::Search);
    // The layouts differ by one column: search has no sort date, which is why its header for that
    // column must be invalid further down and not merely empty.
    QCOMPARE(main.columnCount(), 13);
    QCOMPARE(search.columnCount(), 12);
    // The key names a column independently of its header text, so it is there even for hidden
    // columns, whose text is empty.
    QCOMPARE(main.headerData(CallsGridModel::MsgPathColumn, Qt::Horizontal, CallsGridModel::ColumnKeyRole)
                 .toString(),
             u"MSGPATH"_s);
    QCOMPARE(main.headerData(CallsGridModel::SortDateColumn, Qt::Horizontal, CallsGridModel::ColumnKeyRole)
                 .toString(),
             u"SORTDATE"_s);
    // A hidden column has no header text for a screen reader to read out.
    for (int hidden = CallsGridModel::MsgFileColumn; hidden <= CallsGridModel::SortDateColumn; ++hidden)
        QVERIFY2(main.headerData(hidden, Qt::Horizontal).toString().isEmpty(),
                 qPrintable(QString::number(hidden)));
    QVERIFY(!search.headerData(CallsGridModel::SortDateColumn, Qt::Horizontal).isValid());
    QSignalSpy changed(&main, &CallsGridModel::headerDataChanged);
    QVERIFY(main.setHeaderData(CallsGridModel::CallerColumn, Qt::Horizontal, u"From"_s));
    QCOMPARE(main.headerData(CallsGridModel::CallerColumn, Qt::Horizontal).toString(), u"From"_s);
    // One change of text must give exactly one signal, the spy having been attached just before
    // it.
    QCOMPARE(changed.size(), 1);
}

// The caller cell joins name and number with " - ". A part is wrapped in U+2068 and U+2069, the
// first-strong isolate and its closing mark, when its own direction could disturb the order of the
// whole. In an English program "Ann - 5551234" stays bare, while in a Hebrew program both of those
// parts are wrapped.
void CallsGridModelTest::callerDirections_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("rightToLeft"); // the program's direction
    QTest::addColumn<QString>("shown");
    const QString hebrew = u"\u05E9\u05DE\u05D5\u05E8"_s;
    // The return type is spelled out because, with Qt's string builder switched on, the sum is a
    // builder object that refers to its operands, and the temporaries among them would be gone on
    // return.
    const auto isolated = [](const QString& text) -> QString { return u"\u2068"_s + text + u"\u2069"_s; };
    QTest::newRow("English name, English program") << u"Ann"_s << u"5551234"_s << false << u"Ann - 5551234"_s;
    QTest::newRow("Hebrew name, English program")
        << hebrew << u"5551234"_s << false << isolated(hebrew) + u" - 5551234"_s;
    // A name that starts left to right is not enough to leave it bare: digits right after Hebrew
    // letters join their right-to-left run and would be drawn to the left of them.
    QTest::newRow("English name ending in Hebrew, English program")
        << u"Ann "_s + hebrew << u"5551234"_s << false << isolated(u"Ann "_s + hebrew) + u" - 5551234"_s;
    QTest::newRow("Arabic-Indic digits, English program")
        << u"Ann"_s << u"\u0665\u0665\u0661"_s << false << u"Ann - "_s + isolated(u"\u0665\u0665\u0661"_s);
    // U+202E stays in force to the end of the paragraph unless something closes it. The closing
    // isolate mark ends it, so the number behind it is not reversed.
    QTest::newRow("a direction override kept from an old record, English program")
        << u"\u202eAnn"_s << u"5551234"_s << false << isolated(u"\u202eAnn"_s) + u" - 5551234"_s;
    QTest::newRow("English name, Hebrew program")
        << u"Ann"_s << u"5551234"_s << true << isolated(u"Ann"_s) + u" - "_s + isolated(u"5551234"_s);
    // Here the Hebrew name already runs the program's way and stays bare, but the digits are still
    // wrapped.
    QTest::newRow("Hebrew name, Hebrew program")
        << hebrew << u"5551234"_s << true << hebrew + u" - "_s + isolated(u"5551234"_s);
    // The separator stays even with both parts empty, and no empty pair of isolates is added.
    QTest::newRow("no name, no number") << QString() << QString() << false << u" - "_s;
}

void CallsGridModelTest::callerDirections() {
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(bool, rightToLeft);
    QFETCH(QString, shown);
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    QGuiApplication::setLayoutDirection(direction);
    // The layout direction belongs to the whole application, and a failing QCOMPARE returns from
    // the function at once. The guard puts it back on every way out, so later tests are not run
    // right to left.
    const auto leftToRight = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    common::CallRecord call;
    call.CallType = u"2"_s;
    call.CallerName = name;
    call.CallerNumber = number;
    CallsGridModel grid(Layout::Main);
    grid.setRows({gui::CallRow::of(call, store::Day16, 1)});
    const QString text = grid.index(0, CallsGridModel::CallerColumn).data().toString();
    QCOMPARE(text, shown);
    // Whatever the marks, the number is drawn after the name in the program's direction.
    if (!name.isEmpty() && !number.isEmpty()) {
        // The name is searched from the front and the number from the back, since the number is
        // the later part of the text.
        const qsizetype nameAt = text.indexOf(name);
        const qsizetype numberAt = text.lastIndexOf(number);
        // Both ends of the name are measured, because in a name of mixed direction one end could
        // lie on the right side of the number and the other on the wrong side. In a right-to-left
        // program "after" means a smaller x.
        for (const qsizetype letter : {nameAt, nameAt + name.size() - 1}) {
            const qreal nameX = textorder::xOf(text, direction, letter);
            const qreal numberX = textorder::xOf(text, direction, numberAt);
            QVERIFY2(rightToLeft ? numberX < nameX : numberX > nameX, qPrintable(QString::number(letter)));
        }
    }
}

void CallsGridModelTest::iconsReadOut() {
    CallsGridModel grid(Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    // The list is indexed by image number, and the highest used here is 10, so it needs 11 entries
    // before any is assigned. Entries left alone stay empty.
    QStringList texts(11);
    texts[CallsGridModel::TypeHeaderImage] = u"Messages"_s;
    texts[CallsGridModel::FlagHeaderImage] = u"Flag"_s;
    texts[CallsGridModel::EmergencyHeaderImage] = u"Urgent"_s;
    texts[CallsGridModel::FlagImage] = u"Flagged"_s;
    texts[CallsGridModel::EmergencyImage] = u"Urgent call"_s;
    texts[CallsGridModel::UnheardMessageImage] = u"New message"_s;
    texts[CallsGridModel::HeardMessageImage] = u"Message"_s;
    texts[CallsGridModel::RecordedIncomingImage] = u"Recorded in"_s;
    texts[CallsGridModel::RecordedOutgoingImage] = u"Recorded out"_s;
    QSignalSpy headers(&grid, &CallsGridModel::headerDataChanged);
    grid.setImageTexts(texts);
    // New texts change what the headers are called, so a view has to be told, and once is enough
    // for all the columns.
    QCOMPARE(headers.size(), 1);
    // Reads the accessible text as a string, so a missing value and an empty one look alike. Where
    // that difference matters, the test asks isValid() itself.
    const auto spoken = [&grid](int row, int column) {
        return grid.index(row, column).data(Qt::AccessibleTextRole).toString();
    };
    // What each icon stands for; the message column adds the length it shows.
    QCOMPARE(spoken(0, CallsGridModel::TypeColumn), u"New message, 0:00:12"_s);
    QCOMPARE(spoken(4, CallsGridModel::TypeColumn), u"Message, 0:00:40"_s);
    QCOMPARE(spoken(2, CallsGridModel::TypeColumn), u"Recorded in, 0:03:05"_s);
    QCOMPARE(spoken(3, CallsGridModel::TypeColumn), u"Recorded out, 0:01:00"_s);
    QCOMPARE(spoken(2, CallsGridModel::EmergencyColumn), u"Urgent call"_s);
    QCOMPARE(spoken(2, CallsGridModel::FlagColumn), u"Flagged"_s);
    // No icon, nothing to say.
    for (const int column :
         {CallsGridModel::EmergencyColumn, CallsGridModel::FlagColumn, CallsGridModel::TypeColumn})
        QCOMPARE(spoken(1, column), QString());
    // A call marked read: its message icon and its words change.
    grid.SetRowBold(0, false);
    // The bold state decides between images 7 and 8, and the spoken word follows the image while
    // the length stays.
    QCOMPARE(spoken(0, CallsGridModel::TypeColumn), u"Message, 0:00:12"_s);
    // The other cells read out as they show.
    QVERIFY(!grid.index(0, CallsGridModel::CallerColumn).data(Qt::AccessibleTextRole).isValid());

    // The icon columns are named by their icons, whichever icon the sort put there; the others by
    // their header text.
    grid.setHeaderImage(CallsGridModel::FlagColumn, 5);
    QVERIFY(grid.setHeaderData(CallsGridModel::CallerColumn, Qt::Horizontal, u"From"_s));
    const auto named = [&grid](int column) {
        return grid.headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
    };
    QCOMPARE(named(CallsGridModel::EmergencyColumn), u"Urgent"_s);
    QCOMPARE(named(CallsGridModel::FlagColumn), u"Flag"_s);
    QCOMPARE(named(CallsGridModel::TypeColumn), u"Messages"_s);
    QCOMPARE(named(CallsGridModel::CallerColumn), u"From"_s);
    QCOMPARE(named(CallsGridModel::MsgFileColumn), QString());
    // The name is offered only under the accessible role: as display text it would be drawn beside
    // the icon.
    QCOMPARE(grid.headerData(CallsGridModel::FlagColumn, Qt::Horizontal).toString(), QString());
}

void CallsGridModelTest::boldFollowsTheReadMark() {
    CallsGridModel grid(Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    // Asks for the font the model itself supplies for a cell. A missing font would also read as
    // not bold, because an empty variant converts to a default QFont.
    auto bold = [&](int row, int column) {
        return grid.index(row, column).data(Qt::FontRole).value<QFont>().bold();
    };
    // Read marks: "0", "1", "1", NUL, "1". Unread rows are bold in cells 1 to 6 only.
    for (int column = 0; column <= CallsGridModel::ResponseColumn; ++column) {
        QVERIFY(bold(0, column));
        QVERIFY(!bold(1, column));
        // Row 3's read mark is NUL, which counts as unread just as "0" does.
        QVERIFY(bold(3, column));
    }
    QVERIFY(!grid.index(0, CallsGridModel::MsgFileColumn).data(Qt::FontRole).isValid());
    QCOMPARE(grid.index(0, 0).data(Qt::FontRole).value<QFont>().family(), u"Tahoma"_s);
    // Row 0 has a wave file and row 1 has none.
    QVERIFY(grid.SelectedRowHasVoice(0));
    QVERIFY(!grid.SelectedRowHasVoice(1));

    QSignalSpy changed(&grid, &CallsGridModel::dataChanged);
    grid.SetRowBold(0, false);
    // Bold covers several cells and may change the icon too, yet the whole row must be announced
    // in a single signal.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!bold(0, 0));
    // Marking the row read turns the unheard icon 7 into the heard icon 8, and marking it unread
    // below turns it back.
    QCOMPARE(grid.index(0, CallsGridModel::TypeColumn).data(CallsGridModel::ImageRole).toInt(), 8);
    grid.SetRowBold(0, true);
    QCOMPARE(grid.index(0, CallsGridModel::TypeColumn).data(CallsGridModel::ImageRole).toInt(), 7);
    // A recorded call keeps its image either way.
    grid.SetRowBold(2, true);
    QVERIFY(bold(2, 0));
    QCOMPARE(grid.index(2, CallsGridModel::TypeColumn).data(CallsGridModel::ImageRole).toInt(), 9);
}

// One line needs 2, a second brings it to 18, and the third and fourth add 12 each, giving 30 and
// 42. Growth is held back after that: six lines give 54, not the 66 that further steps of 12 would
// reach.
void CallsGridModelTest::noteExtraHeight_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("height");
    QTest::newRow("one line") << u"Dentist"_s << 2;
    QTest::newRow("two lines") << u"a\r\nb"_s << 18;
    QTest::newRow("three lines") << u"a\r\nb\r\nc"_s << 30;
    QTest::newRow("four lines") << u"a\r\nb\r\nc\r\nd"_s << 42;
    QTest::newRow("six lines") << u"a\r\nb\r\nc\r\nd\r\ne\r\nf"_s << 54;
    // Only CR LF separates lines, and each one starts a new line even with nothing behind it, so
    // "a\r\n" is as high as two lines.
    QTest::newRow("LF alone is no break") << u"a\nb"_s << 2;
    QTest::newRow("a closing break counts") << u"a\r\n"_s << 18;
}

void CallsGridModelTest::noteExtraHeight() {
    QFETCH(QString, note);
    QFETCH(int, height);
    QCOMPARE(gui::mdlCallsList::NoteExtraHeight(note), height);
}

void CallsGridModelTest::rowHeights() {
    CallsGridModel grid(Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    grid.setRowMetrics(22, 13);
    QCOMPARE(grid.index(2, 0).data(Qt::SizeHintRole).toSize().height(), 13 + 22 + 30); // three lines
    QCOMPARE(grid.index(4, 0).data(Qt::SizeHintRole).toSize().height(), 13 + 22 + 2);  // one line
    // Without a note the model gives no size hint at all, which leaves the row's height to the
    // view.
    QVERIFY(!grid.index(0, 0).data(Qt::SizeHintRole).isValid());                       // NUL note
    QVERIFY(!grid.index(3, 0).data(Qt::SizeHintRole).isValid());                       // blank note
}

void CallsGridModelTest::sortByDateFollowsTheRows() {
    CallsGridModel grid(Layout::Main);
    QList<gui::CallRow> rows = gui::folderRows(store::Day15) + gui::folderRows(store::Day16);
    grid.setRows(rows);
    // The 12/15 folder fills rows 0 to 2, so row 6 is the fourth call of 12/16. A persistent index
    // is followed through the sort, which is how a view keeps its selection on the same call.
    const QPersistentModelIndex carol = grid.index(6, CallsGridModel::CallerColumn); // 12/16 2:00 PM
    grid.sort(CallsGridModel::DateColumn, Qt::DescendingOrder);
    QStringList times;
    for (int r = 0; r < grid.rowCount(); ++r)
        times.append(grid.index(r, CallsGridModel::SortDateColumn).data().toString());
    // Newest first across both folders, by time of day and not by the order of the records: 14:00
    // precedes 11:30.
    QCOMPARE(times, QStringList({u"12/16/2026 21:41:30"_s, u"12/16/2026 14:00:00"_s, u"12/16/2026 11:30:45"_s,
                                 u"12/16/2026 10:15:00"_s, u"12/16/2026 09:05:07"_s, u"12/15/2026 18:30:00"_s,
                                 u"12/15/2026 12:00:00"_s, u"12/15/2026 08:00:00"_s}));
    QCOMPARE(carol.row(), 1);
    QCOMPARE(grid.cellText(carol.row(), carol.column()), u"Carol Smithers - 5550000"_s);

    // A new fill sorts again by the same settings.
    grid.setRows(gui::folderRows(store::Day15));
    // Takes no column or order, so it has to reuse the date column and descending order of the
    // last sort() call; Frank's call is then the latest of that day.
    grid.sortAgain();
    QCOMPARE(grid.index(0, CallsGridModel::CallerNameColumn).data().toString(), u"Frank smith"_s);
    grid.sort(CallsGridModel::CallerColumn, Qt::AscendingOrder);
    QCOMPARE(grid.index(0, CallsGridModel::CallerNameColumn).data().toString(), u"Dan Miller"_s);
}

void CallsGridModelTest::renumberRowsAfter() {
    CallsGridModel grid(Layout::Main);
    grid.setRows(gui::folderRows(store::Day16) + gui::folderRows(store::Day15));
    // Closes the gap left by a removed record 3: in that folder 4 becomes 3 and 5 becomes 4, while
    // the row numbered 3 keeps its number, so 3 appears twice here. The key is passed in lower
    // case to show that folder keys are matched without regard to case.
    grid.RenumberRowsAfter(3, u"\\data\\log\\2026\\12\\16\\"_s);
    QList<int> numbers;
    for (int r = 0; r < grid.rowCount(); ++r)
        numbers.append(grid.row(r).index);
    QCOMPARE(numbers, QList<int>({1, 2, 3, 3, 4, 1, 2, 3})); // the other folder keeps its numbers
}

void CallsGridModelTest::refreshRowFromItsRecord() {
    CallsGridModel grid(Layout::Main);
    grid.setRows(gui::folderRows(store::Day16));
    grid.setRowMetrics(22, 13);
    // Another writer gives Ann's first call a note and marks it read.
    common::CallRecord ann = grid.row(0).record;
    ann.Note = u"Call back\r\ntomorrow"_s;
    ann.ReadMark = u"1"_s;
    QVERIFY(common::RecordFile::put(ann.encode(), store::Day16, 1));
    QSignalSpy changed(&grid, &CallsGridModel::dataChanged);
    QVERIFY(grid.RefreshRow(0));
    QCOMPARE(changed.size(), 1);
    // The third argument of dataChanged is the list of roles. The size hint must be named in it,
    // because the new two-line note makes the row higher: 13 + 22 + 18 = 53.
    QVERIFY(changed.constFirst().at(2).value<QList<int>>().contains(Qt::SizeHintRole));
    QCOMPARE(grid.cellText(0, CallsGridModel::BodyColumn), u"Call back\r\ntomorrow"_s);
    QCOMPARE(grid.index(0, 0).data(Qt::SizeHintRole).toSize().height(), 13 + 22 + 18);
    QVERIFY(!grid.row(0).bold);
    // Record 3 is another call once record 1 is gone: Bob's row stays as it was.
    QVERIFY(common::RecordFile::remove(store::Day16, 1));
    // Row 2 still carries record number 3, but the later records have moved up by one. RefreshRow
    // has to notice that the record there is a different call, return false and leave the row
    // alone.
    QVERIFY(!grid.RefreshRow(2));
    QCOMPARE(grid.cellText(2, CallsGridModel::CallerNameColumn), u"Bob Lee"_s);
    // The grid has rows 0 to 4, so 5 is just past the end and must be refused without touching a
    // record.
    QVERIFY(!grid.RefreshRow(5));
}

QTEST_MAIN(CallsGridModelTest)
#include "tst_CallsGridModel.moc"
