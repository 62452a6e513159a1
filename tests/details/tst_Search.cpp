// The search window on the fixture calls store beside the main window: the criteria and scopes, Stop,
// New and the folder picker, a found call deleted from the Call Details window while the walk goes
// on, closing mid-walk, and the windows that open the search.
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "BrowserFixture.h"
#include "CallsGrid.h"
#include "ContactBook.h"
#include "FileLock.h"
#include "FakeWavePlayer.h"
#include "FolderKey.h"
#include "ModalWindow.h"
#include "cPopupMenu.h"
#include "RecordFile.h"
#include "RegionalFormat.h"
#include "frmCallDetails.h"
#include "frmContactList.h"
#include "frmSearch.h"
#include "frmSearchTo.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// A folder of many calls: every thousandth is "Needle <number>". The walk takes a thousand records a
// slice, so it takes forty slices over the folder, however fast the machine, and finds calls all along.
const QString Big = u"\\Data\\Saved\\Big\\"_s;
// 40000 records with one needle in each 1000 give 40 needles, and any slice of 1000 records in a
// row holds exactly one.
constexpr int BigRecords = 40000;
constexpr int NeedleEvery = 1000;

// Writes the record file in one go and returns false if a folder cannot be made or the write falls
// short. The recycle folder is made too, because the tests delete a call into it or hold its
// record file.
bool writeBigFolder(const e2e::ProgramFolder& folder) {
    if (!QDir().mkpath(folder.path(u"Data/Saved/Big"_s)) || !QDir().mkpath(folder.path(u"Data/Recycle"_s)))
        return false;
    const auto record = [](int n, const QString& name) {
        common::CallRecord r;
        r.EmergencyMark = u"0"_s;
        r.FlagMark = u"0"_s;
        r.CallType = u"0"_s;
        r.CallerName = name;
        r.CallerNumber = u"555"_s + QString::number(1000000 + n);
        r.CallDate = u"12/1/2026"_s;
        r.CallTime = u"9:00:00 AM"_s;
        r.Length = QString();
        r.LineNumber = u"0"_s;
        r.ReadMark = u"1"_s;
        r.Response = u"Call"_s;
        r.leaveUnset(common::CallRecord::NoteField);
        return r.encode();
    };
    // The hay record is encoded once and its bytes repeated, so 40 needles are the only other
    // records to encode. All hay shares the number 5551000000.
    const QByteArray hay = record(0, u"Hay"_s);
    QByteArray bytes;
    bytes.reserve(qsizetype(BigRecords) * common::CallRecord::RecordSize);
    // The remainder 1 puts needles at records 1, 1001, 2001 and so on up to 39001. The first call
    // found is therefore the first record of the file, and deleting it moves every later one down
    // by one.
    for (int n = 1; n <= BigRecords; ++n)
        bytes += n % NeedleEvery == 1 ? record(n, u"Needle "_s + QString::number(n)) : hay;
    QFile file(folder.path(u"Data/Saved/Big/Data"_s));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "caller name@folder key#record number" of a grid's rows.
QStringList rowsOf(const CallsGridModel& grid) {
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r)
        rows << grid.row(r).record.CallerName + u'@' + grid.row(r).folderKey + u'#' +
                    QString::number(grid.row(r).index);
    return rows;
}

// The count panel as it reads: one call in the singular.
QString countText(int count) {
    return count == 1 ? u"1 call found"_s : u"%1 calls found"_s.arg(count);
}

} // namespace

// Each test gets a fresh store and main window from init, and open() builds the search window on
// them. The window's callbacks land in the fixture: a details window in m_details, a wish to
// reload the main list as a count in m_reloads. The helpers work on m_window, so open() has to
// come before them.
class tst_Search final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void criteria_data();
    void criteria();
    void stopKeepsTheRows();
    void foundCallDeletedDuringTheWalk();
    void walkWaitsWhileAFoundCallIsFiled();
    void closingMidWalkStopsIt();
    void pickerTree();
    void pickerChoice_data();
    void pickerChoice();
    void openers_data();
    void openers();
    void closingAfterDetailsReloadsTheMainList();
    void opensWideEnoughForItsDates();

