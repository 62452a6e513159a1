#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QTreeView>

#include "BrowserFixture.h"
#include "FakeDialogs.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "LinkFakes.h"
#include "RecentIndex.h"
#include "frmProc.h"
#include "frmSaveTo.h"
#include "mdlCallsList.h"
#include "mdlCommDialog.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString AnnMorning = u"Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s;

// The callers of a folder's records, in file order ("Ann Smith").
QStringList callersIn(const QString& key) {
    QStringList names;
    for (const CallRow& row : folderRows(key))
        names << row.record.CallerName;
    return names;
}

// How the dialog is answered: move or copy, the folder picked ("" none), OK or Cancel.
struct Answer {
    int choice = 0;
    QString folder;
    bool ok = true;
};

} // namespace

// The calls toolbar's commands on the main grid over the fixture store, and the copy or move dialog.
class tst_CallsCommands final : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_f.make()); }
    void cleanup() { m_f = BrowserFixture(); }
    void previousAndNext();
    void readAndUnread();
    void deleteByTheShownFolder_data();
    void deleteByTheShownFolder();
    void nothingWhileBusyOrEmpty();
    void saveToTheComputer();
    void callBack();
    void copyOrMove_data();
    void copyOrMove();
    void okWaitsForAFolder();
    void refreshWhileTheDialogIsOpen();
    void moveFromTheRecentCallsKeepsACallNotCopied();
    void reloadAskedForDuringADelete();

private:
    // Runs a command of the calls toolbar; a delete or move it starts is waited for.
    static void click(frmMain& main, int button) {
        main.tlbrCallsList_ButtonClick(button);
        QTRY_VERIFY_WITH_TIMEOUT(!main.HandlingCalls(), 10000);
    }
    void selectRows(const QList<int>& rows) {
        m_f.gridView().clearSelection();
        for (const int r : rows)
            m_f.gridView().selectionModel()->select(m_f.grid().index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            m_f.gridView().selectionModel()->setCurrentIndex(m_f.grid().index(rows.first(), 0),
                                                             QItemSelectionModel::NoUpdate);
    }
    // Answers the copy or move dialog once it shows; meanwhile runs what the test asks first.
    void answerDialog(const Answer& answer, const std::function<void()>& meanwhile = {}) {
        QTimer::singleShot(0, this, [this, answer, meanwhile] {
            auto* dialog = qobject_cast<frmSaveTo*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            m_dialogTitle = dialog->windowTitle();
            if (meanwhile)
                meanwhile();
            dialog->findChild<QComboBox*>(u"cmbCopyOrMove"_s)->setCurrentIndex(answer.choice);
            auto* tree = dialog->findChild<QTreeView*>(u"vbalTreeView1"_s);
            auto* model = static_cast<FolderTreeModel*>(tree->model());
            if (!answer.folder.isEmpty())
                tree->setCurrentIndex(model->NodeOfKey(answer.folder)->index());
            m_dialogFolders.clear();
            for (int r = 0; r < model->rowCount(); ++r)
                m_dialogFolders << model->item(r)->text() + u'/' + model->item(r)->child(0)->text();
            if (answer.ok)
                dialog->cmdOK_Click();
            else
                dialog->reject();
        });
    }

    QList<int> SelectedRowsOf() const { return m_f.gridView().selectedRowNumbers(); }

    BrowserFixture m_f;
    QString m_dialogTitle;
    QStringList m_dialogFolders;
};

void tst_CallsCommands::previousAndNext() {
    mdlFunctions::bMoveNextMessageInPlay = true;
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    main.tlbrCallsList_ButtonClick(0);
    QCOMPARE(m_f.gridView().currentIndex().row(), 0);
    // Next while a message plays: the player stops and the next call with a message plays.
    main.PlayerCommand(0);
    main.tlbrCallsList_ButtonClick(1);
    QCOMPARE(m_f.wave->plays().size(), 2);
    QVERIFY(m_f.wave->plays().last().contains(u"Bob Lee"_s));
    QCOMPARE(m_f.gridView().currentIndex().row(), 2);
    // Next while nothing plays only moves.
    main.PlayerCommand(1);
    main.tlbrCallsList_ButtonClick(1);
    QCOMPARE(m_f.gridView().currentIndex().row(), 3);
    main.tlbrCallsList_ButtonClick(1);
    main.tlbrCallsList_ButtonClick(1);
    QCOMPARE(m_f.gridView().currentIndex().row(), 4);
    main.tlbrCallsList_ButtonClick(0);
    QCOMPARE(m_f.gridView().currentIndex().row(), 3);
    QCOMPARE(m_f.wave->plays().size(), 2);
}

