/*
 * Runs the folder commands of a fixture main window by menu key, toolbar button, typed text or a
 * direct call of a handler, then compares what the tree, the disk and the current folder key say
 * with the messages shown. Qt Test calls init() anew before each data row, so every row starts
 * from its own store and its own fake dialogs. Files and settings go into the store first, and
 * loadShown() then builds the window from them. The data functions run before init(), so they hold
 * keys and text numbers only, which the test bodies turn into paths and prompts.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "BrowserFixture.h"
#include "FakeDialogs.h"
#include "LastEntry.h"
#include "cPopupMenu.h"
#include "frmDater.h"
#include "frmDirProperties.h"
#include "mdlCallsList.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// A folder key starts at the program folder, separates with backslashes and ends in one; real()
// gives its place on disk.
const QString Clients = u"\\Data\\Saved\\Clients\\"_s;
// init() does not create this folder, so its name is free for the renames to take.
const QString Jobs = u"\\Data\\Saved\\Jobs\\"_s;
// Today's folder lies below this year, so deleting it is refused.
const QString Year = u"\\Data\\Log\\2026\\"_s;

} // namespace

// The folder commands of the main window: a new folder named in place, the in-place rename, the
// deletion, the properties dialog, the folder toolbar and the folder tree's menu.
class tst_FolderCommands final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newFolderIsNamedInPlace();
    void inPlaceRename_data();
    void inPlaceRename();
    void renamedFolderIsFollowed();
    void deleteFolder_data();
    void deleteFolder();
    void properties_data();
    void properties();
    void propertiesRightToLeft();
    void propertiesRename_data();
    void propertiesRename();
    void propertiesOfAFolderGone_data();
    void propertiesOfAFolderGone();
    void folderToolbar();
    void contextMenu_data();
    void contextMenu();
    void diaryMenuAndTheEndOfACall();

private:
    // Takes the way of a menu click: the key is looked up as an index and handed to the click
    // handler, so no menu has to be open.
    void run(const QString& key) const { m_f.main().m_cMenu_Click(m_f.main().Menu().IndexForKey(key)); }
    // Callers append a file name directly to the result, so it has to end in a separator.
    QString real(const QString& key) const { return store::path(*m_f.folder, key, QString()); }
    // Each line goes through parse() and format(), so the tests compare entries in one uniform
    // spelling. Every line has to parse, because the result is dereferenced directly.
    QStringList index() const {
        QStringList lines = common::splitIndexLines(store::bytes(*m_f.folder, u"\\Data\\"_s, u"Last"_s));
        for (QString& line : lines)
            line = common::LastEntry::parse(line)->format();
        return lines;
    }
    // The language texts numbered, as the messages show them; the data tables, filled before the
    // language is loaded, hold their numbers.
    static QStringList texts(const QList<int>& numbers) {
        QStringList list;
        for (const int n : numbers)
            list << mdlTrans::sTrans(n);
        return list;
    }
    // The tests compare the whole list, so an extra or a missing prompt fails just as a wrong one
    // does.
    QStringList messages() const {
        QStringList texts;
        for (const FakeDialogs::Message& message : m_dialogs->messages)
            texts << message.prompt;
        return texts;
    }
    QStandardItem* selected() const { return m_f.tree().itemFromIndex(m_f.treeView().currentIndex()); }
    // The editor of an in-place edit, once it is open.
    QLineEdit* editor() const {
        // Pending events run first, so an edit that opens or closes through a queued call is seen
        // in its final state.
        QCoreApplication::processEvents();
        for (QLineEdit* line : m_f.treeView().viewport()->findChildren<QLineEdit*>()) {
            // A closed editor can linger as a hidden child until its deferred deletion, so only a
            // visible one counts as open.
            if (line->isVisible())
                return line;
        }
        return nullptr;
    }
    // Types the name into the open edit and confirms it, as the user does.
    void typeName(const QString& name) const {
        QLineEdit* line = editor();
        // A failed check returns from this helper only and the calling test runs on, so callers
        // verify the outcome themselves.
        QVERIFY(line);
        line->setText(name);
        QTest::keyClick(line, Qt::Key_Return);
        // Qt's item delegates commit Return through a queued call; without this the rename would
        // not have happened yet when the caller checks it.
        QCoreApplication::processEvents();
    }
    // Null stands both for a dialog that does not exist and for one that is hidden, so tests can
    // ask for "not open" without caring which it is.
    frmDirProperties* propertiesWindow() const {
        auto* dialog = m_f.main().findChild<frmDirProperties*>(u"frmDirProperties"_s);
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    QMenu& folderMenu() const {
        cPopupMenu& menu = m_f.main().Menu();
        return *menu.SubMenu(menu.IndexForKey(u"FOLDER"));
    }

    BrowserFixture m_f;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

void tst_FolderCommands::init() {
    QVERIFY(m_f.make());
    // Has to be in the store before the window loads, as several tests look up the nodes of the
    // diary and its days.
    QVERIFY(m_f.folder->setting(u"Properties\\TabGeneral"_s, u"chkViewDiaryDir"_s, u"1"_s));
    // An empty sibling of Work: the taken name that refused renames run into, and one of the two
    // folders counted under the saved ones.
    QVERIFY(QDir().mkpath(real(Clients)));
    m_dialogs = std::make_unique<FakeDialogs>();
}

void tst_FolderCommands::cleanup() {
    // The window goes before the fake dialogs, so a prompt raised while it is torn down still
    // meets the fake.
    m_f = BrowserFixture();
    m_dialogs.reset();
}

void tst_FolderCommands::newFolderIsNamedInPlace() {
    m_f.loadShown();
    m_f.open(store::Saved);
    run(u"NewFolder"_s);
    QStandardItem* made = m_f.node(u"\\Data\\Saved\\New Folder 1\\"_s);
    QVERIFY(made);
    // The folder is on disk under its provisional name before the edit is confirmed. Naming it is
    // therefore a rename, and the provisional folder must be gone afterwards.
    QVERIFY(QFileInfo(real(u"\\Data\\Saved\\New Folder 1\\"_s)).isDir());
    // The new folder is selected for its name; the grid still shows its parent.
    QCOMPARE(selected(), made);
    QCOMPARE(mdlMain::sCurFolderKey, store::Saved);
    QLineEdit* name = editor();
    QVERIFY(name);
    QCOMPARE(name->text(), u"New Folder 1"_s);
    name->setText(u"Invoices"_s);
    QTest::keyClick(name, Qt::Key_Return);
    // The name is committed only once the event loop runs, hence the retrying check, which looks
    // the node up anew by its new key.
    QTRY_VERIFY(m_f.node(u"\\Data\\Saved\\Invoices\\"_s));
    QVERIFY(QFileInfo(real(u"\\Data\\Saved\\Invoices\\"_s)).isDir());
    QVERIFY(!QFileInfo::exists(real(u"\\Data\\Saved\\New Folder 1\\"_s)));
    QCOMPARE(m_f.node(u"\\Data\\Saved\\Invoices\\"_s)->text(), u"Invoices"_s);
    // Editing ends with the edit: the name cannot be edited by a key press afterwards.
    QVERIFY(!m_f.node(u"\\Data\\Saved\\Invoices\\"_s)->isEditable());
}

void tst_FolderCommands::inPlaceRename_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");      // the folder's key afterwards
    QTest::addColumn<int>("told");         // the language text of the message, 0 for none
    QTest::addColumn<bool>("editedAgain"); // the edit opens again
    QTest::newRow("unchanged") << u"Work"_s << store::Work << 0 << false;
    // Trimming comes before the comparison, so this counts as unchanged and brings no message,
    // unlike the change of case further down.
    QTest::newRow("unchanged but for blanks around") << u" Work "_s << store::Work << 0 << false;
    // A refused name says why, as the folder's properties do, and the edit opens again.
    QTest::newRow("a question mark") << u"Wo?rk"_s << store::Work << 925 << true;
    QTest::newRow("a slash") << u"Old/Work"_s << store::Work << 925 << true;
    QTest::newRow("a backslash") << u"x\\y"_s << store::Work << 925 << true;
    QTest::newRow("reserved characters") << u"con:*?<>|"_s << store::Work << 925 << true;
    QTest::newRow("dot dot") << u".."_s << store::Work << 925 << true;
    QTest::newRow("empty") << QString() << store::Work << 925 << true;
    QTest::newRow("blanks only") << u"   "_s << store::Work << 925 << true;
    // Control characters count as blanks at the ends of a name, so nothing is left of this one.
    QTest::newRow("control characters only") << u"\t\r\n"_s << store::Work << 925 << true;
    // A leading dot is refused with a text of its own, 892 instead of 925.
    QTest::newRow("a leading dot") << u".Work"_s << store::Work << 892 << true;
    // Names are compared without regard to case: "clients" meets the Clients folder made in
    // init().
    QTest::newRow("a sibling in other case") << u"clients"_s << store::Work << 30 << true;
    // The folder's own name in other case gets the same answer as a taken one, and the key keeps
    // its old spelling.
    QTest::newRow("a change of case alone") << u"WORK"_s << store::Work << 30 << true;
    QTest::newRow("a new name") << u"Jobs"_s << Jobs << 0 << false;
    QTest::newRow("blanks around a new name") << u"  Jobs  "_s << Jobs << 0 << false;
    // Inside a name a control character becomes a blank and the name is accepted: Old, a null
    // character and Jobs give the folder "Old Jobs".
    QTest::newRow("a control character inside")
        << u"Old"_s + QChar(0) + u"Jobs"_s << u"\\Data\\Saved\\Old Jobs\\"_s << 0 << false;
}

void tst_FolderCommands::inPlaceRename() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(int, told);
    QFETCH(bool, editedAgain);
    // One unread call: the caption shows its count, the edit the name alone.
    QVERIFY(mdlCallsList::SetReadMark(1, store::Work, u"0"_s, folderRows(store::Work).at(0).identity()));
    // The read mark is written before the load, so the caption is built with the count in it.
    m_f.loadShown();
    m_f.open(store::Work);
    // Fetched once and checked again after the rename: the node stays the same item, and only its
    // key and caption change.
    QStandardItem* work = m_f.node(store::Work);
    run(u"EditFolderName"_s);
    QVERIFY(editor());
    QCOMPARE(editor()->text(), u"Work"_s);
    typeName(name);

    QCOMPARE(work->data(FolderTreeModel::KeyRole).toString(), key);
    QCOMPARE(work->text(), key.section(u'\\', -2, -2) + u"  (1)"_s);
    QVERIFY(QFileInfo(real(key)).isDir());
    QCOMPARE(messages(), told ? texts({told}) : QStringList());
    QCOMPARE(bool(editor()), editedAgain);
    // The edit that opens again starts from the folder's present name, not from the text that was
    // refused.
    if (editedAgain)
        QCOMPARE(editor()->text(), u"Work"_s);
}

void tst_FolderCommands::renamedFolderIsFollowed() {
    // A folder below the renamed one, to see that the keys further down are rewritten as well.
    QVERIFY(QDir().mkpath(real(store::Work) + u"Sub"_s));
    QFile last(m_f.folder->path(u"Data/Last"_s));
    QVERIFY(last.open(QIODevice::Append));
    // An index line is the record number, a colon and the folder key, ended by CR LF. Closing the
    // file before the load makes sure the line is on disk when the window reads it.
    last.write("1:\\Data\\Saved\\Work\\\r\n");
    last.close();
    m_f.loadShown();
    m_f.open(store::Work);
    // The handler is called directly with the new name, so no editor has to be open.
    bool cancel = false;
    m_f.main().vbalTreeView1_AfterLabelEdit(m_f.node(store::Work), u"Jobs"_s, cancel);

    // Whatever held the old key has to move with the folder: the folder shown, the grid's rows,
    // the nodes below it and the recent calls. One left behind would point at a path that is gone.
    QCOMPARE(mdlMain::sCurFolderKey, Jobs);
    QCOMPARE(m_f.grid().row(0).folderKey, Jobs);
    QVERIFY(m_f.node(Jobs + u"Sub\\"_s));
    QVERIFY(index().contains(u"1:"_s + Jobs));
    QVERIFY(!index().contains(u"1:"_s + store::Work));
    // A command on the row finds its call at the new place: marked unread there, the caption counts it.
    m_f.gridView().setCurrentIndex(m_f.grid().index(0, CallsGridModel::DateColumn));
    m_f.main().tlbrCallsList_ButtonClick(7);
    // '0' is the unread mark, the same value the rename tests set through SetReadMark().
    QCOMPARE(m_f.readMark(Jobs, 1), u'0');
    QVERIFY(m_f.bold(0));
    QCOMPARE(m_f.node(Jobs)->text(), u"Jobs  (1)"_s);
}

void tst_FolderCommands::deleteFolder_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("content"); // put in the folder first
    // 6 answers yes and 7 answers no, as the two rows on Work show.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("told");
    QTest::addColumn<bool>("gone");
    const QList<int> question = {31};
    // The answer waiting is no, yet the folder goes: a recording without a call record is not
    // counted, so nothing is asked.
    QTest::newRow("recordings alone: no question") << Clients << u"wave"_s << 7 << QList<int>() << true;
    // A hidden folder is not counted, but it would go with its parent.
    QTest::newRow("a hidden folder in it") << Clients << u"hidden"_s << 6 << question << true;
    QTest::newRow("a call, no") << store::Work << QString() << 7 << question << false;
    QTest::newRow("a call, yes") << store::Work << QString() << 6 << question << true;
    QTest::newRow("a day of the diary") << store::Day15 << QString() << 6 << question << true;
    // Refused outright: text 924 comes in place of question 31, and the yes that is waiting
    // changes nothing.
    QTest::newRow("the year of today") << Year << QString() << 6 << QList<int>{924} << false;
    // The clock passed midnight into a new year since the tree was built.
    QTest::newRow("the year of the clock's today")
        << u"\\Data\\Log\\2027\\"_s << u"new year"_s << 6 << QList<int>{924} << false;
}

void tst_FolderCommands::deleteFolder() {
    QFETCH(QString, key);
    QFETCH(QString, content);
    QFETCH(int, answer);
    QFETCH(QList<int>, told);
    QFETCH(bool, gone);
    if (content == u"wave")
        QVERIFY(QFile::copy(
            store::path(*m_f.folder, store::Day16, u"Bob Lee_5559876_12-16-2026_11-30-45 AM.wav"_s),
            real(Clients) + u"kept.wav"_s));
    // The leading dot is what hides a folder on Unix-like systems.
    if (content == u"hidden")
        QVERIFY(QDir().mkpath(real(Clients) + u".x"_s));
    if (content == u"new year")
        QVERIFY(QDir().mkpath(real(u"\\Data\\Log\\2027\\01\\01\\"_s)));
    m_f.loadShown();
    // Moved only after the load, so the tree still takes Day16 for today. The refusal of 2027
    // therefore has to come from the clock as it stands at the deletion.
    if (content == u"new year")
        m_f.clock = QDateTime(QDate(2027, 1, 1), QTime(0, 5));
    m_f.open(key);
    m_dialogs->answer = answer;

    run(u"DELETE"_s);
    QCOMPARE(messages(), texts(told));
    QCOMPARE(QFileInfo::exists(real(key)), !gone);
    QCOMPARE(m_f.node(key) == nullptr, gone);
    // The folder selected afterwards is the one shown.
    QVERIFY(selected());
    // Holds whether the folder went or stayed: selection and folder shown must not drift apart, or
    // the next command would act on a folder other than the one in the grid.
    QCOMPARE(mdlMain::sCurFolderKey, selected()->data(FolderTreeModel::KeyRole).toString());
    QCOMPARE(mdlMain::sCurFolderKey == key, !gone);
    // The recent calls name nothing of a folder that went.
    if (gone)
        QVERIFY(index().filter(key, Qt::CaseInsensitive).isEmpty());
    // Today's records must outlast every row; this catches a deletion that reaches too far up the
    // diary.
    QVERIFY(QFileInfo::exists(real(store::Day16) + u"Data"_s));
}

void tst_FolderCommands::properties_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("contents");
    QTest::addColumn<bool>("editable");
    // The text keeps its plural for a single call, unlike the "1 item" of the count panel.
    QTest::newRow("user folder") << store::Work << u"Work"_s << u"0 folders , 1 calls"_s << true;
    // Two unread calls in its caption; the name is the folder's alone.
    QTest::newRow("saved folders") << store::Saved << u"Saved Calls"_s << u"2 folders , 3 calls"_s << false;
    QTest::newRow("recycle folder") << store::Recycle << u"Recycle Bin"_s << u"0 folders , 0 calls"_s
                                    << false;
    // Counts go all the way down: the year, the month and two days make 4 folders, and 3 calls on
    // Day15 with 5 on Day16 make 8.
    QTest::newRow("diary") << u"\\Data\\Log\\"_s << u"Call Log"_s << u"4 folders , 8 calls"_s << false;
    QTest::newRow("a day") << store::Day15 << u"15"_s << u"0 folders , 3 calls"_s << false;
    QTest::newRow("today") << store::Day16 << u"Today"_s << u"0 folders , 5 calls"_s << false;
    // The calls add up from the rows above: 3 saved, none in the recycle folder and 8 in the diary
    // give 11.
    QTest::newRow("root") << u"\\Data\\"_s << u"Calls"_s << u"9 folders , 11 calls"_s << false;
}

void tst_FolderCommands::properties() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, contents);
    QFETCH(bool, editable);
    m_f.loadShown();
    // Works on the node it is given, so the folder need not be opened first.
    m_f.main().ShowFolderProperties(m_f.node(key));
    frmDirProperties* dialog = propertiesWindow();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), mdlTrans::sTrans(91));
    auto* box = dialog->findChild<QLineEdit*>(u"txtFolderName"_s);
    QCOMPARE(box->text(), name);
    QCOMPARE(box->isEnabled(), editable);
    QCOMPARE(dialog->bEditFolderName, editable);
    QCOMPARE(dialog->findChild<QLabel*>(u"lblContain"_s)->text(), contents);
    QCOMPARE(dialog->findChild<QPlainTextEdit*>(u"txtPath"_s)->toPlainText(), real(key));
    // The dialog is not modal, and a fixed one.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
}

void tst_FolderCommands::propertiesRightToLeft() {
    m_f.loadShown();
    mdlTrans::bRTL = true;
    m_f.main().ShowFolderProperties(m_f.node(store::Work));
    // The flag is global. It is put back before the first check, as a failing check leaves the
    // function and would carry it into later tests.
    mdlTrans::bRTL = false;
    frmDirProperties* dialog = propertiesWindow();
    QVERIFY(dialog);
    QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
    // Qt mirrors a plain AlignRight to the left in a right-to-left layout; AlignAbsolute keeps the
    // text at the right edge. The mask covers that flag too, so leaving it out fails the
    // comparison.
    for (const char* name : {"lblFolderName", "lblThisFolderContain", "lblPath"})
        QCOMPARE(dialog->findChild<QLabel*>(QLatin1String(name))->alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight | Qt::AlignAbsolute);
    QCOMPARE(dialog->findChild<QLineEdit*>(u"txtFolderName"_s)->alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignRight | Qt::AlignAbsolute);
    QCOMPARE(dialog->findChild<QLabel*>(u"lblContain"_s)->alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
}

void tst_FolderCommands::propertiesRename_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("told");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("key");
    QTest::newRow("a new name") << u"Jobs"_s << QList<int>() << false << Jobs;
    QTest::newRow("unchanged, the count kept") << u"Work"_s << QList<int>() << false << store::Work;
    QTest::newRow("a sibling's name") << u"CLIENTS"_s << QList<int>{30} << true << store::Work;
    QTest::newRow("no folder name") << u"a?b"_s << QList<int>{925} << true << store::Work;
    QTest::newRow("empty") << QString() << QList<int>{925} << true << store::Work;
    QTest::newRow("blanks only") << u"  "_s << QList<int>{925} << true << store::Work;
    // Qt does not class U+200B as a space, so trimming alone would leave it in and accept a name
    // that looks empty.
    QTest::newRow("a zero-width space") << u"\u200b"_s << QList<int>{925} << true << store::Work;
    QTest::newRow("invisible characters only")
        << u" \u200b\u2060\u00a0\u200b "_s << QList<int>{925} << true << store::Work;
    QTest::newRow("a leading dot") << u".Jobs"_s << QList<int>{892} << true << store::Work;
    QTest::newRow("blanks and a control character around") << u" \tJobs "_s << QList<int>() << false << Jobs;
}

void tst_FolderCommands::propertiesRename() {
    QFETCH(QString, name);
    QFETCH(QList<int>, told);
    QFETCH(bool, open);
    QFETCH(QString, key);
    // Its one call unread: the caption counts it.
    QVERIFY(mdlCallsList::SetReadMark(1, store::Work, u"0"_s, folderRows(store::Work).at(0).identity()));
    m_f.loadShown();
    m_f.main().cToolbarTreeView_ButtonClick(1);
    QVERIFY(!propertiesWindow()); // the recent calls are selected: no properties
    m_f.open(store::Work);
    m_f.main().cToolbarTreeView_ButtonClick(1);
    frmDirProperties* dialog = propertiesWindow();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit*>(u"txtFolderName"_s)->text(), u"Work"_s);
    // Another folder opened meanwhile: the dialog stays with its own.
    m_f.open(store::Saved);
    // The name goes in while Saved is the folder shown, so a rename that went by the current
    // folder instead of the dialog's own would hit the wrong one.
    dialog->findChild<QLineEdit*>(u"txtFolderName"_s)->setText(name);
    dialog->findChild<QPushButton*>(u"cmdOK"_s)->click();

    QCOMPARE(messages(), texts(told));
    QCOMPARE(bool(propertiesWindow()), open);
    QVERIFY(m_f.node(key));
    QVERIFY(QFileInfo(real(key)).isDir());
    // The count of the unread call stays in the caption, whether the name was taken or refused.
    QCOMPARE(m_f.node(key)->text(), (key == Jobs ? u"Jobs"_s : u"Work"_s) + u"  (1)"_s);
    // A refusal leaves the dialog in use: the focus is back in the name box, and Cancel closes it
    // without renaming anything.
    if (open) {
        QCOMPARE(dialog->focusWidget(), dialog->findChild<QLineEdit*>(u"txtFolderName"_s));
        dialog->findChild<QPushButton*>(u"cmdCancel"_s)->click();
        QVERIFY(!propertiesWindow());
        QVERIFY(m_f.node(store::Work));
    }
}

void tst_FolderCommands::propertiesOfAFolderGone_data() {
    QTest::addColumn<bool>("deleted"); // or renamed in place
    QTest::newRow("deleted") << true;
    QTest::newRow("renamed in place") << false;
}

void tst_FolderCommands::propertiesOfAFolderGone() {
    QFETCH(bool, deleted);
    m_f.loadShown();
    m_f.open(store::Work);
    m_f.main().ShowFolderProperties(m_f.node(store::Work));
    frmDirProperties* dialog = propertiesWindow();
    QVERIFY(dialog);
    // Work holds a call, so its deletion asks first; 6 lets it go through.
    m_dialogs->answer = 6;
    if (deleted) {
        run(u"DelFolder"_s);
    } else {
        bool cancel = false;
        m_f.main().vbalTreeView1_AfterLabelEdit(m_f.node(store::Work), u"Old Work"_s, cancel);
    }
    // Either way the dialog now stands for a key with no folder behind it.
    QVERIFY(!QFileInfo::exists(real(store::Work)));
    dialog->findChild<QLineEdit*>(u"txtFolderName"_s)->setText(u"Jobs"_s);
    // OK has to close the dialog without effect: it must neither create Jobs nor pass the name on
    // to the folder that was renamed.
    dialog->findChild<QPushButton*>(u"cmdOK"_s)->click();
    QVERIFY(!propertiesWindow());
    QVERIFY(!QFileInfo::exists(real(Jobs)));
    QVERIFY(!m_f.node(Jobs));
}

void tst_FolderCommands::folderToolbar() {
    m_dialogs->answer = 6;
    m_f.loadShown();
    m_f.open(store::Work);
    m_f.main().cToolbarTreeView_ButtonClick(0);
    QVERIFY(m_f.node(u"\\Data\\Saved\\Work\\New Folder 1\\"_s));
    QVERIFY(editor());
    // Escape ends the edit only. The folder stays under its provisional name, which the next step
    // opens and deletes.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QVERIFY(!editor());
    m_f.open(u"\\Data\\Saved\\Work\\New Folder 1\\"_s);
    m_f.main().cToolbarTreeView_ButtonClick(2);
    QVERIFY(!m_f.node(u"\\Data\\Saved\\Work\\New Folder 1\\"_s));
    QVERIFY(!QFileInfo::exists(real(u"\\Data\\Saved\\Work\\New Folder 1\\"_s)));
    // The saved folders' root takes a new folder only.
    m_f.open(store::Saved);
    m_f.main().cToolbarTreeView_ButtonClick(2);
    // The answer waiting is still yes, so a question asked here would have been confirmed; the
    // folder can only remain because the button does not delete it.
    QVERIFY(QFileInfo(real(store::Saved)).isDir());
    QVERIFY(m_f.node(store::Saved));
}

void tst_FolderCommands::contextMenu_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("recycleHolds"); // nothing, "records", or "recordings" without them
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shown"); // the folder the grid shows afterwards
    // What folders offer that cannot be changed. RC_PASS2 comes only along with NEW, EDIT or
    // DELETE; EMPTYREC appears without it.
    const QStringList plain = {u"SEARCH"_s, u"RC_PASS1"_s, u"PROPERTIES"_s};
    QTest::newRow("saved folders") << store::Saved << QString()
                                   << QStringList{u"SEARCH"_s, u"RC_PASS1"_s, u"NEW"_s, u"RC_PASS2"_s,
                                                  u"PROPERTIES"_s}
                                   << store::Saved;
    QTest::newRow("a day") << store::Day15 << QString()
                           << QStringList{u"SEARCH"_s, u"RC_PASS1"_s, u"DELETE"_s, u"RC_PASS2"_s,
                                          u"PROPERTIES"_s}
                           << store::Day15;
    QTest::newRow("user folder") << store::Work << QString()
                                 << QStringList{u"SEARCH"_s, u"RC_PASS1"_s, u"NEW"_s,       u"EDIT"_s,
                                                u"DELETE"_s, u"RC_PASS2"_s, u"PROPERTIES"_s}
                                 << store::Work;
    QTest::newRow("recycle folder, empty") << store::Recycle << QString() << plain << store::Recycle;
    QTest::newRow("recycle folder, with calls")
        << store::Recycle << u"records"_s
        << QStringList{u"SEARCH"_s, u"RC_PASS1"_s, u"EMPTYREC"_s, u"PROPERTIES"_s} << store::Recycle;
    // Left by an emptying an older program did not finish: still something to empty.
    QTest::newRow("recycle folder, recordings without their calls")
        << store::Recycle << u"recordings"_s
        << QStringList{u"SEARCH"_s, u"RC_PASS1"_s, u"EMPTYREC"_s, u"PROPERTIES"_s} << store::Recycle;
    QTest::newRow("root") << u"\\Data\\"_s << QString() << plain << u"\\Data\\"_s;
    QTest::newRow("today") << store::Day16 << QString() << plain << store::Day16;
    QTest::newRow("recent calls: no menu") << u"Last"_s << QString() << QStringList() << u"Last"_s;
}

void tst_FolderCommands::contextMenu() {
    QFETCH(QString, key);
    QFETCH(QString, recycleHolds);
    QFETCH(QStringList, items);
    QFETCH(QString, shown);
    if (recycleHolds == u"records")
        QVERIFY(QFile::copy(store::path(*m_f.folder, store::Work, u"Data"_s),
                            store::path(*m_f.folder, store::Recycle, u"Data"_s)));
    if (recycleHolds == u"recordings") {
        QVERIFY(QDir().mkpath(store::path(*m_f.folder, store::Recycle, QString())));
        // The name begins with a dot, which hides the file on Unix-like systems; it still has to
        // count as something to empty.
        QFile recording(
            store::path(*m_f.folder, store::Recycle, u".hidden_5551234_12-16-2026_9-05-07 AM.wav"_s));
        QVERIFY(recording.open(QIODevice::WriteOnly) && recording.write("RIFF") == 4);
    }
    m_f.loadShown();
    m_f.open(store::Work);
    // Ends on the recent calls, so in the other rows the folder shown afterwards can only come
    // from the right click.
    m_f.open(u"Last"_s);
    QStandardItem* node = m_f.node(key);
    // The signal carries nothing but a position in the viewport, so the node is addressed through
    // the middle of its row.
    const QRect row = m_f.treeView().visualRect(node->index());
    // A right click on the node, as the tree reports it.
    emit m_f.treeView().customContextMenuRequested(row.center());

    QCOMPARE(mdlMain::sCurFolderKey, shown);
    QCOMPARE(selected(), node);
    QMenu& menu = folderMenu();
    QCOMPARE(menu.isVisible(), !items.isEmpty());
    QStringList visible;
    // The names are gathered in menu order, so the comparison covers the order of the entries as
    // well as which are visible.
    for (const QAction* action : menu.actions()) {
        if (action->isVisible())
            visible << action->objectName();
    }
    // Where no menu opens, the visibility of its actions says nothing about this folder, so only
    // the menu's absence is checked.
    if (!items.isEmpty())
        QCOMPARE(visible, items);
    menu.hide();
}

void tst_FolderCommands::diaryMenuAndTheEndOfACall() {
    m_f.loadShown();
    m_f.open(store::Work);
    QStandardItem* diary = mdlTree::nodDiary;
    m_f.main().vbalTreeView1_NodeRightClick(diary, QPoint(10, 10));
    // The calendar opens, the menu offers search and properties, and its commands act on the diary.
    QVERIFY(m_f.main().Dater() && m_f.main().Dater()->isVisible());
    QVERIFY(folderMenu().isVisible());
    folderMenu().hide();
    // Here selection and folder shown part on purpose: the diary is selected while the grid keeps
    // Work. The properties command below goes by the selection, the refresh after a call by the
    // folder shown.
    QCOMPARE(selected(), diary);
    QCOMPARE(mdlMain::sCurFolderKey, store::Work);
    run(u"PROPERTIES"_s);
    QVERIFY(propertiesWindow());
    QCOMPARE(propertiesWindow()->FolderKey(), u"\\Data\\Log\\"_s);
    propertiesWindow()->close();
    m_f.main().Dater()->close();
    // The calendar goes only once the event loop has run after close(), hence the retry. It has to
    // be gone before the refresh, or the check after it could not tell an old calendar from a new
    // one.
    QTRY_VERIFY(!m_f.main().Dater());

    // The end of a call reloads the folder shown, not the diary's calendar.
    m_f.main().RefreshAfterCall();
    QVERIFY(!m_f.main().Dater());
    QCOMPARE(mdlMain::sCurFolderKey, store::Work);
    QCOMPARE(m_f.callers(), QStringList{u"Ivan Smith - 2220000"_s});
}

QTEST_MAIN(tst_FolderCommands)
#include "tst_FolderCommands.moc"