private:
    // The search window beside the loaded main window; today is the given day.
    frmSearch& open(QDate today = BrowserFixture::today().date());
    // The result is dereferenced unchecked, so the window must be open and hold a child of this
    // type and object name.
    template <typename T> T& child(const char* name) const {
        return *m_window->findChild<T*>(QLatin1String(name));
    }
    CallsGridModel& results() const {
        return *static_cast<CallsGridModel*>(child<QTableView>("vbalGrid1").model());
    }
    // Takes the first label found in the status bar, which is the one with the count.
    QString shownCount() const { return m_window->findChild<QStatusBar*>()->findChild<QLabel*>()->text(); }
    // Runs the search with these criteria and waits for the walk's end.
    bool search(const QString& name, const QString& number = {}, const QString& notes = {});
    // Picks the folder in the picker the scope list's "..." opens: OK on that key, or Cancel.
    bool pick(const QString& key, bool ok = true);
    // The first needle of the big folder went to the recycle folder mid-walk: the results hold every
    // later one, each under its record number after the deletion.
    void laterNeedlesShown();

    // First of the members, so destroyed last: the windows below were built on its main window and
    // store.
    BrowserFixture m_f;
    std::unique_ptr<frmSearch> m_window;
    std::unique_ptr<frmCallDetails> m_details;
    // How often the search window asked for the main list to be reloaded.
    int m_reloads = 0;
};

void tst_Search::laterNeedlesShown() {
    // 40 needles less the deleted one leave 39 rows.
    QCOMPARE(results().rowCount(), BigRecords / NeedleEvery - 1);
    for (int r = 0; r < results().rowCount(); ++r) {
        const CallRow& row = results().row(r);
        // Row 0 must be Needle 1001, row 1 Needle 2001, and the last, row 38, Needle 39001.
        QCOMPARE(row.record.CallerName, u"Needle "_s + QString::number((r + 1) * NeedleEvery + 1));
        // Names alone would not show a stale record number, so the record is read back through the
        // row's own number. Needle 1001 now sits at 1000; a row still saying 1001 would read a hay
        // record and fail the comparison.
        const std::optional<common::StoredRecord> stored = common::RecordFile::read(row.folderKey, row.index);
        QVERIFY(stored);
        QCOMPARE(stored->record.CallerName, row.record.CallerName);
    }
}

void tst_Search::init() {
    QVERIFY(m_f.make());
    m_f.load();
    m_reloads = 0;
}

void tst_Search::cleanup() {
    // The order is the reverse of the building: the details window was given the grid of the
    // search window, and the search window was given the main window that goes with the fixture.
    m_details.reset();
    m_window.reset();
    m_f = BrowserFixture();
}

frmSearch& tst_Search::open(QDate today) {
    frmSearch::Parts parts;
    parts.main = &m_f.main().CallsList();
    // The details window is shown without waiting for it to close, so the callback returns at once
    // and a walk can go on beside it.
    parts.callDetails = [this](CallsGrid& grid, QWidget* owner) {
        frmCallDetails::Parts details;
        details.makeWave = [] { return std::make_unique<FakeWavePlayer>(); };
        // Sharing the main window's background calls lets a test see a deletion under way through
        // HandlingCalls() of the main window.
        details.calls = &m_f.main().BackgroundCalls();
        m_details = std::make_unique<frmCallDetails>(std::move(details), owner);
        m_details->SetGrid(grid);
        m_details->show();
    };
    parts.reloadMainList = [this] { ++m_reloads; };
    // Captured by value, because the callback is kept by the window and used after open() has
    // returned.
    parts.today = [today] { return today; };
    // The clock never ends a slice: the walk goes a thousand records at a time on any machine.
    parts.slice = {std::numeric_limits<qint64>::max(), NeedleEvery};
    m_window = std::make_unique<frmSearch>(std::move(parts), &m_f.main());
    m_window->show();
    return *m_window;
}

// All three texts are set each time, so a criterion left out clears what an earlier search typed.
// True means that no walk is running any more, not that calls were found: a search that never
// starts also returns true at once. A walk longer than 30 seconds gives false.
bool tst_Search::search(const QString& name, const QString& number, const QString& notes) {
    child<QLineEdit>("txtCallerName").setText(name);
    child<QLineEdit>("txtCallerNumber").setText(number);
    child<QLineEdit>("txtNotes").setText(notes);
    child<QPushButton>("cmdSearch").click();
    return QTest::qWaitFor([this] { return !m_window->IsSearching(); }, 30000);
}