void tst_CallsCommands::readAndUnread() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    QCOMPARE(mdlTree::nodToday->text(), u"Today  (1)"_s);
    selectRows({0, 3});
    main.tlbrCallsList_ButtonClick(8);
    QVERIFY(!m_f.bold(0));
    QVERIFY(!m_f.bold(3));
    QCOMPARE(m_f.readMark(store::Day16, 1), u'1');
    QCOMPARE(m_f.readMark(store::Day16, 4), u'1');
    QCOMPARE(mdlTree::nodToday->text(), u"Today"_s);
    QVERIFY(!mdlTree::nodToday->font().bold());
    selectRows({1});
    main.tlbrCallsList_ButtonClick(7);
    QVERIFY(m_f.bold(1));
    QCOMPARE(m_f.readMark(store::Day16, 2), u'0');
    QCOMPARE(mdlTree::nodToday->text(), u"Today  (1)"_s);
    // Only Gina's saved call is left unread among the recent calls.
    QCOMPARE(mdlTree::nodLast->text(), u"Recent Calls  (1)"_s);
}

void tst_CallsCommands::deleteByTheShownFolder_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("diaryToo");
    QTest::addColumn<QString>("treeNode"); // the tree's selection when Delete comes, "" as opened
    QTest::addColumn<QStringList>("day16");
    QTest::addColumn<QStringList>("recycle");
    const QStringList all = {u"Ann Smith"_s, u"UNKNOWN"_s, u"Bob Lee"_s, u"Carol Smithers"_s, u"Ann Smith"_s};
    const QStringList rest = all.mid(1);
    QTest::newRow("day folder: to the recycle folder")
        << store::Day16 << false << QString() << rest << QStringList{u"Ann Smith"_s};
    QTest::newRow("recent calls: only the index") << u"Last"_s << false << QString() << all << QStringList();
    QTest::newRow("recent calls, diary too: to the recycle folder")
        << u"Last"_s << true << QString() << rest << QStringList{u"Ann Smith"_s};
    // The grid shows a day the calendar opened while the tree still has the recycle folder selected.
    QTest::newRow("a day shown, recycle selected")
        << store::Day16 << false << store::Recycle << rest << QStringList{u"Ann Smith"_s};
    // The recycle folder shown while the tree's selection went to a day by code.
    QTest::newRow("recycle shown, a day selected")
        << store::Recycle << false << store::Day16 << rest << QStringList();
}

void tst_CallsCommands::deleteByTheShownFolder() {
    QFETCH(QString, shown);
    QFETCH(bool, diaryToo);
    QFETCH(QString, treeNode);
    QFETCH(QStringList, day16);
    QFETCH(QStringList, recycle);
    mdlFunctions::bDelFromDiaryWhenDelLast = diaryToo;
    frmMain& main = m_f.load();
    if (shown == store::Recycle) {
        // The call is put there first.
        m_f.open(store::Day16);
        selectRows({0});
        click(main, 5);
        QCOMPARE(callersIn(store::Recycle), QStringList{u"Ann Smith"_s});
    }
    if (!treeNode.isEmpty() && shown != store::Recycle) {
        // The calendar: the day is shown, the tree keeps its selection.
        m_f.open(treeNode);
        mdlMain::sCurFolderKey = shown;
        main.CreateCallsList(m_f.folder->root() + shown);
    } else {
        m_f.open(shown);
        if (!treeNode.isEmpty())
            m_f.treeView().setCurrentIndex(m_f.node(treeNode)->index());
    }
    const int row = m_f.grid().rowOfCall(folderRows(shown == u"Last" ? store::Day16 : shown).at(0));
    QVERIFY(row >= 0);
    selectRows({row});
    const int before = m_f.grid().rowCount();
    click(main, 5);
    QCOMPARE(m_f.grid().rowCount(), before - 1);
    QCOMPARE(callersIn(store::Day16), day16);
    QCOMPARE(callersIn(store::Recycle), recycle);
    // The message goes with the call, or with it for good.
    QCOMPARE(QFile::exists(store::path(*m_f.folder, store::Recycle, AnnMorning)), !recycle.isEmpty());
    QCOMPARE(QFile::exists(store::path(*m_f.folder, store::Day16, AnnMorning)), day16.size() == 5);
    // The index lists Ann's call twice: the row deleted takes one line, a call deleted takes both.
    if (shown == u"Last")
        QCOMPARE(common::RecentIndex::readLines().count(u"1:\\Data\\Log\\2026\\12\\16\\"_s),
                 diaryToo ? 0 : 1);
}

