/*
 * Presses the Call Details window's toolbar and player buttons and checks what becomes of the
 * calls, their files and the grid. The first tests let the window act on the store and then
 * compare record counts, callers, notes and read marks in the folders concerned. The player tests
 * set the fake wave component's percent and position by hand and wait for the window's timer to
 * pick them up. The fake's log shows the order of play, pause, seek and stop. A play ends when the
 * test calls finish() on the fake or the window stops it.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "ContactBook.h"
#include "DetailsFixture.h"
#include "FakeDialogs.h"
#include "RecentIndex.h"
#include "cSlider.h"
#include "frmSaveTo.h"
#include "mdlCommDialog.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The recording's file name is made of the caller's name, number, date and time, with dashes in
// place of the slashes and colons. Save As proposes the same name.
const QString AnnMorning = u"Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s;

// Counts from the size of the record file, so the result does not depend on what the grid shows at
// the moment.
int recordCount(const QString& key) {
    return int(common::wholeRecordCount(common::RecordFile::dataSize(key)));
}

// Joins name and time because a caller can have several calls: Ann Smith has one at 9:05:07 AM and
// one at 9:41:30 PM on the 16th.
QStringList callersIn(const QString& key) {
    QStringList callers;
    for (const CallRow& row : folderRows(key))
        callers << row.record.CallerName + u' ' + row.record.CallTime;
    return callers;
}

// The whole line has to match, number and folder included.
bool indexNames(const QString& entry) {
    return common::RecentIndex::readLines().contains(entry);
}

} // namespace

// The Call Details window's toolbar on the fixture store: delete, move, read marks, save as, the
// contact and call back, each on the shown call alone; and its player over a fake wave component.
class tst_CallDetailsActions final : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_d.make()); }
    void cleanup() {
        m_d.window.reset(); // before the main window it belongs to
        m_d = DetailsFixture();
    }
    void deletes_data();
    void deletes();
    void actsOnTheShownCallOnly();
    void deletingTheLastRowCloses();
    void movesToAFolder();
    void readMarks();
    void saveAs_data();
    void saveAs();
    void contactAndCallBack();
    void bufferByFormatTag_data();
    void bufferByFormatTag();
    void playMarksRead();
    void nextPlayWaitsForTheStop();
    void sliderPausesSeeksResumes();
    void runningTimeAndEnd();
    void actionsStopThePlay();

private:
    // The fake's files: every file has that format tag and 75 seconds.
    void filesOfFormat(quint16 tag) {
        // Call this after open(): the wave pointer is null until the window has asked for its
        // player. It must also come before the play that is to see these values.
        m_d.wave->fileInfo = [tag](const QString&, EzWave::WaveFileInfo& info) {
            info.Format.wFormatTag = tag;
            info.Length = 75;
            return 0;
        };
    }
    cSlider& slider() const { return m_d.child<cSlider>("cSlider1"); }
    // The row of the grid whose caller has that name.
    int rowOf(const QString& callerName) const {
        // Gives the first match, which for Ann Smith on the 16th is the morning call in row 0, and
        // -1 when the name is not in the grid.
        for (int r = 0; r < m_d.f.grid().rowCount(); ++r) {
            if (m_d.f.grid().cellText(r, CallsGridModel::CallerNameColumn) == callerName)
                return r;
        }
        return -1;
    }

    DetailsFixture m_d;
};

// The outcome column selects the checks at the end. "gone" means record and recording are removed,
// "index" means just the entry among the recent calls goes, and "recycle" means the call moves to
// the recycle folder.
void tst_CallDetailsActions::deletes_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<bool>("delFromDiary");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("from the recycle folder: for good")
        << store::Recycle << u"Ann Smith"_s << false << u"gone"_s;
    QTest::newRow("from the recent calls: the index only")
        << u"Last"_s << u"Gina Park"_s << false << u"index"_s;
    QTest::newRow("from the recent calls, deleting there too")
        << u"Last"_s << u"Gina Park"_s << true << u"recycle"_s;
    QTest::newRow("from a folder: to the recycle folder")
        << store::Saved << u"Gina Park"_s << false << u"recycle"_s;
}

void tst_CallDetailsActions::deletes() {
    QFETCH(QString, shown);
    QFETCH(QString, caller);
    QFETCH(bool, delFromDiary);
    QFETCH(QString, outcome);
    // The recycle folder holds a copy of the 16th.
    QVERIFY(QDir().mkpath(m_d.f.folder->path(u"Data/Recycle"_s)));
    // Brings the day's five records and one recording into the recycle folder, so later counts
    // there start from 5.
    for (const QString& file : {u"Data"_s, AnnMorning})
        QVERIFY(QFile::copy(store::path(*m_d.f.folder, store::Day16, file),
                            store::path(*m_d.f.folder, store::Recycle, file)));
    mdlFunctions::bDelFromDiaryWhenDelLast = delFromDiary;
    m_d.f.load();
    m_d.f.open(shown);
    // The folder is opened once beforehand to find the caller's row, since the order of rows
    // differs between the folders.
    const int row = rowOf(caller);
    QVERIFY(row >= 0);
    const int rows = m_d.f.grid().rowCount();
    frmCallDetails& window = m_d.open(shown, {row});
    // Typed and not saved by hand. The "recycle" outcome checks that the note travels with the
    // call, so it has to be written before the record is moved.
    m_d.note().setPlainText(u"Kept with the call"_s);
    window.cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
    QVERIFY(m_d.f.filed());
    QCOMPARE(m_d.f.grid().rowCount(), rows - 1);
    // In the recycle folder the name is still found after the deletion, because the copied day
    // holds Ann's evening call too. There the row count alone tells.
    QCOMPARE(rowOf(caller) < 0 || shown == store::Recycle, true);
    const bool inIndex = indexNames(u"1:\\Data\\Saved\\"_s);
    if (outcome == u"gone") {
        // 5 - 1 = 4 records remain. The recording of the same name in the folder of the 16th must
        // survive, since just the copy was deleted.
        QCOMPARE(recordCount(store::Recycle), 4);
        QVERIFY(!QFile::exists(store::path(*m_d.f.folder, store::Recycle, AnnMorning)));
        QVERIFY(QFile::exists(store::path(*m_d.f.folder, store::Day16, AnnMorning)));
    } else if (outcome == u"index") {
        QVERIFY(!inIndex);
        // Both folders keep their counts: the call itself stays in Saved and nothing is added to
        // the five in the recycle folder.
        QCOMPARE(recordCount(store::Saved), 2);
        QCOMPARE(recordCount(store::Recycle), 5);
    } else {
        // Saved goes from 2 records to 1, and the call is added at the end of the recycle folder,
        // hence constLast().
        QCOMPARE(recordCount(store::Saved), 1);
        QCOMPARE(callersIn(store::Recycle).constLast(), u"Gina Park 7:07:07 PM"_s);
        QCOMPARE(folderRows(store::Recycle).constLast().record.Note, u"Kept with the call"_s);
    }
    // The grid's selected row shows now.
    QCOMPARE(m_d.text("lblReceiveInf"), m_d.f.grid().cellText(m_d.currentRow(), CallsGridModel::DateColumn));
    QVERIFY(window.isVisible());
}

void tst_CallDetailsActions::actsOnTheShownCallOnly() {
    // Two rows are selected and row 0 is current, so the window shows Ann's call. Bob's row 2 is
    // the one that must not be touched.
    frmCallDetails& window = m_d.open(store::Day16, {0, 2});
    QCOMPARE(m_d.f.gridView().selectedRowNumbers(), (QList<int>{0, 2}));
    const QByteArray bob = m_d.recordBytes(store::Day16, 3);
    window.cToolbar1_ButtonClick(frmCallDetails::MarkReadButton);
    QCOMPARE(m_d.f.readMark(store::Day16, 1), u'1');
    window.cToolbar1_ButtonClick(frmCallDetails::MarkUnreadButton);
    QCOMPARE(m_d.f.readMark(store::Day16, 1), u'0');
    QCOMPARE(m_d.recordBytes(store::Day16, 3), bob);
    window.cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
    QVERIFY(m_d.f.filed());
    QCOMPARE(callersIn(store::Recycle), QStringList{u"Ann Smith 9:05:07 AM"_s});
    QCOMPARE(recordCount(store::Day16), 4);
    // With Ann's record 1 gone, Bob's moves from number 3 to 2. Equal bytes show that it moved
    // without being changed.
    QCOMPARE(m_d.recordBytes(store::Day16, 2), bob);
    QCOMPARE(rowOf(u"Bob Lee"_s), 1);
}

void tst_CallDetailsActions::deletingTheLastRowCloses() {
    // This folder has a single call. After it is deleted there is no row left to show, so the
    // window has to close.
    frmCallDetails& window = m_d.open(store::Work, {0});
    window.cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
    QVERIFY(m_d.f.filed());
    QCOMPARE(m_d.f.grid().rowCount(), 0);
    QVERIFY(!window.isVisible());
    QCOMPARE(callersIn(store::Recycle), QStringList{u"Ivan Smith 3:03:03 PM"_s});
}

void tst_CallDetailsActions::movesToAFolder() {
    // The first number becomes the current row, so Bob's call in row 2 is shown while Ann's in row
    // 0 is selected along with it.
    frmCallDetails& window = m_d.open(store::Day16, {2, 0});
    m_d.note().setPlainText(u"Filed"_s);
    // The folder dialog is modal and keeps the click below from returning. The timer is therefore
    // started first and fires inside the dialog's own event loop, where the dialog is the active
    // modal widget.
    QTimer::singleShot(0, this, [] {
        auto* dialog = qobject_cast<frmSaveTo*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QComboBox*>(u"cmbCopyOrMove"_s)->setCurrentIndex(0);
        auto* tree = dialog->findChild<QTreeView*>(u"vbalTreeView1"_s);
        tree->setCurrentIndex(static_cast<FolderTreeModel*>(tree->model())->NodeOfKey(store::Work)->index());
        dialog->cmdOK_Click();
    });
    window.cToolbar1_ButtonClick(frmCallDetails::SaveMoveToButton);
    QVERIFY(m_d.f.filed());
    QCOMPARE(callersIn(store::Work), (QStringList{u"Ivan Smith 3:03:03 PM"_s, u"Bob Lee 11:30:45 AM"_s}));
    QCOMPARE(folderRows(store::Work).constLast().record.Note, u"Filed"_s);
    // Four of five records are left, so the first entry of the combo box moved the call and did
    // not copy it.
    QCOMPARE(recordCount(store::Day16), 4);
    QCOMPARE(rowOf(u"Ann Smith"_s), 0); // the other selected row stays
    // The grid's selected row shows now.
    QCOMPARE(m_d.text("lblReceiveInf"), m_d.f.grid().cellText(m_d.currentRow(), CallsGridModel::DateColumn));
    QVERIFY(m_d.text("lblReceiveInf") != u"12/16/2026 11:30:45 AM"_s);
}

void tst_CallDetailsActions::readMarks() {
    frmCallDetails& window = m_d.open(store::Day16, {0});
    // The tree node is held by pointer and its text read again after each click, so the count must
    // change on that same node. The day has one unread message, the call in row 0.
    QStandardItem* today = mdlTree::nodToday;
    QCOMPARE(today->text(), u"Today  (1)"_s);
    window.cToolbar1_ButtonClick(frmCallDetails::MarkReadButton);
    QCOMPARE(m_d.f.readMark(store::Day16, 1), u'1');
    QVERIFY(!m_d.f.bold(0));
    QVERIFY(!m_d.child<QLabel>("lblFromInf").font().bold());
    QCOMPARE(today->text(), u"Today"_s);
    // The picture in the type column follows the read mark too, besides the bold text.
    QCOMPARE(m_d.f.grid().cellImage(0, CallsGridModel::TypeColumn), int(CallsGridModel::HeardMessageImage));
    window.cToolbar1_ButtonClick(frmCallDetails::MarkUnreadButton);
    QCOMPARE(m_d.f.readMark(store::Day16, 1), u'0');
    QVERIFY(m_d.f.bold(0));
    QVERIFY(m_d.child<QLabel>("lblFromInf").font().bold());
    QCOMPARE(today->text(), u"Today  (1)"_s);
}

void tst_CallDetailsActions::saveAs_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("written"); // the file made, beside the chosen name
    QTest::newRow("a message: its wave file") << 0 << AnnMorning << u"saved"_s;
    QTest::newRow("nothing kept: an empty text file")
        << 1 << u"UNKNOWN_UNKNOWN12-16-2026 10-15-00 AM"_s << u"saved.txt"_s;
}

void tst_CallDetailsActions::saveAs() {
    QFETCH(int, row);
    QFETCH(QString, proposed);
    QFETCH(QString, written);
    FakeDialogs dialogs;
    // These settings are shared by the whole program. They are emptied so that the dialog's
    // starting path does not depend on an earlier test, and it is expected in the home folder.
    mdlCommDialog::FileDialog = {};
    QTemporaryDir out;
    // The chosen name has no extension. The recording is written under exactly this name, while
    // the text file gets ".txt" added.
    dialogs.saveAnswer = out.filePath(u"saved"_s);
    frmCallDetails& window = m_d.open(store::Day16, {row});
    window.cToolbar1_ButtonClick(frmCallDetails::SaveAsButton);
    QCOMPARE(dialogs.saved.size(), 1);
    QCOMPARE(dialogs.saved.constFirst().start, QDir::home().filePath(proposed));
    QFile file(out.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), row == 0 ? store::bytes(*m_d.f.folder, store::Day16, AnnMorning) : QByteArray());
}

void tst_CallDetailsActions::contactAndCallBack() {
    frmCallDetails& window = m_d.open(store::Day16, {0});
    window.cToolbar1_ButtonClick(frmCallDetails::ContactButton);
    window.cToolbar1_ButtonClick(frmCallDetails::CallBackButton);
    // The blank at the end of the first entry comes from the contact name, which is empty for a
    // caller without a contact.
    QCOMPARE(m_d.log, (QStringList{u"new Ann Smith 5551234 "_s, u"dial 5551234"_s}));
    // With a contact: the editor on it, from the button and from the name.
    common::ContactRecord ann;
    ann.ContactName = u"Ann Example"_s;
    ann.CallerNumber = u"5551234"_s;
    QCOMPARE(common::ContactBook::AppendContact(ann), 1);
    m_d.log.clear();
    // The contact was added behind the open window, which still holds none for this call, so the
    // first click asks for a new one. Afterwards the window has looked the contact up again, and
    // the click on the name edits record 1.
    window.cToolbar1_ButtonClick(frmCallDetails::ContactButton);
    QCOMPARE(m_d.text("lblContactInf"), u"Ann Example"_s); // the editor's store shows at once
    QTest::mouseClick(&m_d.child<QLabel>("lblContactInf"), Qt::LeftButton);
    QCOMPARE(m_d.log, (QStringList{u"new Ann Smith 5551234 "_s, u"edit Ann Example 1 Ann Smith 5551234"_s}));
}

// The rows come from a shared helper, which supplies the tag and buffer columns fetched below.
void tst_CallDetailsActions::bufferByFormatTag_data() {
    playBufferRows();
}

void tst_CallDetailsActions::bufferByFormatTag() {
    QFETCH(int, tag);
    QFETCH(int, buffer);
    frmCallDetails& window = m_d.open(store::Day16, {0});
    filesOfFormat(quint16(tag));
    window.tlbrCmbPlayer_ButtonClick(0);
    // The log entry has the full path, then 0, then the buffer that the file's format tag calls
    // for.
    QCOMPARE(
        m_d.wave->plays(),
        QStringList{u"play %1 0 %2"_s.arg(m_d.f.folder->root() + store::Day16 + AnnMorning).arg(buffer)});
    // 75 seconds make 1:15. The length now comes from the opened file and replaces the 0:00:12
    // kept in the call's record.
    QCOMPARE(m_d.text("lblLength"), u"0:01:15"_s);
}

void tst_CallDetailsActions::playMarksRead() {
    // The setting is off, and playing from this window is still expected to mark the call as read.
    mdlFunctions::bMarkAsReadInPlay = false;
    frmCallDetails& window = m_d.open(store::Day16, {0});
    window.tlbrCmbPlayer_ButtonClick(0);
    QCOMPARE(m_d.f.readMark(store::Day16, 1), u'1');
    QVERIFY(!m_d.f.bold(0));
    QVERIFY(!m_d.child<QLabel>("lblFrom").font().bold());
    QCOMPARE(mdlTree::nodToday->text(), u"Today"_s);
}

void tst_CallDetailsActions::nextPlayWaitsForTheStop() {
    frmCallDetails& window = m_d.open(store::Day16, {0});
    filesOfFormat(1);
    window.tlbrCmbPlayer_ButtonClick(0);
    m_d.wave->percent = 50;
    m_d.wave->position = 37;
    // The thumb moves with the window's timer, so the test waits for it. The new play can then be
    // seen to start again from 0.
    QTRY_COMPARE(slider().value(), 50);
    // This play takes its time to stop: the next one starts at its end.
    m_d.wave->stopsAtOnce = false;
    // Cleared first, so the check below shows that this press of Play set it.
    mdlFunctions::bPlayStopped = false;
    window.tlbrCmbPlayer_ButtonClick(0);
    // The stop has been asked for but has not happened yet, so there is still one play in the log.
    // The second starts from finish(), when the first one reports its end.
    QCOMPARE(m_d.wave->plays().size(), 1);
    QVERIFY(m_d.wave->log.contains(u"stop"_s));
    QVERIFY(mdlFunctions::bPlayStopped);
    // Set before finish(), so that a tick of the new play does not bring the thumb back to 50.
    m_d.wave->percent = 0;
    m_d.wave->finish();
    QCOMPARE(m_d.wave->plays().size(), 2);
    QCOMPARE(slider().value(), 0);
    QCOMPARE(m_d.text("lblTimeRun"), u"0:00:00"_s);
    QVERIFY(mdlFunctions::bPlayStopped);
}

void tst_CallDetailsActions::sliderPausesSeeksResumes() {
    frmCallDetails& window = m_d.open(store::Day16, {0});
    filesOfFormat(1);
    window.tlbrCmbPlayer_ButtonClick(0);
    m_d.wave->log.clear();
    // Imitates a drag: pressing pauses, the new value seeks and releasing resumes. The release
    // seeks once more, which is why "seek 70" stands twice in the log.
    slider().setSliderDown(true);
    slider().setValue(70);
    slider().setSliderDown(false);
    QCOMPARE(m_d.wave->log, (QStringList{u"pause"_s, u"seek 70"_s, u"seek 70"_s, u"resume"_s}));
    // A click on the groove while it plays does not seek; the next tick puts the thumb back.
    m_d.wave->log.clear();
    m_d.wave->percent = 20;
    // A page step changes the value without the slider being held down, and that is how the window
    // tells a click on the groove from a drag.
    slider().triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(m_d.wave->log.filter(u"seek"_s).isEmpty());
    QTRY_COMPARE(slider().value(), 20);
}

void tst_CallDetailsActions::runningTimeAndEnd() {
    frmCallDetails& window = m_d.open(store::Day16, {0});
    filesOfFormat(1);
    window.tlbrCmbPlayer_ButtonClick(0);
    m_d.wave->percent = 40;
    m_d.wave->position = 30;
    QTRY_COMPARE(slider().value(), 40);
    QTRY_COMPARE(m_d.text("lblTimeRun"), u"0:00:30"_s);
    // Never past the length.
    m_d.wave->position = 80;
    m_d.wave->percent = 100;
    QTRY_COMPARE(slider().value(), 100);
    QCOMPARE(m_d.text("lblTimeRun"), u"0:00:30"_s);
    m_d.wave->finish();
    QCOMPARE(slider().value(), 0);
    QCOMPARE(m_d.text("lblTimeRun"), u"0:00:00"_s);
    // Changed after the end of the play. If ticks still moved the thumb, it would go to 60 during
    // the wait.
    m_d.wave->percent = 60;
    // Stopped: the timer no longer moves the thumb.
    QTest::qWait(250);
    QCOMPARE(slider().value(), 0);
}

void tst_CallDetailsActions::actionsStopThePlay() {
    frmCallDetails& window = m_d.open(store::Day16, {0});
    filesOfFormat(1);
    window.tlbrCmbPlayer_ButtonClick(0);
    QVERIFY(m_d.wave->IsPlaying());
    // The flag tells a stop made by the user from one made by the program. Moving to the next call
    // ends the play but has to leave the flag false.
    mdlFunctions::bPlayStopped = false;
    window.cToolbar1_ButtonClick(frmCallDetails::NextButton);
    QVERIFY(!m_d.wave->IsPlaying());
    QVERIFY(!mdlFunctions::bPlayStopped);
    QCOMPARE(m_d.currentRow(), 1);
    // The player's own Stop says the user stopped it.
    window.cToolbar1_ButtonClick(frmCallDetails::NextButton);
    // The second Next leads to Bob's call in row 2, because the call in row 1 has no recording to
    // play.
    window.tlbrCmbPlayer_ButtonClick(0);
    window.tlbrCmbPlayer_ButtonClick(1);
    QVERIFY(!m_d.wave->IsPlaying());
    QVERIFY(mdlFunctions::bPlayStopped);
}

// Supplies main() with a QApplication. The generated moc code is included after it, since the test
// class exists just in this source file.
QTEST_MAIN(tst_CallDetailsActions)
#include "tst_CallDetailsActions.moc"