bool tst_Search::pick(const QString& key, bool ok) {
    // The first function opens the picker and the second answers it while it is shown.
    return withModal(
        u"frmSearchTo"_s,
        [this] {
            // Setting the index from code opens no picker, which the criteria row for "..." relies
            // on, so the click handler is called by hand.
            child<QComboBox>("cmbSearchIn").setCurrentIndex(frmSearch::PickFolder);
            m_window->cmbSearchIn_Click(frmSearch::PickFolder);
        },
        [&](QWidget& picker) {
            auto* tree = picker.findChild<QTreeView*>(u"vbalTreeView1"_s);
            const QStandardItem* node = static_cast<FolderTreeModel*>(tree->model())->NodeOfKey(key);
            // A key the tree does not have, such as "cancel", leaves the selection as it was.
            if (node)
                tree->setCurrentIndex(node->index());
            picker.findChild<QPushButton*>(ok ? u"cmdOK"_s : u"cmdCancel"_s)->click();
        });
}

void tst_Search::criteria_data() {
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("added"); // a folder added to the scope list and selected
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("voice");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("searched");
    QTest::addColumn<QStringList>("found");
    const QDate day16(2026, 12, 16);
    const QString d15 = store::Day15;
    const QString d16 = store::Day16;
    // Fills the columns from scope to notes, with no added folder and no note text. The caller
    // streams the rest in column order: flag, voice, today, searched, found. Rows that need an
    // added folder or a note are written out in full.
    const auto row = [](const char* tag, int scope, const QString& name,
                        const QString& number = {}) -> QTestData& {
        return QTest::newRow(tag) << scope << QString() << name << number << QString();
    };
    // Only the lower-case "smith" may come; the store's callers written "Smith" must stay out.
    row("letter case counts", frmSearch::WholeStore, u"smith"_s)
        << false << false << day16 << true << QStringList{u"Frank smith@"_s + d15 + u"#3"};
    // One matching text is enough: Eve comes by her name, Bob Lee by his number.
    row("name or number", frmSearch::WholeStore, u"Eve"_s, u"9876"_s)
        << false << false << day16 << true
        << QStringList{u"Eve@"_s + d15 + u"#2", u"Bob Lee@"_s + d16 + u"#3"};
    // The ticked box narrows the text match: the Ann Smith calls of the 16th, found in the call
    // log row below, are missing here because they carry no flag. The order also shows the log
    // being walked before the saved calls.
    row("flagged only", frmSearch::WholeStore, u"Smith"_s)
        << true << false << day16 << true
        << QStringList{u"Carol Smithers@"_s + d16 + u"#4", u"Ivan Smith@"_s + store::Work + u"#1"};
    // With both boxes ticked a call must match the text, be flagged and have a voice message.
    row("flagged with a voice message", frmSearch::WholeStore, QString(), u"5"_s)
        << true << true << day16 << true
        << QStringList{u"Bob Lee@"_s + d16 + u"#3", u"Carol Smithers@"_s + d16 + u"#4"};
    QTest::newRow("a note") << int(frmSearch::WholeStore) << QString() << QString() << QString()
                            << u"Dentist"_s << false << false << day16 << true
                            << QStringList{u"Ann Smith@"_s + d16 + u"#5"};
    row("today", frmSearch::Today, u"Ann"_s)
        << false << false << day16 << true
        << QStringList{u"Ann Smith@"_s + d16 + u"#1", u"Ann Smith@"_s + d16 + u"#5"};
    // A day without a folder still counts as a search: the searching picture shows and the result
    // is empty.
    row("today without a day folder", frmSearch::Today, u"Ann"_s)
        << false << false << QDate(2027, 1, 4) << true << QStringList();
    // Ivan Smith, whom the whole store gives for the same name, is absent because his call lies
    // under the saved calls.
    row("call log", frmSearch::Diary, u"Smith"_s)
        << false << false << day16 << true
        << QStringList{u"Ann Smith@"_s + d16 + u"#1", u"Carol Smithers@"_s + d16 + u"#4",
                       u"Ann Smith@"_s + d16 + u"#5"};
    // Gina, Henry and Ivan all contain an "n"; Ivan's call shows that the scope reaches into the
    // Work folder.
    row("saved calls and the folders below", frmSearch::Saved, u"n"_s)
        << false << false << day16 << true
        << QStringList{u"Gina Park@"_s + store::Saved + u"#1", u"Henry@"_s + store::Saved + u"#2",
                       u"Ivan Smith@"_s + store::Work + u"#1"};
    // The fixture has no recycle folder, and its absence must give an empty result and not an
    // error.
    row("recycle bin never made", frmSearch::Recycle, u"Ann"_s)
        << false << false << day16 << true << QStringList();
    // The entry is the folder's key as the picker's tree holds it.
    QTest::newRow("picked folder") << int(frmSearch::FirstAddedEntry) << u"\\Data\\Saved\\Work"_s
                                   << u"Smith"_s << QString() << QString() << false << false << day16 << true
                                   << QStringList{u"Ivan Smith@"_s + store::Work + u"#1"};
    QTest::newRow("folder key of the folder menu")
        << int(frmSearch::FirstAddedEntry) << store::Saved << u"e"_s << QString() << QString() << false
        << false << day16 << true << QStringList{u"Henry@"_s + store::Saved + u"#2"};
    // Ticked boxes alone are no criterion, so no walk starts and the searching picture stays
    // hidden.
    row("no text, boxes ticked", frmSearch::WholeStore, QString())
        << true << true << day16 << false << QStringList();
    // The "..." entry names no folder, so even with a name typed nothing is searched.
    row("\"...\" selected", frmSearch::PickFolder, u"Ann"_s)
        << false << false << day16 << false << QStringList();
}