void tst_CallsCommands::nothingWhileBusyOrEmpty() {
    frmMain& main = m_f.load();
    m_f.open(store::Recycle);
    m_f.wave->Play(u"x.wav"_s, 0, 0);
    main.tlbrCallsList_ButtonClick(5);
    // An empty grid: the player is not even stopped.
    QVERIFY(m_f.wave->IsPlaying());
    QVERIFY(!m_f.wave->log.contains(u"stop"_s));
    // While a bulk operation shows the progress bar, no command runs.
    m_f.open(store::Day16);
    main.findChild<QProgressBar*>()->show();
    selectRows({0});
    main.tlbrCallsList_ButtonClick(5);
    main.tlbrCallsList_ButtonClick(8);
    QCOMPARE(callersIn(store::Day16).size(), 5);
    QCOMPARE(m_f.readMark(store::Day16, 1), u'0');
    // Nor does a folder open.
    m_f.open(store::Work);
    QCOMPARE(mdlMain::sCurFolderKey, store::Day16);
}

void tst_CallsCommands::saveToTheComputer() {
    FakeDialogs dialogs;
    mdlCommDialog::FileDialog = {};
    QTemporaryDir out;
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    dialogs.saveAnswer = out.filePath(u"message.wav"_s);
    main.tlbrCallsList_ButtonClick(10);
    // The first save opens in the owner's home folder.
    QCOMPARE(dialogs.saved.at(0).start, QDir::home().filePath(AnnMorning));
    QFile copy(out.filePath(u"message.wav"_s));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), store::bytes(*m_f.folder, store::Day16, AnnMorning));
    // A call without a message: an empty text file under the name chosen.
    selectRows({1});
    dialogs.saveAnswer = out.filePath(u"nothing"_s);
    main.tlbrCallsList_ButtonClick(10);
    // The next in the folder saved into last.
    QCOMPARE(dialogs.saved.at(1).start, out.filePath(u"UNKNOWN_UNKNOWN12-16-2026 10-15-00 AM"_s));
    QCOMPARE(dialogs.saved.at(1).filter, u"txt (*.txt)"_s);
    QVERIFY(QFileInfo(out.filePath(u"nothing.txt"_s)).isFile());
    QCOMPARE(QFileInfo(out.filePath(u"nothing.txt"_s)).size(), 0);
}

void tst_CallsCommands::callBack() {
    FakeCallControls calls;
    frmMain& main = m_f.load();
    m_f.forms->Proc()->SetCallControls(&calls);
    m_f.open(store::Day16);
    const auto button = [&main](const char* toolbar, int number) -> QAction* {
        for (QAction* action : main.findChild<QToolBar*>(QLatin1String(toolbar))->actions())
            if (!action->isSeparator() && action->data().toInt() == number)
                return action;
        return nullptr;
    };
    QAction* callBack = button("tlbrCallsList", 12);
    QVERIFY(callBack->isEnabled());
    selectRows({2});
    callBack->trigger();
    selectRows({1});
    callBack->trigger();
    // Without a current row the dialer keeps its number.
    selectRows({});
    m_f.gridView().setCurrentIndex(QModelIndex());
    callBack->trigger();
    // The main toolbar's Dialer button opens it as it is.
    QAction* dialer = button("cToolbar1", 1);
    QVERIFY(dialer->isEnabled());
    dialer->trigger();
    QCOMPARE(calls.log, (QStringList{u"dial 5559876"_s, u"dial UNKNOWN"_s, u"dial"_s, u"dial"_s}));
}

void tst_CallsCommands::copyOrMove_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("diaryToo");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("day16");
    QTest::addColumn<QStringList>("targetCallers");
    QTest::addColumn<int>("inRecentCalls"); // rows of the recent calls showing the call afterwards
    const QStringList all = {u"Ann Smith"_s, u"UNKNOWN"_s, u"Bob Lee"_s, u"Carol Smithers"_s, u"Ann Smith"_s};
    const QStringList work = {u"Ivan Smith"_s};
    QTest::newRow("copy into a user folder") << store::Day16 << false << 1 << store::Work << true << all
                                             << work + QStringList{u"Ann Smith"_s} << 2;
    QTest::newRow("move into the saved folders")
        << store::Day16 << false << 0 << store::Saved << true << all.mid(1)
        << QStringList{u"Gina Park"_s, u"Henry"_s, u"Ann Smith"_s} << 0;
    QTest::newRow("move from the recent calls: copied, out of the recent calls")
        << u"Last"_s << false << 0 << store::Work << true << all << work + QStringList{u"Ann Smith"_s} << 1;
    QTest::newRow("move from the recent calls, diary too")
        << u"Last"_s << true << 0 << store::Work << true << all.mid(1) << work + QStringList{u"Ann Smith"_s}
        << 0;
    QTest::newRow("cancel") << store::Day16 << false << 0 << store::Work << false << all << work << 2;
}

