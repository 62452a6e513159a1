// The contact list over a fixture book: its selection after each fill, Delete and its question, Edit,
// the double click and New through the contact editor, the dialer and the search, an empty book.
#include <functional>

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolBar>

#include "ContactFixture.h"
#include "LinkFakes.h"
#include "ModalWindow.h"
#include "frmContactList.h"

using namespace Qt::StringLiterals;
using gui::frmContactList;
using gui::mdlTrans::sTrans;
using Model = gui::ContactListModel;

// Qt Test calls the private slots by name, with init before and cleanup after every test function
// and again around every data row, so no row sees the book or the selection another one left. A
// slot ending in _data only fills the table for the slot of the same name.
class tst_frmContactList final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnTheFirstRow();
    void deleteSelects_data();
    void deleteSelects();
    void editOpensTheRowsRecordAfterASort_data();
    void editOpensTheRowsRecordAfterASort();
    void editOfOneOfTwoOfTheSameName();
    void newContactRefillsTheList();
    void dialerAndSearchTakeTheRow_data();
    void dialerAndSearchTakeTheRow();
    void emptyBook();

private:
    // Keeps the first n contacts of the fixture book.
    void useBook(int n) const {
        // Works in whole records: n = 3 copies the first 3 * RecordSize bytes. WriteOnly
        // truncates, so a second call replaces the book, and 0 leaves it empty. Tests call it
        // before makeList, so that the first fill already sees the wanted book.
        QFile fixture(QStringLiteral(VELLUMOR_TEST_DATA "/contacts/Contactes"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QFile book(m_f->path(u"Data/Contactes"_s));
        QVERIFY(book.open(QIODevice::WriteOnly));
        // A fixture with fewer than n records gives a short read and fails here, rather than
        // testing a smaller book. A failing QVERIFY returns from this helper only; the calling
        // test goes on, already marked as failed.
        QVERIFY(book.write(fixture.read(qint64(n) * common::ContactRecord::RecordSize)) ==
                qint64(n) * common::ContactRecord::RecordSize);
    }
    void makeList(gui::ContactListLinks links = {}) {
        m_list = std::make_unique<frmContactList>(*m_f->editor, std::move(links));
        m_list->show();
        // Mouse events and the modal editor need the list on the screen, so no test goes on before
        // the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }
    QTableView* grid() const { return m_list->findChild<QTableView*>(u"GridContactList"_s); }
    void select(int row) const { grid()->selectRow(row); }
    // Reads the rows in the order shown, so a comparison checks the sort order as well as the
    // contents.
    QStringList names() const {
        QStringList texts;
        for (int row = 0; row < m_list->Model().rowCount(); ++row)
            texts << m_list->Model().CellText(row, Model::NameColumn);
        return texts;
    }
    // Runs `act`, and `whileShown` once the contact editor shows modally over the list; false when it
    // did not show.
    static bool withEditor(const std::function<void()>& act, const std::function<void()>& whileShown) {
        return withModal(QStringLiteral("frmContact"), act, [&](QWidget&) { whileShown(); });
    }
    void clickButton(int button) const {
        // The number is a position among the toolbar's actions, where a separator counts too, so
        // the button constants have to follow the toolbar's order.
        m_list->findChild<QToolBar*>(u"cToolbar1"_s)->actions().at(button)->trigger();
    }

    // Declared before m_list because members are destroyed in reverse order: the list is built
    // over the fixture's editor and has to go first.
    std::unique_ptr<ContactFixture> m_f;
    std::unique_ptr<frmContactList> m_list;
};

void tst_frmContactList::init() {
    m_f = std::make_unique<ContactFixture>();
    QVERIFY(m_f->home.isValid());
    // Four contacts are the default; a test that needs another number calls useBook again and
    // overwrites them.
    useBook(4);
}

void tst_frmContactList::cleanup() {
    // The list goes before the fixture whose editor it was given.
    m_list.reset();
    m_f.reset();
}

void tst_frmContactList::opensOnTheFirstRow() {
    makeList();
    QCOMPARE(m_list->windowTitle(), sTrans(107));
    // File order, not sorted: row r shows record r + 1 until a header is clicked.
    QCOMPARE(names(), (QStringList{u"Ann Example"_s, u"Bob Builder"_s, u"Carol Singer"_s, u"Dave"_s}));
    QCOMPARE(m_list->SelectedRow(), 0);
    QVERIFY(grid()->isColumnHidden(Model::RecordColumn));
    QVERIFY(!grid()->horizontalHeader()->sectionsMovable());
}

// The expected selection after a Yes is the row above the deleted one, but not above row 0, and -1
// once the list is empty. So row 2 gives 1, row 1 gives 0 and row 0 stays 0.
void tst_frmContactList::deleteSelects_data() {
    QTest::addColumn<int>("contacts");
    QTest::addColumn<int>("sortColumn"); // -1: file order
    QTest::addColumn<int>("row");
    // 6 answers the question with Yes, 7 with No.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selected");
    QTest::newRow("1 of 3") << 3 << -1 << 0 << 6 << u"Ann Example"_s
                            << QStringList{u"Bob Builder"_s, u"Carol Singer"_s} << 0;
    QTest::newRow("3 of 3") << 3 << -1 << 2 << 6 << u"Carol Singer"_s
                            << QStringList{u"Ann Example"_s, u"Bob Builder"_s} << 1;
    // Tells "the row above" from "the same row": Carol moves up into row 1, yet row 0 is expected.
    // Deleting the last row gives 1 under either rule.
    QTest::newRow("2 of 3") << 3 << -1 << 1 << 6 << u"Bob Builder"_s
                            << QStringList{u"Ann Example"_s, u"Carol Singer"_s} << 0;
    QTest::newRow("the only one") << 1 << -1 << 0 << 6 << u"Ann Example"_s << QStringList{} << -1;
    // After a No the three contacts and the selected row 1 stay as they were.
    QTest::newRow("answered No") << 3 << -1 << 1 << 7 << u"Bob Builder"_s
                                 << QStringList{u"Ann Example"_s, u"Bob Builder"_s, u"Carol Singer"_s} << 1;
    // Sorted by number, the first row is record 2.
    QTest::newRow("after a sort") << 4 << int(Model::CallerNumberColumn) << 0 << 6 << u"Bob Builder"_s
                                  << QStringList{u"Ann Example"_s, u"Carol Singer"_s, u"Dave"_s} << 0;
}

void tst_frmContactList::deleteSelects() {
    QFETCH(int, contacts);
    QFETCH(int, sortColumn);
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(QStringList, left);
    QFETCH(int, selected);
    useBook(contacts);
    makeList();
    // The header's signal is called directly, so sorting needs no mouse position.
    if (sortColumn >= 0)
        grid()->horizontalHeader()->sectionClicked(sortColumn);
    select(row);
    // Set before the click, because the question is asked and answered while the button's action
    // runs.
    m_f->dialogs.answer = answer;
    clickButton(frmContactList::DeleteButton);

    QCOMPARE(m_f->dialogs.messages.size(), 1);
    // The name in the question shows which record is meant. After the sort, row 0 has to ask for
    // Bob, record 2; a row taken for a record number would ask for Ann.
    QCOMPARE(m_f->dialogs.messages.first().prompt, gui::mdlFunctions::FillPlaceholder(sTrans(856), asked));
    QVERIFY(m_f->dialogs.messages.first().yesNo);
    // Counted in the book itself, so a row that vanished only from the view would not pass.
    QCOMPARE(common::ContactBook::count(), int(left.size()));
    if (answer == 6)
        QCOMPARE(names(), left); // in file order again
    QCOMPARE(m_list->SelectedRow(), selected);
}

// The three ways to open the editor share one test, since each has to lead to the same record.
void tst_frmContactList::editOpensTheRowsRecordAfterASort_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("toolbar") << u"toolbar"_s;
    QTest::newRow("menu") << u"menu"_s;
    QTest::newRow("double click") << u"double click"_s;
}

void tst_frmContactList::editOpensTheRowsRecordAfterASort() {
    QFETCH(QString, how);
    makeList();
    // Sorted by number descending: "9" (Carol, record 3) comes first.
    grid()->horizontalHeader()->sectionClicked(Model::CallerNumberColumn);
    // The first click sorts ascending, the second turns the order round. The next check makes sure
    // of it, as the test proves nothing while row and record still agree.
    grid()->horizontalHeader()->sectionClicked(Model::CallerNumberColumn);
    QCOMPARE(m_list->Model().CellText(0, Model::NameColumn), u"Carol Singer"_s);
    const QModelIndex cell = m_list->Model().index(0, Model::CallerNameColumn);
    QString shownName;
    qint32 shownIndex = 0;
    const bool opened = withEditor(
        [&] {
            if (how == u"toolbar") {
                select(0);
                clickButton(frmContactList::EditButton);
            } else if (how == u"menu") {
                select(0);
                m_list->m_cMenu_Click(frmContactList::EditItem);
            } else {
                // visualRect gives viewport coordinates, so the events go to the viewport and not
                // to the table. The item view reports a double click only on the index pressed
                // before, hence the press and release first.
                const QPoint at = grid()->visualRect(cell).center();
                QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
            }
        },
        [&] {
            // Only copied here and compared after the editor has closed: a failing QCOMPARE would
            // leave just this lambda, and clickOK would not be reached.
            shownName = m_f->control<QLineEdit>(u"txtContactName"_s)->text();
            shownIndex = m_f->editor->ContactListIndex;
            m_f->set(u"txtCallerName"_s, u"Caroline"_s);
            m_f->clickOK();
        });
    QVERIFY(opened);
    QCOMPARE(shownName, u"Carol Singer"_s);
    // Records count from 1: row 0 of the sorted list is record 3, not 1.
    QCOMPARE(shownIndex, 3);
    QCOMPARE(common::ContactBook::read(3)->CallerName, u"Caroline"_s);
    // The list is in file order again with the edited contact's row selected; the arrow stays.
    QCOMPARE(names(), (QStringList{u"Ann Example"_s, u"Bob Builder"_s, u"Carol Singer"_s, u"Dave"_s}));
    // Carol was in row 0 when the editor opened. Back in file order record 3 is row 2, so the
    // selection follows the contact and not the row number.
    QCOMPARE(m_list->SelectedRow(), 2);
    QCOMPARE(m_list->Model().CellText(2, Model::CallerNameColumn), u"Caroline"_s);
    QCOMPARE(m_list->Model().HeaderImage(Model::CallerNumberColumn), int(Model::SortedDescendingImage));
}

void tst_frmContactList::editOfOneOfTwoOfTheSameName() {
    // Only a book changed by other means holds a name twice: the row's record is the one edited.
    useBook(0);
    // Record 1 gets 556 and record 2 gets 555, so sorting by number puts record 2 on top. A search
    // by name would stop at record 1 and show 556.
    ContactFixture::addContact(u"Ann"_s, u"556"_s);
    ContactFixture::addContact(u"Ann"_s, u"555"_s);
    makeList();
    grid()->horizontalHeader()->sectionClicked(Model::CallerNumberColumn);
    select(0);
    QString shownNumber;
    QVERIFY(withEditor([&] { clickButton(frmContactList::EditButton); },
                       [&] { shownNumber = m_f->control<QLineEdit>(u"txtCallerNumber"_s)->text(); }));
    QCOMPARE(shownNumber, u"555"_s);
}

void tst_frmContactList::newContactRefillsTheList() {
    makeList();
    // Any row but the first, so that the final check can tell a new selection from one that was
    // kept.
    select(2);
    const bool opened = withEditor([&] { clickButton(frmContactList::NewButton); },
                                   [&] {
                                       QCOMPARE(m_f->editor->NewOrEdit, u"NEW"_s);
                                       m_f->set(u"txtContactName"_s, u"Zed"_s);
                                       m_f->set(u"txtCallerNumber"_s, u"777"_s);
                                       m_f->clickOK();
                                   });
    QVERIFY(opened);
    // A new contact is appended to the book, so in file order it comes last.
    QCOMPARE(names().last(), u"Zed"_s);
    QCOMPARE(m_list->SelectedRow(), 0);
}

void tst_frmContactList::dialerAndSearchTakeTheRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("dialled");
    QTest::addColumn<QString>("searched");
    // Row 2 is Carol Singer, but the search gets "Carol", her caller name, and not the contact
    // name.
    QTest::newRow("a contact with a number") << 2 << u"dial 9"_s << u"Carol|9"_s;
    QTest::newRow("a contact without a number") << 4 << u"dial "_s << u"|"_s;
}