void tst_Search::criteria() {
    QFETCH(int, scope);
    QFETCH(QString, added);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, notes);
    QFETCH(bool, flag);
    QFETCH(bool, voice);
    QFETCH(QDate, today);
    QFETCH(bool, searched);
    QFETCH(QStringList, found);
    frmSearch& window = open(today);
    if (!added.isEmpty())
        window.AddScopeEntry(added);
    else
        child<QComboBox>("cmbSearchIn").setCurrentIndex(scope);
    // AddScopeEntry selects what it adds, so both branches must end on the scope the row names.
    QCOMPARE(child<QComboBox>("cmbSearchIn").currentIndex(), scope);
    child<QCheckBox>("chkWithFlag").setChecked(flag);
    child<QCheckBox>("chkWithVoiceMessage").setChecked(voice);
    QVERIFY(search(name, number, notes));
    QCOMPARE(rowsOf(results()), found);
    QCOMPARE(shownCount(), countText(int(found.size())));
    // The searching picture shows from the search on; "..." turns back to the whole store.
    QCOMPARE(child<QWidget>("picFolder").isHidden(), !searched);
    QCOMPARE(child<QComboBox>("cmbSearchIn").currentIndex(),
             scope == frmSearch::PickFolder ? int(frmSearch::WholeStore) : scope);
    // After the walk the window is idle again: a new search can start, there is nothing to stop,
    // and the texts can be edited.
    QVERIFY(child<QPushButton>("cmdSearch").isEnabled());
    QVERIFY(!child<QPushButton>("cmdStop").isEnabled());
    QVERIFY(child<QLineEdit>("txtCallerName").isEnabled());
}

void tst_Search::stopKeepsTheRows() {
    QVERIFY(writeBigFolder(*m_f.folder));
    frmSearch& window = open();
    window.AddScopeEntry(Big);
    // Stop as the first calls come in, between two slices of the walk.
    bool walkingWhenStopped = false;
    // The queued connection matters: the handler runs from the event loop after the slice that
    // added the row has returned. A direct one would press Stop inside the slice.
    connect(
        &results(), &QAbstractItemModel::rowsInserted, &window,
        [this, &walkingWhenStopped] {
            // Signals already queued still arrive after Stop; the disabled button tells that the
            // work is done, and the flag keeps its first value.
            if (!child<QPushButton>("cmdStop").isEnabled())
                return;
            walkingWhenStopped = m_window->IsSearching();
            child<QPushButton>("cmdStop").click();
        },
        Qt::QueuedConnection);
    // Returns early here, because Stop ends the search that it waits for.
    QVERIFY(search(u"Needle"_s));
    QVERIFY(walkingWhenStopped);
    const int rows = results().rowCount();
    // At least one call came before Stop, and fewer than the 40 of a full walk.
    QVERIFY(rows > 0 && rows < BigRecords / NeedleEvery);
    // A slice still posted after Stop would run in this pass and add its needle.
    QCoreApplication::processEvents();
    QCOMPARE(results().rowCount(), rows);
    QCOMPARE(shownCount(), countText(rows));
    QVERIFY(child<QPushButton>("cmdSearch").isEnabled());
    QVERIFY(!child<QPushButton>("cmdStop").isEnabled());
    QVERIFY(child<QPushButton>("cmdNew").isEnabled());
    QVERIFY(child<QComboBox>("cmbSearchIn").isEnabled());
    // Unlike New, Stop leaves the searching picture in view.
    QVERIFY(!child<QWidget>("picFolder").isHidden());
}

