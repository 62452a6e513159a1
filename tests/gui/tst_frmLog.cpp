/*
 * Checks the journal from both ends: the writers that add lines to one file per day and kind, and
 * the viewer that lists, shows, copies and deletes those files. Each test works in a temporary
 * home directory with an empty Journal directory. Settings are stored through setLogSetting()
 * before mdlLog::Start() runs or a frmLog is built, and files with known names, contents or times
 * come from write(). The viewer is then driven through its child widgets, with FakeDialogs
 * answering in place of real dialogs.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "Journal.h"
#include "RegistryRoutines.h"
#include "frmLog.h"
#include "mdlCommDialog.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

QStringList itemTexts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

// The desktop program's journal writers and the journal viewer.
class tst_frmLog final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void nothingWrittenWhileTheFlagsAreOff();
    void linesGoToTheDayFiles();
    void listsNewestFirst_data();
    void listsNewestFirst();
    void viewerShowsTheNewestFile();
    void viewerSavesACopy();
    void viewerDeletesAfterItsQuestion_data();
    void viewerDeletesAfterItsQuestion();
    void openingPurgesOldFiles_data();
    void openingPurgesOldFiles();
    void viewerTextsAndRightToLeft();

private:
    // Without a name this is the path of the Journal directory itself.
    QString journal(const QString& name = {}) const { return m_home->filePath(u"Journal/"_s + name); }
    void write(const QString& name, const QByteArray& bytes) const;
    void setLogSetting(const QString& name, const QString& value) const;

    std::unique_ptr<QTemporaryDir> m_home;
};

// A failed check in here marks the test as failed but returns only from this helper; the caller
// goes on.
void tst_frmLog::write(const QString& name, const QByteArray& bytes) const {
    QFile file(journal(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_frmLog::setLogSetting(const QString& name, const QString& value) const {
    QVERIFY(RegistryRoutines(u"Properties\\TabLog"_s).SetRegistryValue(name, value));
}

void tst_frmLog::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    // write() opens files but makes no directories, so this one has to exist beforehand.
    QVERIFY(QDir(m_home->path()).mkpath(u"Journal"_s));
    mdlTrans::bRTL = false;
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_frmLog::nothingWrittenWhileTheFlagsAreOff() {
    // Settings missing, then "0": both flags off, and the shared layers journal through them too.
    for (const QString& off : {QString(), u"0"_s}) {
        // The first round stores nothing and so covers the missing settings; the second covers a
        // stored "0".
        if (!off.isEmpty()) {
            setLogSetting(u"chkLogSys"_s, off);
            setLogSetting(u"chkLogCalls"_s, off);
        }
        mdlLog::Start();
        mdlLog::WriteSysJournal(u"system"_s);
        mdlLog::WriteCallsJournal(u"calls"_s);
        common::writeSystemJournal(u"Wave"_s, u"shared"_s, 5);
    }
    // A line that is certainly written shows the check above could have seen one.
    setLogSetting(u"chkLogCalls"_s, u"1"_s);
    mdlLog::Start();
    mdlLog::WriteCallsJournal(u"marker"_s);
    const QStringList files = QDir(journal()).entryList(QDir::Files);
    QVERIFY2(files.size() == 1 && files.first().endsWith(u"_Calls.txt"_s), qPrintable(files.join(u' ')));
    // Takes the shared layers' journal hook away again, as it would otherwise outlast this test.
    common::setSystemJournal({});
}

void tst_frmLog::linesGoToTheDayFiles() {
    setLogSetting(u"chkLogSys"_s, u"1"_s);
    setLogSetting(u"chkLogCalls"_s, u"1"_s);
    mdlLog::Start();
    // The day is part of the file names. It is noted before the first line and compared after the
    // last, and the test is skipped if midnight fell between.
    const QDate today = QDate::currentDate();
    mdlLog::WriteSysJournal(u"PlayIt->no device"_s);
    // The shared writer gets source, text and number apart; they must arrive joined as
    // "Wave->cannot play - 7".
    common::writeSystemJournal(u"Wave"_s, u"cannot play"_s, 7);
    mdlLog::WriteCallsJournal(u"ErrDiaryDirs:two\r\nlines"_s);
    common::setSystemJournal({});
    if (QDate::currentDate() != today)
        QSKIP("the day changed during the test");

    // Month and day have no leading zeros: 4 March 2026 gives 3-4-2026.
    const QString day = today.toString(u"M-d-yyyy");
    QFile sys(journal(day + u"_Sys.txt"_s));
    QVERIFY(sys.open(QIODevice::ReadOnly));
    // The anchors span the whole text: two lines in the order written, each with a 12-hour time in
    // front and CR LF behind.
    static const QRegularExpression sysLines(
        uR"(^\d{1,2}:\d\d:\d\d [AP]M : PlayIt->no device\r\n\d{1,2}:\d\d:\d\d [AP]M : Wave->cannot play - 7\r\n$)"_s);
    const QString sysText = QString::fromUtf8(sys.readAll());
    QVERIFY2(sysLines.match(sysText).hasMatch(), qPrintable(sysText));

    QListWidget lines;
    mdlLog::LoadJournalFile(&lines, day + u"_Calls.txt"_s);
    QCOMPARE(lines.count(), 2); // the message's own line break makes two lines
    QVERIFY(lines.item(0)->text().endsWith(u" : ErrDiaryDirs:two"_s));
    QCOMPARE(lines.item(1)->text(), u"lines"_s);
}

void tst_frmLog::listsNewestFirst_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("names");
    // The order goes by date and not by text, which would put 3-4-2026 before 12-16-2026.
    QTest::newRow("system") << int(mdlLog::SystemJournal)
                            << QStringList{u"12-16-2026_Sys.txt"_s, u"12-15-2026_Sys.txt"_s,
                                           u"11-30-2026_Sys.txt"_s, u"3-4-2026_Sys.txt"_s};
    QTest::newRow("calls") << int(mdlLog::CallsJournal) << QStringList{u"1-2-2027_Calls.txt"_s};
    QTest::newRow("web") << int(mdlLog::WebJournal) << QStringList();
    // 1-2-2027 leads because the year counts first, and a name without a date goes to the end.
    // LogDir is in none of the lists.
    QTest::newRow("all, undated last")
        << int(mdlLog::AllJournals)
        << QStringList{u"1-2-2027_Calls.txt"_s, u"12-16-2026_Sys.txt"_s, u"12-15-2026_Sys.txt"_s,
                       u"11-30-2026_Sys.txt"_s, u"3-4-2026_Sys.txt"_s,   u"notes.txt"_s};
}

void tst_frmLog::listsNewestFirst() {
    // Written in mixed order, so the expected order cannot come from the order of creation.
    for (const QString& name :
         {u"11-30-2026_Sys.txt"_s, u"notes.txt"_s, u"12-16-2026_Sys.txt"_s, u"3-4-2026_Sys.txt"_s,
          u"1-2-2027_Calls.txt"_s, u"12-15-2026_Sys.txt"_s, u"LogDir"_s})
        write(name, "x\r\n");
    QFETCH(int, kind);
    QTEST(mdlLog::JournalFileNames(static_cast<mdlLog::JournalKind>(kind)), "names");
}

void tst_frmLog::viewerShowsTheNewestFile() {
    write(u"12-15-2026_Sys.txt"_s, "9:00:00 AM : older\r\n");
    write(u"12-16-2026_Sys.txt"_s, "9:00:00 AM : first\r\n9:00:01 AM : <b>second</b>\r\n");
    write(u"12-17-2026_Calls.txt"_s, "9:00:00 AM : calls\r\n");
    frmLog viewer;
    auto* kinds = viewer.findChild<QComboBox*>(u"cmbWhatToShow"_s);
    auto* files = viewer.findChild<QListWidget*>(u"List1"_s);
    auto* lines = viewer.findChild<QListWidget*>(u"List2"_s);
    // All kinds are shown at first, so the newest file is the calls file, and its lines appear
    // without any selection.
    QCOMPARE(kinds->currentIndex(), int(mdlLog::AllJournals));
    QCOMPARE(itemTexts(files),
             (QStringList{u"12-17-2026_Calls.txt"_s, u"12-16-2026_Sys.txt"_s, u"12-15-2026_Sys.txt"_s}));
    QCOMPARE(itemTexts(lines), QStringList{u"9:00:00 AM : calls"_s});

    // Another kind refills the file list, selects its first row and loads that file's lines.
    kinds->setCurrentIndex(mdlLog::SystemJournal);
    QCOMPARE(files->currentRow(), 0);
    QCOMPARE(itemTexts(lines), (QStringList{u"9:00:00 AM : first"_s, u"9:00:01 AM : <b>second</b>"_s}));
    files->setCurrentRow(1);
    QCOMPARE(itemTexts(lines), QStringList{u"9:00:00 AM : older"_s});

    // A file gone since the listing shows nothing, and the viewer goes on.
    QVERIFY(QFile::remove(journal(u"12-16-2026_Sys.txt"_s)));
    files->setCurrentRow(0);
    QCOMPARE(lines->count(), 0);
}

void tst_frmLog::viewerSavesACopy() {
    FakeDialogs fake;
    // Clears what an earlier dialog may have left in this shared structure, so that the start
    // folder checked below is the default one.
    mdlCommDialog::FileDialog = {};
    write(u"12-16-2026_Sys.txt"_s, "9:00:00 AM : kept\r\n");
    const QTemporaryDir outside;
    // The copy goes to a second temporary directory, apart from the journal.
    fake.saveAnswer = outside.filePath(u"copy.txt"_s);
    frmLog viewer;
    viewer.findChild<QPushButton*>(u"cmdSaveAs"_s)->click();
    QFile copy(fake.saveAnswer);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, line ends included.
    QCOMPARE(copy.readAll(), QByteArray("9:00:00 AM : kept\r\n"));
    QCOMPARE(fake.saved.size(), 1);
    // The dialog is offered the home directory together with the journal file's own name.
    QCOMPARE(fake.saved[0].start, QDir::home().filePath(u"12-16-2026_Sys.txt"_s));
}

void tst_frmLog::viewerDeletesAfterItsQuestion_data() {
    QTest::addColumn<QString>("warn");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    // The answers are message box results: 7 is No, 6 is Yes.
    QTest::newRow("asked, no") << u"1"_s << 7 << true << false;
    QTest::newRow("asked, yes") << u"1"_s << 6 << true << true;
    // The fake stands ready with a No, so the deletion shows that no question was put.
    QTest::newRow("not asked") << u"0"_s << 7 << false << true;
}

void tst_frmLog::viewerDeletesAfterItsQuestion() {
    QFETCH(QString, warn);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    FakeDialogs fake;
    fake.answer = answer;
    setLogSetting(u"chkWornBeforeDelete"_s, warn);
    write(u"12-15-2026_Sys.txt"_s, "older\r\n");
    write(u"12-16-2026_Sys.txt"_s, "newest\r\n");
    frmLog viewer;
    auto* files = viewer.findChild<QListWidget*>(u"List1"_s);
    auto* lines = viewer.findChild<QListWidget*>(u"List2"_s);
    viewer.findChild<QPushButton*>(u"cmdDelete"_s)->click();

    QTEST(!fake.messages.isEmpty(), "asked");
    // The first message may be read only if there is one; the row without a question has none.
    if (!fake.messages.isEmpty()) {
        QCOMPARE(fake.messages[0].prompt, u"Delete 12-16-2026_Sys.txt ?"_s);
        QCOMPARE(fake.messages[0].title, u"Vellumor"_s);
        QVERIFY(fake.messages[0].yesNo);
    }
    QCOMPARE(!QFile::exists(journal(u"12-16-2026_Sys.txt"_s)), deleted);
    // After a deletion the next file takes the selection and its lines are loaded; after a No both
    // stay as they were.
    const QString shown = deleted ? u"12-15-2026_Sys.txt"_s : u"12-16-2026_Sys.txt"_s;
    QCOMPARE(files->currentItem()->text(), shown);
    QCOMPARE(itemTexts(lines), QStringList{deleted ? u"older"_s : u"newest"_s});
}

void tst_frmLog::openingPurgesOldFiles_data() {
    QTest::addColumn<QString>("keep");
    QTest::addColumn<int>("months");
    // The stored value is a position in a list: 0, 1 and 2 keep files for one, two and three
    // months. Here 0 months means that nothing is purged.
    QTest::newRow("one month") << u"0"_s << 1;
    QTest::newRow("two months") << u"1"_s << 2;
    QTest::newRow("three months") << u"2"_s << 3;
    QTest::newRow("forever") << u"3"_s << 0;
    QTest::newRow("not set") << QString() << 0;
}

void tst_frmLog::openingPurgesOldFiles() {
    QFETCH(QString, keep);
    QFETCH(int, months);
    if (!keep.isEmpty())
        setLogSetting(u"cmbLogFor"_s, keep);
    // Against the cut-off of the longest keep time, so that "forever" has something to spare.
    const QDateTime cutOff(QDate::currentDate().addMonths(-(months == 0 ? 3 : months)), QTime(0, 0));
    const auto dated = [this](const QString& name, const QDateTime& when) {
        write(name, "x\r\n");
        // The time is set after the content is written, since writing would renew it, and
        // setFileTime() needs an open file.
        QFile file(journal(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // A file dated exactly at the cut-off goes too, while one 60 seconds younger stays.
    dated(u"at-cutoff.log"_s, cutOff);
    dated(u"old_Sys.txt"_s, cutOff.addDays(-40));
    // Far older than the rest, yet LogDir must survive every keep time.
    dated(u"LogDir"_s, cutOff.addDays(-400));
    dated(u"recent_Sys.txt"_s, cutOff.addSecs(60));

    // Building the viewer is enough to purge; it is never shown here.
    frmLog viewer;
    QStringList left = QDir(journal()).entryList(QDir::Files);
    // The sort is by character code, so the capital L puts LogDir first in the expected lists.
    left.sort();
    const QStringList expected =
        months == 0 ? QStringList{u"LogDir"_s, u"at-cutoff.log"_s, u"old_Sys.txt"_s, u"recent_Sys.txt"_s}
                    : QStringList{u"LogDir"_s, u"recent_Sys.txt"_s};
    QCOMPARE(left, expected);
}

void tst_frmLog::viewerTextsAndRightToLeft() {
    frmLog viewer;
    QCOMPARE(viewer.windowTitle(), mdlTrans::sTrans(631));
    QCOMPARE(viewer.findChild<QComboBox*>(u"cmbWhatToShow"_s)->itemText(3), mdlTrans::sTrans(635));
    QCOMPARE(viewer.findChild<QPushButton*>(u"cmdDelete"_s)->text(), mdlTrans::sTrans(640));
    QCOMPARE(viewer.findChild<QListWidget*>(u"List1"_s)->accessibleName(), mdlTrans::sTrans(637));
    QCOMPARE(viewer.layoutDirection(), Qt::LeftToRight);

    // Read while a window is built, so it is set before the second viewer; init() resets it for
    // the next test.
    mdlTrans::bRTL = true;
    frmLog mirrored;
    QCOMPARE(mirrored.layoutDirection(), Qt::RightToLeft);
    QVERIFY(mirrored.findChild<QLabel*>(u"lblDetails"_s)->alignment() & Qt::AlignRight);
    // Mirrored: the file list stands right of the lines.
    mirrored.resize(600, 400);
    // The layout gives the lists their real places only once the window is shown, and their x
    // values are compared next.
    mirrored.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mirrored));
    QVERIFY(mirrored.findChild<QListWidget*>(u"List1"_s)->x() >
            mirrored.findChild<QListWidget*>(u"List2"_s)->x());
}

QTEST_MAIN(tst_frmLog)
#include "tst_frmLog.moc"
