/*
 * Runs truncation, date folders, sound import, file export and the common dialogs on real files in
 * two temporary folders, one as the program's home and one for places the user picks. Each test
 * sets the answers in a FakeDialogs object, calls the routine, then compares the files on disk and
 * the requests the fake recorded. The remembered file dialog choice and the journal switch are
 * global, so init sets both again before each test and each data row.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "FakeDialogs.h"
#include "Journal.h"
#include "mdlCommDialog.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

// The file routines on disk, their dialogs answered by the fake.
class tst_FileRoutines final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void truncateFile();
    void ensureDateFoldersMakesTodaysFolder();
    void ensureDateFoldersJournalsWhatItCannotMake();
    void importCopiesTheChosenFile();
    void importCancelledOrFailed();
    void importOfTheTargetItselfCopiesNothing();
    void exportCopiesToTheChosenName();
    void exportAsksBeforeReplacing_data();
    void exportAsksBeforeReplacing();
    void exportTextOnlyMakesAnEmptyFile();
    void dialogsStartAtTheLastChoiceOrHome();
    void colourIsKeptAndGivenAsBgr();

private:
    QString home(const QString& relative = {}) const { return m_home->filePath(relative); }
    void write(const QString& path, const QByteArray& bytes) const;
    QByteArray read(const QString& path) const;

    std::unique_ptr<QTemporaryDir> m_home;
    // Files the user chooses or saves go here, apart from the program's folder, so a copy landing
    // in the wrong place shows up.
    std::unique_ptr<QTemporaryDir> m_outside;
};

// Replaces the whole content, and the byte count is compared so that a partial write does not pass
// as a prepared file.
void tst_FileRoutines::write(const QString& path, const QByteArray& bytes) const {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives a marker instead of empty bytes. The export of an empty file
// relies on this to tell an empty file from none at all.
QByteArray tst_FileRoutines::read(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void tst_FileRoutines::init() {
    m_home = std::make_unique<QTemporaryDir>();
    m_outside = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_outside->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    QVERIFY(QDir(home()).mkpath(u"Journal"_s));
    QVERIFY(QDir(home()).mkpath(u"Sound"_s));
    // One test below turns this off, so it has to be turned on again for the others.
    mdlLog::bLogCalls = 1;
    // Forgets the last chosen folder. Otherwise a dialog would start in a place left by an earlier
    // test instead of the home folder.
    mdlCommDialog::FileDialog = {};
    // The question before replacing a file is text 641 of the English file.
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_FileRoutines::truncateFile() {
    const QString path = home(u"Data"_s);
    // Three blocks of 467 bytes, 1401 in all, are cut to the first block. The path given next has
    // a backslash and other capitals than the file, and still has to find it.
    write(path, QByteArray(467 * 3, 'x'));
    mdlFunctions::TruncateFile(m_home->path() + u"\\DATA"_s, 467);
    QCOMPARE(QFileInfo(path).size(), 467);
    mdlFunctions::TruncateFile(path, 0);
    QCOMPARE(QFileInfo(path).size(), 0);
    // Truncating a file that is not there must not create it.
    mdlFunctions::TruncateFile(home(u"missing"_s), 10);
    QVERIFY(!QFile::exists(home(u"missing"_s)));
}

void tst_FileRoutines::ensureDateFoldersMakesTodaysFolder() {
    QVERIFY(QDir(home()).mkpath(u"Data/Log"_s));
    // The date is read before the call and compared again after it, so a run across midnight is
    // skipped instead of failing on the wrong folder name.
    const QDate today = QDate::currentDate();
    QVERIFY(mdlFunctions::EnsureDateFolders(m_home->path() + u"\\Data\\Log\\"_s));
    if (QDate::currentDate() != today)
        QSKIP("the day changed during the test");
    // Month and day have two digits: 4 March 2026 gives Data/Log/2026/03/04.
    QVERIFY(QFileInfo(home(u"Data/Log/"_s + today.toString(u"yyyy/MM/dd"))).isDir());
    // Already there: nothing more is made and nothing is journalled.
    QVERIFY(mdlFunctions::EnsureDateFolders(m_home->path() + u"\\Data\\Log\\"_s));
    QVERIFY(QDir(home(u"Journal"_s)).isEmpty());
}

void tst_FileRoutines::ensureDateFoldersJournalsWhatItCannotMake() {
    // A file holds the year's name: the month and the day cannot be made, and each failure is journalled.
    QVERIFY(QDir(home()).mkpath(u"Data/Log"_s));
    const QDate today = QDate::currentDate();
    // The year's name now exists as a plain file, so nothing can be made below it.
    write(home(u"Data/Log/"_s + today.toString(u"yyyy")), "not a folder");
    QVERIFY(!mdlFunctions::EnsureDateFolders(m_home->path() + u"\\Data\\Log\\"_s));
    const QStringList lines = QString::fromUtf8(read(common::journalFile(today, u"_Calls.txt"_s)))
                                  .split(u"\r\n"_s, Qt::SkipEmptyParts);
    if (QDate::currentDate() != today)
        QSKIP("the day changed during the test");
    // One line for the month and one for the day. The year adds none, because its name is already
    // taken and it is not made.
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines)
        QVERIFY2(line.contains(u" : ErrDiaryDirs:"_s) && line.endsWith(u" - 20"_s), qPrintable(line));

    // With the calls journal off the same failures write nothing.
    QVERIFY(QFile::remove(common::journalFile(today, u"_Calls.txt"_s)));
    mdlLog::bLogCalls = 0;
    QVERIFY(!mdlFunctions::EnsureDateFolders(m_home->path() + u"\\Data\\Log\\"_s));
    QVERIFY(QDir(home(u"Journal"_s)).isEmpty());
}

void tst_FileRoutines::importCopiesTheChosenFile() {
    FakeDialogs fake;
    const QString chosen = m_outside->filePath(u"ring.wav"_s);
    write(chosen, "RIFF new");
    // The old sound is longer, 16 bytes against 8, so the exact comparison below also shows that
    // no tail of it is left behind.
    write(home(u"Sound/ring.wav"_s), "RIFF old, longer");
    fake.openAnswer = chosen;
    // The answer is the bare file name without its folder, in the form the sound lists show.
    QCOMPARE(mdlFunctions::ImportSoundFile(nullptr, m_home->path() + u"\\sound\\"_s), u"ring.wav"_s);
    QCOMPARE(read(home(u"Sound/ring.wav"_s)), QByteArray("RIFF new"));
    QCOMPARE(fake.opened.size(), 1);
    QCOMPARE(fake.opened[0].title, u"Add Sound"_s);
    QCOMPARE(fake.opened[0].filter, u"wav (*.wav)"_s);
}

void tst_FileRoutines::importCancelledOrFailed() {
    FakeDialogs fake;
    // No answer is set in the fake yet, which stands for the user cancelling.
    QCOMPARE(mdlFunctions::ImportSoundFile(nullptr, m_home->path() + u"\\Sound\\"_s), QString());
    // A chosen file that cannot be read gives no name, and nothing lands in the folder.
    fake.openAnswer = m_outside->filePath(u"gone.wav"_s);
    QCOMPARE(mdlFunctions::ImportSoundFile(nullptr, m_home->path() + u"\\Sound\\"_s), QString());
    // Nor does a target folder that is not there.
    write(m_outside->filePath(u"ring.wav"_s), "RIFF");
    fake.openAnswer = m_outside->filePath(u"ring.wav"_s);
    QCOMPARE(mdlFunctions::ImportSoundFile(nullptr, m_home->path() + u"\\Nowhere\\"_s), QString());
    // Checked once after all three attempts, so it covers the cancelled one and both failures.
    QVERIFY(QDir(home(u"Sound"_s)).isEmpty());
}

// Source and target are the same file here. Opening the target for writing would empty the source
// before it was read, so the routine has to notice this, yet it still returns the name as for a
// normal import.
void tst_FileRoutines::importOfTheTargetItselfCopiesNothing() {
    FakeDialogs fake;
    write(home(u"Sound/ring.wav"_s), "RIFF kept");
    fake.openAnswer = home(u"Sound/ring.wav"_s);
    QCOMPARE(mdlFunctions::ImportSoundFile(nullptr, m_home->path() + u"\\Sound\\"_s), u"ring.wav"_s);
    QCOMPARE(read(home(u"Sound/ring.wav"_s)), QByteArray("RIFF kept"));
    // Hidden files are listed too, so a temporary copy left in the folder would be found.
    QCOMPARE(QDir(home(u"Sound"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"ring.wav"_s});
}

void tst_FileRoutines::exportCopiesToTheChosenName() {
    FakeDialogs fake;
    write(home(u"Journal/3-4-2026_Sys.txt"_s), "line\r\n");
    fake.saveAnswer = m_outside->filePath(u"copy"_s);
    mdlFunctions::ExportFileAs(m_home->path() + u"\\Journal\\3-4-2026_Sys.txt"_s, nullptr, u"txt"_s, false);
    QCOMPARE(read(m_outside->filePath(u"copy"_s)), QByteArray("line\r\n")); // no extension is added
    QCOMPARE(fake.saved.size(), 1);
    QCOMPARE(fake.saved[0].title, u"Save"_s);
    QCOMPARE(fake.saved[0].filter, u"txt (*.txt)"_s);
    // With no earlier choice the dialog proposes the source's own name in the user's home folder.
    QCOMPARE(fake.saved[0].start, QDir::home().filePath(u"3-4-2026_Sys.txt"_s));
    QVERIFY(fake.messages.isEmpty());

    // Cancelled, or nothing to export: nothing happens.
    fake.saveAnswer.clear();
    // A cancelled export still opens the dialog, while an empty source path returns before it.
    // That is why the count goes from 1 to 2 and not to 3.
    mdlFunctions::ExportFileAs(m_home->path() + u"\\Journal\\3-4-2026_Sys.txt"_s, nullptr, u"txt"_s, false);
    mdlFunctions::ExportFileAs(QString(), nullptr, u"txt"_s, false);
    QCOMPARE(fake.saved.size(), 2);
    QCOMPARE(QDir(m_outside->path()).entryList(QDir::Files), QStringList{u"copy"_s});
}

void tst_FileRoutines::exportAsksBeforeReplacing_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("yes replaces") << int(mdlFunctions::AnswerYes) << QByteArray("RIFF call");
    QTest::newRow("no keeps") << int(mdlFunctions::AnswerNo) << QByteArray("older file");
}

void tst_FileRoutines::exportAsksBeforeReplacing() {
    QFETCH(int, answer);
    FakeDialogs fake;
    write(home(u"call.wav"_s), "RIFF call");
    const QString target = m_outside->filePath(u"call.wav"_s);
    write(target, "older file");
    fake.saveAnswer = target;
    // This answers the yes or no question about replacing; saveAnswer above answers the file
    // dialog.
    fake.answer = answer;
    mdlFunctions::ExportFileAs(m_home->path() + u"\\call.wav"_s, nullptr, u"wav"_s, false);
    QTEST(read(target), "result");
    QCOMPARE(fake.messages.size(), 1);
    QVERIFY(fake.messages[0].yesNo);
    // The question has to name the full path, so the user can see which file would be lost.
    QVERIFY2(fake.messages[0].prompt.contains(target), qPrintable(fake.messages[0].prompt));
    // The program asks itself: the dialog was told not to.
    QVERIFY(!fake.saved[0].confirmOverwrite);
}

// With the last argument true nothing is copied: the extension is added to the chosen name, report
// becoming report.txt, and an empty file is made there for the caller to fill.
void tst_FileRoutines::exportTextOnlyMakesAnEmptyFile() {
    FakeDialogs fake;
    write(home(u"call.wav"_s), "RIFF call");
    fake.saveAnswer = m_outside->filePath(u"report"_s);
    mdlFunctions::ExportFileAs(m_home->path() + u"\\call.wav"_s, nullptr, u"txt"_s, true);
    QCOMPARE(read(m_outside->filePath(u"report.txt"_s)), QByteArray());
    // A file already under the extended name keeps its content, and no question is asked about it.
    write(m_outside->filePath(u"report.txt"_s), "kept");
    mdlFunctions::ExportFileAs(m_home->path() + u"\\call.wav"_s, nullptr, u"txt"_s, true);
    QCOMPARE(read(m_outside->filePath(u"report.txt"_s)), QByteArray("kept"));
    QVERIFY(!QFile::exists(m_outside->filePath(u"report"_s)));
    QVERIFY(fake.messages.isEmpty());
}

void tst_FileRoutines::dialogsStartAtTheLastChoiceOrHome() {
    FakeDialogs fake;
    // Nothing chosen yet: the owner's home folder, not the folder the program was started in.
    const QString sounds = m_outside->filePath(u"sounds"_s);
    // The folder must really exist, because a remembered folder is used only while it is there.
    // The sound file in it is never created, as the dialogs need just its path.
    QVERIFY(QDir().mkpath(sounds));
    fake.openAnswer = sounds + u"/ring.wav"_s;
    mdlCommDialog::FileDialogResult result = mdlCommDialog::ShowOpen(nullptr, true);
    QCOMPARE(fake.opened[0].start, QDir::homePath());
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Count, 1);
    // The folder ends with a slash, so a name from Files can be appended directly.
    QCOMPARE(result.Folder, sounds + u'/');
    QCOMPARE(result.Files, QStringList{u"ring.wav"_s});
    fake.openAnswer = m_outside->filePath(u"ring.wav"_s);
    result = mdlCommDialog::ShowOpen(nullptr, true);
    QCOMPARE(result.Folder, m_outside->path() + u'/');
    // The open dialog starts at the whole path of the last file, whereas the save dialog below
    // takes just its folder and adds the proposed name.
    QCOMPARE(fake.opened[1].start, sounds + u"/ring.wav"_s);

    // The save dialog proposes its name in the folder chosen last, by either dialog.
    fake.saveAnswer.clear();
    result = mdlCommDialog::ShowSave(nullptr, u"x.wav"_s, true);
    QCOMPARE(fake.saved[0].start, m_outside->filePath(u"x.wav"_s));
    QVERIFY(result.Cancelled);
    // A cancelled dialog gives an empty result, so nothing from the choice before it can be
    // mistaken for a new one.
    QCOMPARE(result.Count, 0);
    QVERIFY(result.Folder.isEmpty() && result.Files.isEmpty());
    // Flags left 0: the save dialog asks before replacing.
    QVERIFY(fake.saved[0].confirmOverwrite);
    // That folder gone: the home folder again.
    fake.saveAnswer = sounds + u"/y.wav"_s;
    mdlCommDialog::ShowSave(nullptr, u"y.wav"_s, true);
    // The save just made has turned this into the remembered folder. Once it is removed, both
    // dialogs have to fall back to the home folder.
    QVERIFY(QDir(sounds).removeRecursively());
    mdlCommDialog::ShowSave(nullptr, u"z.wav"_s, true);
    QCOMPARE(fake.saved[2].start, QDir::home().filePath(u"z.wav"_s));
    mdlCommDialog::ShowOpen(nullptr, true);
    QCOMPARE(fake.opened[2].start, QDir::homePath());
}

void tst_FileRoutines::colourIsKeptAndGivenAsBgr() {
    FakeDialogs fake;
    fake.colorAnswer = QColor(0x12, 0x34, 0x56);
    mdlCommDialog::ColorDialogResult result = mdlCommDialog::ShowColor(nullptr, false);
    QVERIFY(!result.Cancelled);
    // Red sits in the lowest byte: red 0x12, green 0x34 and blue 0x56 become 0x563412, the reverse
    // of the usual RRGGBB order.
    QCOMPARE(result.Color, 0x563412);
    fake.colorAnswer.reset();
    result = mdlCommDialog::ShowColor(nullptr, false);
    QVERIFY(result.Cancelled);
    // No colour can be -1, as the three bytes reach from 0 to 0xFFFFFF.
    QCOMPARE(result.Color, -1);
    QCOMPARE(fake.colorsOffered.size(), 2);
    // Black is offered until a colour has been chosen. Since init does not reset the remembered
    // colour, a further test that picks one before this would change what is offered here.
    QCOMPARE(fake.colorsOffered[0], QColor(Qt::black));
    QCOMPARE(fake.colorsOffered[1], QColor(0x12, 0x34, 0x56));
}

QTEST_MAIN(tst_FileRoutines)
#include "tst_FileRoutines.moc"