void tst_Search::foundCallDeletedDuringTheWalk() {
    QVERIFY(writeBigFolder(*m_f.folder));
    frmSearch& window = open();
    window.AddScopeEntry(Big);
    // The first call found is opened between two slices of the walk and deleted there.
    bool walkingWhenDeleted = false;
    connect(
        &results(), &QAbstractItemModel::rowsInserted, &window,
        [this, &walkingWhenDeleted] {
            // Each later needle signals again; an existing details window means the first one has
            // been dealt with.
            if (m_details)
                return;
            child<QTableView>("vbalGrid1").selectRow(0);
            // Runs the callDetails callback, which fills m_details before the next lines use it.
            m_window->vbalGrid1_DblClick();
            // Noted before the deletion, to prove that the walk was still under way when the call
            // was removed.
            walkingWhenDeleted = m_window->IsSearching();
            m_details->cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
        },
        Qt::QueuedConnection);
    // The deletion shifts the file under the walk. If records 1 to 1000 are done and the first is
    // deleted, Needle 1001 moves to 1000, and a walk going on at 1001 would miss it.
    QVERIFY(search(u"Needle"_s));
    QVERIFY(walkingWhenDeleted);
    QVERIFY(window.bDetailsOpened);

    // Every later call of the folder came, under its record number after the deletion.
    const QList<CallRow> recycled = folderRows(common::RecycleFolderKey.toString());
    // Exactly one call in the recycle folder shows that the deletion moved Needle 1 there once.
    QCOMPARE(recycled.size(), 1);
    QCOMPARE(recycled.first().record.CallerName, u"Needle 1"_s);
    // The count panel must follow the deletion as well as the finds.
    QCOMPARE(shownCount(), countText(results().rowCount()));
    laterNeedlesShown();

    // Closing the details window does not reload the main list; that waits until the search window
    // closes, and then comes exactly once.
    m_details.reset();
    QCOMPARE(m_reloads, 0);
    window.close();
    QCOMPARE(m_reloads, 1);
}

void tst_Search::walkWaitsWhileAFoundCallIsFiled() {
    QVERIFY(writeBigFolder(*m_f.folder));
    frmSearch& window = open();
    window.AddScopeEntry(Big);
    // Another program holds the recycle folder's record file: the first call found, deleted from the
    // Call Details window, waits for it on the runner's thread.
    auto held = std::make_unique<common::LockedFile>();
    // Creates and holds the record file the deletion has to write to; its folder was made by
    // writeBigFolder.
    QVERIFY(held->open(common::dataFilePath(common::RecycleFolderKey.toString()),
                       common::LockedFile::Mode::Create));
    connect(
        &results(), &QAbstractItemModel::rowsInserted, &window,
        [this] {
            if (m_details)
                return;
            child<QTableView>("vbalGrid1").selectRow(0);
            m_window->vbalGrid1_DblClick();
            m_details->cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
        },
        Qt::QueuedConnection);
    // Started by hand, because search() would wait for the end of a walk that cannot end while the
    // file is held.
    child<QLineEdit>("txtCallerName").setText(u"Needle"_s);
    child<QPushButton>("cmdSearch").click();
    // The deletion runs on another thread, so the test waits until the main window reports it as
    // under way before it measures anything.
    QVERIFY(QTest::qWaitFor([this] { return m_f.main().HandlingCalls(); }, 10000));

    // The walk's slices are posted one after the other: however often the loop runs, none comes while
    // the Big folder's record file may change under it.
    const int found = results().rowCount();
    // 50 rounds are more than the 40 slices of the folder, so a walk that did not wait would show
    // new rows or be finished by now.
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
    // Both checks are needed: the search must still be on, and yet no row may have come.
    QVERIFY(window.IsSearching());
    QCOMPARE(results().rowCount(), found);

    // Letting go of the file allows the deletion to finish, and after it the walk to go on to its
    // end.
    held.reset();
    QVERIFY(QTest::qWaitFor([this] { return !m_window->IsSearching(); }, 30000));
    QVERIFY(!m_f.main().HandlingCalls());
    QCOMPARE(folderRows(common::RecycleFolderKey.toString()).size(), 1);
    // The walk must take up the shifted record numbers after its pause, just as when nothing holds
    // the deletion up.
    laterNeedlesShown();
    m_details.reset();
}