void tst_CallsCommands::copyOrMove() {
    QFETCH(QString, shown);
    QFETCH(bool, diaryToo);
    QFETCH(int, choice);
    QFETCH(QString, target);
    QFETCH(bool, ok);
    QFETCH(QStringList, day16);
    QFETCH(QStringList, targetCallers);
    QFETCH(int, inRecentCalls);
    mdlFunctions::bDelFromDiaryWhenDelLast = diaryToo;
    frmMain& main = m_f.load();
    m_f.open(shown);
    const CallRow ann = folderRows(store::Day16).at(0);
    selectRows({m_f.grid().rowOfCall(ann)});
    answerDialog({choice, target, ok});
    main.tlbrCallsList_ButtonClick(4);
    QVERIFY(m_f.filed());
    QCOMPARE(m_dialogTitle, u"Move"_s);
    QCOMPARE(m_dialogFolders, QStringList{u"Saved Calls/Work"_s});
    QCOMPARE(callersIn(store::Day16), day16);
    QCOMPARE(callersIn(target), targetCallers);
    main.vbalTreeView1_NodeClick(mdlTree::nodLast);
    // Ann's evening call stays listed beside it.
    QCOMPARE(m_f.callers().count(u"Ann Smith - 5551234"_s), inRecentCalls + 1);
}

void tst_CallsCommands::okWaitsForAFolder() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    const CallRow ann = folderRows(store::Day16).at(0);
    selectRows({m_f.grid().rowOfCall(ann)});
    QList<bool> okEnabled; // when it opens, a folder picked, none picked, picked by the keyboard
    bool openAfterOk = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<frmSaveTo*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* ok = dialog->findChild<QPushButton*>(u"cmdOK"_s);
        auto* tree = dialog->findChild<QTreeView*>(u"vbalTreeView1"_s);
        auto* model = static_cast<FolderTreeModel*>(tree->model());
        okEnabled << ok->isEnabled();
        // Asked all the same, OK neither files nor closes.
        dialog->cmdOK_Click();
        openAfterOk = dialog->isVisible();
        tree->setCurrentIndex(model->NodeOfKey(store::Saved)->index());
        okEnabled << ok->isEnabled();
        tree->clearSelection();
        okEnabled << ok->isEnabled();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
        okEnabled << ok->isEnabled();
        QCOMPARE(tree->currentIndex().data(FolderTreeModel::KeyRole).toString(), store::Work);
        ok->click();
    });
    main.tlbrCallsList_ButtonClick(4);
    QVERIFY(m_f.filed());
    QCOMPARE(okEnabled, (QList<bool>{false, true, false, true}));
    QVERIFY(openAfterOk);
    QCOMPARE(callersIn(store::Work), (QStringList{u"Ivan Smith"_s, u"Ann Smith"_s}));
    // Moved out of its day.
    QCOMPARE(callersIn(store::Day16),
             (QStringList{u"UNKNOWN"_s, u"Bob Lee"_s, u"Carol Smithers"_s, u"Ann Smith"_s}));
}

