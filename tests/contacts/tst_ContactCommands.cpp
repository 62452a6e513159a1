// The main window's commands that open the contact windows, on the fixture calls store: the Contacts
// toolbar button and menu items open the contact list, and the calls list's "Caller's Contact" opens
// the caller's contact or a new one.
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "BrowserFixture.h"
#include "ContactBook.h"
#include "FakeDialogs.h"
#include "ModalWindow.h"
#include "cPopupMenu.h"
#include "frmContact.h"
#include "frmContactList.h"

using namespace Qt::StringLiterals;
using namespace gui;

// Each data row gets a program folder and contact book of its own, so the contact that one row
// changes is back to its fixture values in the next.
class tst_ContactCommands final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contactListOpens_data();
    void contactListOpens();
    void callersContact_data();
    void callersContact();

private:
    BrowserFixture m_f;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

// The fixture comes first because the book is copied into the folder it makes. When a check here
// fails, QtTest skips the test itself.
void tst_ContactCommands::init() {
    QVERIFY(m_f.make());
    m_dialogs = std::make_unique<FakeDialogs>();
    QVERIFY(QFile::copy(QStringLiteral(VELLUMOR_TEST_DATA "/contacts/Contactes"),
                        m_f.folder->path(u"Data/Contactes"_s)));
    // QFile::copy also copies the permissions, so a book from a read-only source tree could not be
    // written to by the test that changes a contact.
    QVERIFY(
        QFile::setPermissions(m_f.folder->path(u"Data/Contactes"_s), QFile::ReadOwner | QFile::WriteOwner));
}

// The forms go first, while their folder and the fake dialogs are still there.
void tst_ContactCommands::cleanup() {
    m_f.forms.reset();
    m_f.folder.reset();
    m_dialogs.reset();
}

// `how` is either the toolbar button or the key of a menu item, which the test looks up with
// IndexForKey.
void tst_ContactCommands::contactListOpens_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("main toolbar") << u"button 6"_s;
    QTest::newRow("Tools menu") << u"Contacts"_s;
    QTest::newRow("tray menu") << u"srContacts"_s;
}

void tst_ContactCommands::contactListOpens() {
    QFETCH(QString, how);
    frmMain& main = m_f.load();
    QAction* button = nullptr;
    // The button is found by the number in its action's data, so the test does not depend on its
    // text. If none matches, `button` stays null and the check below fails.
    for (QAction* action : main.findChild<QToolBar*>(u"cToolbar1"_s)->actions())
        if (action->data().toInt() == 6)
            button = action;
    QVERIFY(button && button->isEnabled());
    cPopupMenu& menu = main.Menu();
    QVERIFY(menu.Enabled(menu.IndexForKey(u"Contacts"_s)));
    QVERIFY(menu.Enabled(menu.IndexForKey(u"srContacts"_s)));

    int rows = 0;
    QStringList items;
    // The command returns only after the modal window has closed, so the list has to be read while
    // it shows, in the second function. The values are checked afterwards because a failed
    // QCOMPARE inside a lambda would leave just the lambda.
    const bool shown = withModal(
        u"frmContactList"_s,
        [&] {
            if (how == u"button 6")
                button->trigger();
            else
                main.m_cMenu_Click(menu.IndexForKey(how));
        },
        [&](QWidget& list) {
            // The cast relies on withModal, which passes on a window only if its object name
            // matches.
            rows = static_cast<frmContactList&>(list).Model().rowCount();
            // A disabled item gets " (off)" added, so one comparison covers the texts, their order
            // and whether each item can be used.
            for (const QAction* item : list.findChild<QMenu*>(u"m_cMenu"_s)->actions())
                if (!item->isSeparator())
                    items << item->text() + (item->isEnabled() ? u""_s : u" (off)"_s);
        });
    QVERIFY(shown);
    QCOMPARE(rows, 4);
    // The dialer and the search window are there.
    QCOMPARE(items, (QStringList{mdlTrans::sTrans(402), mdlTrans::sTrans(403), mdlTrans::sTrans(363),
                                 mdlTrans::sTrans(410)}));
}

void tst_ContactCommands::callersContact_data() {
    QTest::addColumn<QString>("contactNumber"); // the number a contact of the book has, or ""
    QTest::addColumn<QString>("newOrEdit");
    QTest::addColumn<QStringList>("boxes"); // contact name, caller name, caller number
    // An existing contact opens with the names from the book: "Carol", not the "Carol Smithers" of
    // the call.
    QTest::newRow("a caller who is a contact")
        << u"5550000"_s << u"EDIT"_s << QStringList{u"Carol Singer"_s, u"Carol"_s, u"5550000"_s};
    // No contact has the number, so the editor starts a new one: caller name and number come from
    // the call, and the contact name stays empty.
    QTest::newRow("a caller who is none")
        << QString() << u"NEW"_s << QStringList{QString(), u"Carol Smithers"_s, u"5550000"_s};
}

void tst_ContactCommands::callersContact() {
    QFETCH(QString, contactNumber);
    QFETCH(QString, newOrEdit);
    QFETCH(QStringList, boxes);
    if (!contactNumber.isEmpty()) {
        // Carol Singer (record 3) takes the caller's number.
        common::ContactRecord carol = *common::ContactBook::read(3);
        // Only the number changes. The record is read whole and written back whole, so its other
        // fields keep their values.
        carol.CallerNumber = contactNumber;
        QVERIFY(common::ContactBook::OverwriteContact(3, carol));
    }
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    // Rows count from 0, so this is the fourth call. The next line makes sure it is the expected
    // caller before the menu command acts on the selection.
    main.findChild<QTableView*>(u"vbalGrid1"_s)->selectRow(3);
    QCOMPARE(m_f.grid().cellText(3, CallsGridModel::CallerColumn), u"Carol Smithers - 5550000"_s);

    QString opened;
    QStringList shownBoxes;
    // Neither row expects -1, so an index that was never read cannot pass for a result.
    qint32 index = -1;
    const bool shown = withModal(
        u"frmContact"_s, [&] { main.m_cMenu_Click(main.Menu().IndexForKey(u"RCC_CreateEditContact"_s)); },
        [&](QWidget& editor) {
            opened = static_cast<frmContact&>(editor).NewOrEdit;
            index = static_cast<frmContact&>(editor).ContactListIndex;
            for (const QString& box : {u"txtContactName"_s, u"txtCallerName"_s, u"txtCallerNumber"_s})
                shownBoxes << editor.findChild<QLineEdit*>(box)->text();
        });
    QVERIFY(shown);
    QCOMPARE(opened, newOrEdit);
    QCOMPARE(shownBoxes, boxes);
    // A new contact has index 0; an edited one has its record number, here 3.
    QCOMPARE(index, contactNumber.isEmpty() ? 0 : 3);
    // The editor stays loaded, hidden.
    QVERIFY(m_f.forms->Contact() && !m_f.forms->Contact()->isVisible());
}

// These tests show real windows, so they need the full QApplication that this macro creates.
QTEST_MAIN(tst_ContactCommands)
#include "tst_ContactCommands.moc"