void tst_Search::closingMidWalkStopsIt() {
    QVERIFY(writeBigFolder(*m_f.folder));
    frmSearch& window = open();
    window.AddScopeEntry(Big);
    // Closed as the first calls come in, between two slices of the walk.
    bool walkingWhenClosed = false;
    bool stoppedByClosing = false;
    // -1 means not closed yet. It becomes the row count at closing, which also turns later queued
    // signals away.
    int rows = -1;
    connect(
        &results(), &QAbstractItemModel::rowsInserted, &window,
        [&] {
            if (rows >= 0)
                return;
            walkingWhenClosed = m_window->IsSearching();
            // Closing only hides the window; m_window still owns it, so its state and results can
            // be read afterwards.
            m_window->close();
            // Read right after close, so the walk has to be stopped by the closing itself and not
            // by a later event.
            stoppedByClosing = !m_window->IsSearching();
            rows = results().rowCount();
        },
        Qt::QueuedConnection);
    child<QLineEdit>("txtCallerName").setText(u"Needle"_s);
    child<QPushButton>("cmdSearch").click();
    // Waits for the handler and not for the end of the search, so that a walk that finds nothing
    // fails here.
    QVERIFY(QTest::qWaitFor([&] { return rows >= 0; }, 30000));
    QVERIFY(walkingWhenClosed);
    QVERIFY(stoppedByClosing);
    // Gives a slice left in the queue its chance to run; the row count must stay as it was at
    // closing.
    QCoreApplication::processEvents();
    QCOMPARE(results().rowCount(), rows);
    QVERIFY(rows < BigRecords / NeedleEvery);
    // Without a Call Details window opened, the main list is left as it is.
    QCOMPARE(m_reloads, 0);
}

void tst_Search::pickerTree() {
    // A hidden folder and a link are no store folders; the recycle bin shows no folders below it.
    const QString saved = m_f.folder->path(u"Data/Saved"_s);
    QVERIFY(QDir(saved).mkdir(u".Old"_s));
    QVERIFY(QFile::link(saved + u"/Work"_s, saved + u"/Also"_s));
    QVERIFY(QDir().mkpath(m_f.folder->path(u"Data/Recycle/Inner"_s)));
    // The picker is never shown: its tree is filled and its top node selected by the time the
    // constructor returns.
    frmSearchTo picker(nullptr);
    auto* tree = picker.findChild<QTreeView*>(u"vbalTreeView1"_s);
    auto* model = static_cast<FolderTreeModel*>(tree->model());
    QStringList nodes;
    // A std::function, because the lambda has to call itself for the children. Each node becomes
    // one string of key, caption and kind, so a single comparison covers all three.
    const std::function<void(const QStandardItem*)> walk = [&](const QStandardItem* node) {
        nodes << node->data(FolderTreeModel::KeyRole).toString() + u' ' + node->text() + u' ' +
                     QString::number(FolderTreeModel::kindOf(node));
        for (int r = 0; r < node->rowCount(); ++r)
            walk(node->child(r));
    };
    walk(model->item(0));
    // Sorting takes the order of the tree out of the comparison, which checks the nodes and not
    // their places.
    nodes.sort();
    QCOMPARE(nodes,
             (QStringList{u"AppName TOP 0"_s, u"\\Data\\Log Call Log 4"_s, u"\\Data\\Log\\2026 2026 8"_s,
                          u"\\Data\\Log\\2026\\12 12 8"_s, u"\\Data\\Log\\2026\\12\\15 15 8"_s,
                          u"\\Data\\Log\\2026\\12\\16 16 8"_s, u"\\Data\\Recycle Recycle Bin 6"_s,
                          u"\\Data\\Saved Saved Calls 5"_s, u"\\Data\\Saved\\Work Work 8"_s}));
    // OK at once takes the whole store.
    QCOMPARE(tree->currentIndex(), model->item(0)->index());
}

void tst_Search::pickerChoice_data() {
    QTest::addColumn<QStringList>("picks"); // keys, "cancel" for Cancel
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("selected");
    // The top node stands for the whole store, so it selects that entry and adds none.
    QTest::newRow("the top node") << QStringList{u"AppName"_s} << QStringList() << int(frmSearch::WholeStore);
    // A folder picked again is added a second time, and the newer entry, one after the first, is
    // selected.
    QTest::newRow("one folder twice") << QStringList{u"\\Data\\Saved\\Work"_s, u"\\Data\\Saved\\Work"_s}
                                      << QStringList{u"\\Data\\Saved\\Work"_s, u"\\Data\\Saved\\Work"_s}
                                      << int(frmSearch::FirstAddedEntry) + 1;
    QTest::newRow("a day") << QStringList{u"\\Data\\Log\\2026\\12\\15"_s}
                           << QStringList{u"\\Data\\Log\\2026\\12\\15"_s} << int(frmSearch::FirstAddedEntry);
    // Cancel adds nothing and leaves the list standing on "...".
    QTest::newRow("cancel") << QStringList{u"cancel"_s} << QStringList() << int(frmSearch::PickFolder);
}