void tst_CallsCommands::refreshWhileTheDialogIsOpen() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    // Newest first: a call filed meanwhile moves the rows below it.
    m_f.grid().sort(CallsGridModel::DateColumn, Qt::DescendingOrder);
    const QList<CallRow> records = folderRows(store::Day16);
    selectRows({m_f.grid().rowOfCall(records.at(1)), m_f.grid().rowOfCall(records.at(0))});
    QCOMPARE(SelectedRowsOf(), (QList<int>{3, 4}));
    answerDialog({0, store::Work, true}, [&] {
        // A call ends meanwhile: the line service files it and the window shows the folder again.
        common::CallRecord late = records.at(2).record;
        late.CallerName = u"Late Caller"_s;
        QVERIFY(mdlCallsList::AppendCallRecord(late, store::Day16) == 6);
        main.RefreshAfterCall();
        QCOMPARE(m_f.callers().at(3), u"Late Caller - 5559876"_s);
        selectRows({2, 5});
    });
    main.tlbrCallsList_ButtonClick(4);
    QVERIFY(m_f.filed());
    // The calls selected when the dialog opened are filed, and only they.
    QCOMPARE(callersIn(store::Day16),
             (QStringList{u"Bob Lee"_s, u"Carol Smithers"_s, u"Ann Smith"_s, u"Late Caller"_s}));
    QCOMPARE(callersIn(store::Work), (QStringList{u"Ivan Smith"_s, u"UNKNOWN"_s, u"Ann Smith"_s}));
    QCOMPARE(m_f.callers(), (QStringList{u"Ann Smith - 5551234"_s, u"Carol Smithers - 5550000"_s,
                                         u"Bob Lee - 5559876"_s, u"Late Caller - 5559876"_s}));
    QCOMPARE(m_f.grid().cellText(3, CallsGridModel::IndexColumn), u"4"_s);
}

void tst_CallsCommands::moveFromTheRecentCallsKeepsACallNotCopied() {
    FakeDialogs dialogs;
    frmMain& main = m_f.load();
    m_f.open(u"Last"_s);
    // The folder holds another recording under the name of Ann's morning call's: she cannot be copied
    // there. Eve's call has no recording and can.
    QFile other(store::path(*m_f.folder, store::Work, AnnMorning));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("another recording") > 0);
    other.close();
    const int ann = m_f.grid().rowOfCall(folderRows(store::Day16).at(0));
    const int eve = m_f.grid().rowOfCall(folderRows(store::Day15).at(1));
    QVERIFY(ann >= 0 && eve >= 0);
    selectRows({ann, eve});
    answerDialog({0, store::Work, true});
    main.tlbrCallsList_ButtonClick(4);
    QVERIFY(m_f.filed());
    QCOMPARE(callersIn(store::Work), (QStringList{u"Ivan Smith"_s, u"Eve"_s}));
    // Eve's call leaves the recent calls; Ann's stays listed twice, as the message says.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(m_f.callers().count(u"Eve - 4442222"_s), 0);
    QCOMPARE(m_f.callers().count(u"Ann Smith - 5551234"_s), 3);
    const QStringList lines = common::RecentIndex::readLines();
    QCOMPARE(lines.count(u"1:\\Data\\Log\\2026\\12\\16\\"_s), 2);
    QVERIFY(!lines.contains(u"0002:\\Data\\Log\\2026\\12\\15\\"_s));
    QVERIFY(!lines.contains(u"2:\\Data\\Log\\2026\\12\\15\\"_s));
    main.vbalTreeView1_NodeClick(mdlTree::nodLast);
    QCOMPARE(m_f.callers().count(u"Ann Smith - 5551234"_s), 3);
}

void tst_CallsCommands::reloadAskedForDuringADelete() {
    frmMain& main = m_f.load();
    m_f.open(store::Day16);
    // Another program holds the recycle folder's record file: Ann's morning call, deleted, waits for it
    // off the window's thread.
    QVERIFY(QDir().mkpath(store::path(*m_f.folder, store::Recycle, QString())));
    auto held = std::make_unique<common::LockedFile>();
    QVERIFY(held->open(common::dataFilePath(store::Recycle), common::LockedFile::Mode::Create));
    selectRows({0});
    main.tlbrCallsList_ButtonClick(5);
    QVERIFY(main.HandlingCalls());
    // A call ends meanwhile: the line service files it and the window is asked to show it.
    common::CallRecord late = folderRows(store::Day16).at(1).record;
    late.CallerName = u"Late Caller"_s;
    late.CallTime = u"11:00:00 PM"_s;
    QCOMPARE(mdlCallsList::AppendCallRecord(late, store::Day16), 6);
    main.RefreshAfterCall();
    held.reset();
    QVERIFY(m_f.filed());
    QCOMPARE(m_f.callers(),
             (QStringList{u"UNKNOWN - UNKNOWN"_s, u"Bob Lee - 5559876"_s, u"Carol Smithers - 5550000"_s,
                          u"Ann Smith - 5551234"_s, u"Late Caller - UNKNOWN"_s}));
    QCOMPARE(callersIn(store::Recycle), QStringList{u"Ann Smith"_s});
}

QTEST_MAIN(tst_CallsCommands)
#include "tst_CallsCommands.moc"