void tst_frmContactList::dialerAndSearchTakeTheRow() {
    QFETCH(int, row);
    QFETCH(QString, dialled);
    QFETCH(QString, searched);
    // A blank record appended to the four becomes number 5, shown in row 4. It has to be there
    // before makeList fills the list.
    QVERIFY(common::ContactBook::AppendContact(common::ContactRecord()) == 5);
    FakeCallControls calls;
    QStringList searches;
    makeList({&calls, [&](const QString& name, const QString& number) { searches << name + u'|' + number; }});
    select(row);
    m_list->m_cMenu_Click(frmContactList::DialerItem);
    m_list->m_cMenu_Click(frmContactList::SearchItem);
    // Comparing whole lists also shows that each menu item reached its own link once and not the
    // other's.
    QCOMPARE(calls.log, QStringList{dialled});
    QCOMPARE(searches, QStringList{searched});
}

void tst_frmContactList::emptyBook() {
    useBook(0);
    FakeCallControls calls;
    QStringList searches;
    makeList({&calls, [&](const QString& name, const QString&) { searches << name; }});
    QCOMPARE(m_list->Model().rowCount(), 0);
    QCOMPARE(m_list->SelectedRow(), -1);

    // Edit, Delete, the double click and the menu act on nothing; no menu shows.
    const auto nothingOpens = [&](const std::function<void()>& act) { return !withEditor(act, [] {}); };
    QVERIFY(nothingOpens([&] { clickButton(frmContactList::EditButton); }));
    // This only shows that no editor opened; that Delete asked no question either is checked below
    // on the dialogs' messages.
    QVERIFY(nothingOpens([&] { clickButton(frmContactList::DeleteButton); }));
    QVERIFY(
        nothingOpens([&] { QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(40, 10)); }));
    // Emitted by hand, as a right click would do it. The menu object exists even now, so its
    // visibility can be asked.
    emit grid()->customContextMenuRequested(QPoint(40, 10));
    auto* menu = m_list->findChild<QMenu*>(u"m_cMenu"_s);
    QVERIFY(!menu->isVisible());
    m_list->m_cMenu_Click(frmContactList::DialerItem);
    m_list->m_cMenu_Click(frmContactList::SearchItem);
    QVERIFY(m_f->dialogs.messages.isEmpty());
    QVERIFY(calls.log.isEmpty());
    QVERIFY(searches.isEmpty());

    // New still opens the editor; with contacts the menu shows.
    QVERIFY(withEditor([&] { clickButton(frmContactList::NewButton); },
                       [&] {
                           m_f->set(u"txtContactName"_s, u"Zed"_s);
                           m_f->clickOK();
                       }));
    // The list refilled itself after OK, from no rows to one.
    QCOMPARE(m_list->Model().rowCount(), 1);
    // The same point as before, so only the new contact makes the difference. The call returns
    // with the menu still open, which lets the test look at its items.
    emit grid()->customContextMenuRequested(QPoint(40, 10));
    QVERIFY(menu->isVisible());
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? u"-"_s : action->text());
    QCOMPARE(items, (QStringList{sTrans(402), sTrans(403), u"-"_s, sTrans(363), sTrans(410)}));
    // An open popup keeps hold of mouse and keyboard, so it is closed before cleanup destroys the
    // list.
    menu->close();
}

// Starts a QApplication, which the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_frmContactList)
#include "tst_frmContactList.moc"