void tst_Search::pickerChoice() {
    QFETCH(QStringList, picks);
    QFETCH(QStringList, added);
    QFETCH(int, selected);
    open();
    for (const QString& key : picks)
        QVERIFY(pick(key, key != u"cancel"));
    auto& scope = child<QComboBox>("cmbSearchIn");
    QStringList entries;
    // The fixed entries come first, so whatever was picked starts at FirstAddedEntry.
    for (int i = frmSearch::FirstAddedEntry; i < scope.count(); ++i)
        entries << scope.itemText(i);
    QCOMPARE(entries, added);
    QCOMPARE(scope.currentIndex(), selected);
    if (!added.isEmpty()) {
        // "mith" leaves out the letter whose case differs, so it finds Ivan Smith in Work as well
        // as Frank smith on the 15th.
        QVERIFY(search(u"mith"_s));
        QVERIFY(results().rowCount() > 0);
    }

    // New drops the folders picked, the texts and the results; the boxes keep their ticks.
    child<QCheckBox>("chkWithFlag").setChecked(true);
    // The box was ticked just before, so a New that cleared it would show in the last check.
    child<QPushButton>("cmdNew").click();
    QCOMPARE(scope.count(), int(frmSearch::FirstAddedEntry));
    QCOMPARE(scope.currentIndex(), int(frmSearch::WholeStore));
    QCOMPARE(child<QLineEdit>("txtCallerName").text(), QString());
    QCOMPARE(results().rowCount(), 0);
    QCOMPARE(shownCount(), countText(0));
    QVERIFY(child<QWidget>("picFolder").isHidden());
    QVERIFY(child<QCheckBox>("chkWithFlag").isChecked());
}

void tst_Search::openers_data() {
    // Either "button 7", "contacts" or the key of a folder whose menu opens the search.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("scope"); // the scope entry's text
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("caller"); // name|number
    QTest::newRow("main toolbar") << u"button 7"_s << mdlTrans::sTrans(120) << 6 << u"|"_s;
    // A saved folder has no fixed entry, so its key is added to the six there are and makes seven.
    QTest::newRow("folder menu, a saved folder") << store::Work << store::Work << 7 << u"|"_s;
    // Today's caption carries its unread count; the entry is today's all the same.
    QTest::newRow("folder menu, today") << store::Day16 << mdlTrans::sTrans(122) << 6 << u"|"_s;
    // The recent calls are no folder of the store, so the search falls back to the whole store.
    QTest::newRow("folder menu, recent calls") << u"Last"_s << mdlTrans::sTrans(120) << 6 << u"|"_s;
    // The contact's name and number are filled in as criteria; the other ways leave both texts
    // empty.
    QTest::newRow("contact list") << u"contacts"_s << mdlTrans::sTrans(120) << 6 << u"Carol|5550000"_s;
}

void tst_Search::openers() {
    QFETCH(QString, how);
    QFETCH(QString, scope);
    QFETCH(int, entries);
    QFETCH(QString, caller);
    frmMain& main = m_f.main();
    QString shownScope;
    int shownEntries = 0;
    QString shownCaller;
    // The values are copied while the window is up, because the checks come after it has closed.
    const auto read = [&](QWidget& window) {
        auto* list = window.findChild<QComboBox*>(u"cmbSearchIn"_s);
        shownScope = list->currentText();
        shownEntries = list->count();
        shownCaller = window.findChild<QLineEdit*>(u"txtCallerName"_s)->text() + u'|' +
                      window.findChild<QLineEdit*>(u"txtCallerNumber"_s)->text();
    };
    bool shown = false;
    if (how == u"button 7") {
        shown = withModal(
            u"frmSearch"_s, [&] { main.MainToolbarCommand(7); }, read);
    } else if (how == u"contacts") {
        common::ContactRecord carol;
        carol.ContactName = u"Carol"_s;
        carol.CallerName = u"Carol"_s;
        carol.CallerNumber = u"5550000"_s;
        carol.AnswerMode = carol.EventsMode = carol.ActionsMode = u"1"_s;
        // The contact must be stored before the contact list opens, so that there is an entry to
        // search from.
        QVERIFY(common::ContactBook::AppendContact(carol) > 0);
        // The search opens on top of the contact list, so one modal wait runs inside the other.
        QVERIFY(withModal(
            u"frmContactList"_s, [&] { main.MainToolbarCommand(6); },
            [&](QWidget& list) {
                shown = withModal(
                    u"frmSearch"_s,
                    [&] { static_cast<frmContactList&>(list).m_cMenu_Click(frmContactList::SearchItem); },
                    read);
            }));
    } else {
        // Opens the folder first, since the menu command searches the folder the main window is
        // on.
        m_f.open(how);
        // The command is looked up by its key, so the test does not depend on its place in the
        // menu.
        shown = withModal(
            u"frmSearch"_s, [&] { main.m_cMenu_Click(main.Menu().IndexForKey(u"SEARCH")); }, read);
    }
    QVERIFY(shown);
    QCOMPARE(shownScope, scope);
    QCOMPARE(shownEntries, entries);
    QCOMPARE(shownCaller, caller);
}

void tst_Search::closingAfterDetailsReloadsTheMainList() {
    // The main window shows the recent calls; a found call of them is deleted from the results.
    QVERIFY(QDir().mkpath(m_f.folder->path(u"Data/Recycle"_s)));
    frmMain& main = m_f.main();
    m_f.open(u"Last"_s);
    const QStringList before = m_f.callers();
    QVERIFY(before.contains(u"Ann Smith - 5551234"_s));
    QStringList whileOpen;
    // Opened by the main window and not by open(), so the program's own callbacks are tested, the
    // reload of the main list among them.
    const bool shown = withModal(
        u"frmSearch"_s, [&] { main.MainToolbarCommand(7); },
        [&](QWidget& window) {
            auto& search = static_cast<frmSearch&>(window);
            window.findChild<QLineEdit*>(u"txtCallerName"_s)->setText(u"Ann"_s);
            search.cmdSearch_Click();
            // A check that fails in here leaves only this function; the test goes on below, though
            // it is marked as failed.
            QVERIFY(QTest::qWaitFor([&] { return !search.IsSearching(); }, 30000));
            auto* grid = window.findChild<QTableView*>(u"vbalGrid1"_s);
            // The two calls of Ann Smith on the 16th, records 1 and 5.
            QCOMPARE(grid->model()->rowCount(), 2);
            grid->selectRow(0);
            // Here the details window is modal, unlike the one open() provides, so it has to be
            // answered from a nested wait.
            QVERIFY(withModal(
                u"frmCallDetails"_s, [&] { search.vbalGrid1_DblClick(); },
                [](QWidget& details) {
                    static_cast<frmCallDetails&>(details).cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
                }));
            // The deleted call leaves the results at once.
            QCOMPARE(grid->model()->rowCount(), 1);
            // The main list as it stands behind the open search window; it must still be the old
            // one, since the reload belongs to the closing.
            whileOpen = m_f.callers();
        });
    QVERIFY(shown);
    QCOMPARE(whileOpen, before);
    QVERIFY(m_f.callers() != before);
    // Of Ann Smith's two calls one is left. If the list had n rows of hers, it must now be n - 1
    // rows shorter: with both of them shown, one row less.
    QCOMPARE(m_f.callers().size(), before.size() - before.count(u"Ann Smith - 5551234"_s) + 1);
}

void tst_Search::opensWideEnoughForItsDates() {
    frmSearch& window = open();
    const auto& grid = child<QTableView>("vbalGrid1");
    // The longest date and time a found call shows fits its column.
    const QString longest = common::longDate(QDate(2026, 9, 30)) + u' ' + common::longTime(QTime(12, 59, 59));
    QVERIFY(grid.columnWidth(CallsGridModel::DateColumn) > grid.fontMetrics().horizontalAdvance(longest));
    // The window opens showing the columns up to the response whole, as far as the screen has room.
    const QHeaderView* columns = grid.horizontalHeader();
    // The left edge of the response column plus its width gives the width needed to show
    // everything up to it.
    const int shown = columns->sectionPosition(CallsGridModel::ResponseColumn) +
                      columns->sectionSize(CallsGridModel::ResponseColumn);
    const int room = window.screen()->availableGeometry().width();
    // The demand is capped at nine tenths of the screen: with 1000 pixels of room, columns of 700
    // need a window of 700, but columns of 1200 need only 900. The message gives the three widths
    // if it fails.
    QVERIFY2(window.width() >= std::min(shown, room * 9 / 10),
             qPrintable(u"%1 of %2, on %3"_s.arg(window.width()).arg(shown).arg(room)));
    // However wide the columns are, the window must not open wider than the screen has room for.
    QVERIFY(window.width() <= room);
}

QTEST_MAIN(tst_Search)
#include "tst_Search.moc"
