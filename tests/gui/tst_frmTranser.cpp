/*
 * Drives the Translator window through its own buttons, lists and grid, and checks both what it
 * shows and the bytes it leaves on disk. Before each test init builds a fresh home folder with
 * three language files and a FakeDialogs that records messages; open then creates the window on
 * them, and cleanup destroys it. Windows that block in a modal loop are answered through
 * withModals, while plain messages are read from m_dialogs. The edit copy in mdlTrans::sTransEdit
 * is compared with the files.
 */
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FakeDialogs.h"
#include "RegistryRoutines.h"
#include "frmTransFile.h"
#include "frmTranser.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString AlreadyExists = u"Translation name already exist"_s;
const QString NotAFileName =
    u"Translation name is not a valid file name (it can't begin with \".\" or hold \\ / : * ? \" < > |)"_s;
const QString BasicOnly = u"Can't edit/delete basic translations"_s;

// 1000 lines with the given ones filled, each ended by CR LF.
QByteArray languageFile(const QMap<int, QString>& lines) {
    QByteArray bytes;
    // A line that isn't in the map comes out empty, since QMap::value gives a default QString, but
    // it still gets its CR LF. So {{1, "1"}} makes "1" followed by 999 empty lines, and a text's
    // line number stays fixed.
    for (int n = 1; n <= 1000; ++n)
        bytes += lines.value(n).toUtf8() + "\r\n";
    return bytes;
}

// The source: headings at lines 2 and 40, "LTR" on line 10 and "RTL" on 20, line 15 empty, texts up
// to line 60.
QMap<int, QString> sourceLines() {
    QMap<int, QString> lines;
    for (int n = 1; n <= 60; ++n)
        lines[n] = u"text %1"_s.arg(n);
    lines[2] = u"''Menus"_s;
    lines[10] = u"LTR"_s;
    lines[15].clear();
    lines[20] = u"RTL"_s;
    lines[40] = u"''Messages"_s;
    return lines;
}

} // namespace

// The Translator: its grid, editing one text, and making, renaming and deleting translations.
class tst_frmTranser final : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init and cleanup around each test function, and again for each row of its _data
    // function, so a row doesn't see the files of the one before.
    void init();
    void cleanup();
    void rows();
    void headingsShowWhole();
    void editOneText_data();
    void editOneText();
    void failedSaveKeepsTheText();
    void newTranslation_data();
    void newTranslation();
    void renameAndDirection_data();
    void renameAndDirection();
    void basicTranslations();
    void deleteUserTranslation();
    void filesAreNeverReplaced();

private:
    QString trans(const QString& name) const { return m_home->filePath(u"Trans/"_s + name); }
    QByteArray bytes(const QString& name) const;
    // Splitting at LF leaves the CR on each piece and one empty piece after the last line. A whole
    // language file gives 1001 items, and line n is item n - 1.
    QList<QByteArray> lines(const QString& name) const { return bytes(name).split('\n'); }
    void write(const QString& name, const QByteArray& content) const;
    frmTranser& open();
    void choose(const char* list, const QString& name);
    // Takes a row counted from 1, as the tables of expected rows do, but a column counted from 0.
    // A cell without an item reads as an empty string, so a blank cell and a missing one compare
    // alike.
    QString cell(int row, int column) const {
        return grid().item(row - 1, column) ? grid().item(row - 1, column)->text() : QString();
    }
    QTableWidget& grid() const { return *m_translator->findChild<QTableWidget*>(u"vbalGrid1"_s); }
    QComboBox& list(const char* name) const {
        return *m_translator->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    void click(const char* button) {
        m_translator->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    // Runs the action while each modal window that comes up is handed to answer, then closed if the
    // answer left it open. The object names of the windows, in order.
    QStringList withModals(const std::function<void()>& action, const std::function<void(QDialog&)>& answer);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<frmTranser> m_translator;
};

QByteArray tst_frmTranser::bytes(const QString& name) const {
    QFile file(trans(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_frmTranser::write(const QString& name, const QByteArray& content) const {
    QFile file(trans(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

void tst_frmTranser::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    // QFile doesn't create missing folders, so Trans has to exist before the first write.
    QVERIFY(QDir(m_home->path()).mkdir(u"Trans"_s));
    write(u"Source.txt"_s, languageFile(sourceLines()));
    write(u"Mine.txt"_s, languageFile({{1, u"1"_s},
                                       {2, u"''Menus"_s},
                                       {3, u"trans 3"_s},
                                       {10, u"LTR"_s},
                                       {40, u"''Messages"_s},
                                       {41, u"trans 41"_s}}));
    write(u"Basic.txt"_s, languageFile({{1, u"Basique"_s}, {3, u"base 3"_s}, {10, u"LTR"_s}}));
    // The stored name differs from Source.txt in case, and rows still expects Source.txt to be
    // chosen, so the match has to ignore case.
    QVERIFY(RegistryRoutines(u"Language"_s).SetRegistryValue(u"Select"_s, u"source.TXT"_s));
    m_dialogs = std::make_unique<FakeDialogs>();
}

void tst_frmTranser::cleanup() {
    // The window goes while the dialogs still exist. m_home stays until the next init replaces it,
    // and QTemporaryDir then removes the old folder.
    m_translator.reset();
    m_dialogs.reset();
}

frmTranser& tst_frmTranser::open() {
    m_translator = std::make_unique<frmTranser>();
    return *m_translator;
}

void tst_frmTranser::choose(const char* name, const QString& file) {
    QComboBox& combo = list(name);
    // By default findText compares the whole text with its case. When the name isn't listed, the
    // check leaves this helper before setCurrentIndex(-1) could clear the choice; the calling test
    // goes on with the failure recorded.
    const int index = combo.findText(file);
    QVERIFY2(index >= 0, qPrintable(file));
    combo.setCurrentIndex(index);
}

QStringList tst_frmTranser::withModals(const std::function<void()>& action,
                                       const std::function<void(QDialog&)>& answer) {
    QStringList seen;
    QPointer<QDialog> answered;
    QTimer timer;
    // A modal window runs its own event loop inside action(), and an interval of 0 lets the timer
    // fire there as soon as no other events wait. Without it action() would block until a user
    // closed the window.
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == answered)
            return;
        // Noted before answer runs, so later ticks pass over the same window. The QPointer turns
        // null when the window is destroyed, so a second window that gets the same address still
        // counts as new.
        answered = dialog;
        seen << dialog->objectName();
        answer(*dialog);
        // Closing what the answer left open ends the modal loop and lets action() return. A
        // refused name, for example, leaves its window up.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start();
    action();
    return seen;
}

void tst_frmTranser::rows() {
    open();
    QCOMPARE(m_translator->windowTitle(), u"Translator"_s);
    QCOMPARE(list("cmbSource").currentText(), u"Source.txt"_s);
    QCOMPARE(list("cmbSource").count(), 3);
    QCOMPARE(list("cmbTrans").currentText(), u"Basic.txt"_s);
    choose("cmbTrans", u"Mine.txt"_s);

    // Lines 1 to 60 but 10 (no row) and 15 (empty); the headings' and the direction line's rows are blank.
    QCOMPARE(grid().rowCount(), 58);
    QCOMPARE(m_translator->findChild<QLabel*>(u"lblRowCount"_s)->text(), u"58"_s);
    QCOMPARE(grid().currentRow(), 0);
    const QStringList header = {u"Code"_s, u"Category"_s, u"Source"_s, u"Trans"_s};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(grid().horizontalHeaderItem(column)->text(), header.at(column));
    struct Expected {
        int row;
        QStringList cells;
    };
    const QList<Expected> expected = {
        {1, {u"1"_s, QString(), u"text 1"_s, u"1"_s}},
        {2, {QString(), QString(), QString(), QString()}},
        {3, {u"3"_s, u"''Menus"_s, u"text 3"_s, u"trans 3"_s}},
        {9, {u"9"_s, u"''Menus"_s, u"text 9"_s, QString()}},
        {10, {u"11"_s, u"''Menus"_s, u"text 11"_s, QString()}},
        {14, {u"16"_s, u"''Menus"_s, u"text 16"_s, QString()}},
        {18, {QString(), QString(), QString(), QString()}},
        {37, {u"39"_s, u"''Menus"_s, u"text 39"_s, QString()}},
        {38, {QString(), QString(), QString(), QString()}},
        {39, {u"41"_s, u"''Messages"_s, u"text 41"_s, u"trans 41"_s}},
        {58, {u"60"_s, u"''Messages"_s, u"text 60"_s, QString()}},
    };
    for (const Expected& row : expected) {
        for (int column = 0; column < 4; ++column)
            QVERIFY2(
                cell(row.row, column) == row.cells.at(column),
                qPrintable(u"row %1 column %2: %3"_s.arg(row.row).arg(column).arg(cell(row.row, column))));
    }
    // The edit copy is the translation file, line by line.
    QCOMPARE(mdlTrans::sTransEdit[1], u"1"_s);
    QCOMPARE(mdlTrans::sTransEdit[10], u"LTR"_s);
    QCOMPARE(mdlTrans::sTransEdit[41], u"trans 41"_s);
    QCOMPARE(mdlTrans::sTransEdit[42], QString());

    // A double-click on a blank heading row opens nothing; on a text row it opens its text.
    m_translator->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_translator.get()));
    const auto doubleClick = [this](int row) {
        // A blank row may have no item to scroll to; the item of the row below then brings the
        // place into view. As row is counted from 1, item(row, 0) is that next row.
        grid().scrollToItem(grid().item(row - 1, 0) ? grid().item(row - 1, 0) : grid().item(row, 0));
        const QRect place = grid().visualRect(grid().model()->index(row - 1, 2));
        // As the desktop delivers it: a click, then the double-click in its place.
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, place.center());
    };
    QCOMPARE(withModals([&] { doubleClick(2); }, [](QDialog&) {}), QStringList());
    // Index 1 is the heading row 2 that was just double-clicked, so the edit button must refuse it
    // as well.
    grid().setCurrentCell(1, 0);
    QCOMPARE(withModals([&] { click("cmdEditValue"); }, [](QDialog&) {}), QStringList());
    QString source;
    QCOMPARE(withModals([&] { doubleClick(39); },
                        [&](QDialog& edit) {
                            source = edit.findChild<QLabel*>(u"lblCode"_s)->text() + u' ' +
                                     edit.findChild<QLabel*>(u"lblCat"_s)->text() + u' ' +
                                     edit.findChild<QPlainTextEdit*>(u"txtSrc"_s)->toPlainText() + u' ' +
                                     edit.findChild<QPlainTextEdit*>(u"txtTrn"_s)->toPlainText();
                        }),
             QStringList{u"frmTrans"_s});
    QCOMPARE(source, u"41 ''Messages text 41 trans 41"_s);
}

void tst_frmTranser::headingsShowWhole() {
    const QString heading = u"''Call details, the call controller and the dialer"_s;
    write(u"Long.txt"_s,
          languageFile({{1, u"1"_s}, {10, u"LTR"_s}, {649, heading}, {650, u"Call Details"_s}}));
    open();
    choose("cmbSource", u"Long.txt"_s);
    QCOMPARE(cell(grid().rowCount(), 1), heading);
    // The category column is wide enough for its longest heading, and stays so for a shorter one.
    const int needed = grid().fontMetrics().horizontalAdvance(heading);
    // The column has to be strictly wider than the bare text, as a cell also needs room for its
    // margins.
    QVERIFY2(grid().columnWidth(1) > needed,
             qPrintable(u"%1 <= %2"_s.arg(grid().columnWidth(1)).arg(needed)));
    choose("cmbSource", u"Source.txt"_s);
    QVERIFY(grid().columnWidth(1) > needed);
}

void tst_frmTranser::editOneText_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("typed"); // parts typed with Enter between them
    QTest::addColumn<QString>("saved");
    QTest::newRow("a text") << u"Mine.txt"_s << 3 << 3 << QStringList{u"Bonjour"_s} << u"Bonjour"_s;
    // A translation takes one line of its file, so Enter is stored as one blank: "Bon", Enter,
    // "jour" is saved as "Bon jour". A stored break would shift the lines after it.
    QTest::newRow("typed with a line break")
        << u"Mine.txt"_s << 39 << 41 << QStringList{u"Bon"_s, u"jour"_s} << u"Bon jour"_s;
    QTest::newRow("an empty text filled") << u"Mine.txt"_s << 58 << 60 << QStringList{u"Zoë"_s} << u"Zoë"_s;
    // A basic translation is locked against renaming and deleting, but its texts can still be
    // edited.
    QTest::newRow("a basic translation's text")
        << u"Basic.txt"_s << 3 << 3 << QStringList{u"Salut"_s} << u"Salut"_s;
}

void tst_frmTranser::editOneText() {
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, line);
    QFETCH(QStringList, typed);
    QFETCH(QString, saved);
    const QList<QByteArray> before = lines(file);
    open();
    choose("cmbTrans", file);
    grid().setCurrentCell(row - 1, 0);
    const QStringList seen = withModals([&] { click("cmdEditValue"); },
                                        [&](QDialog& edit) {
                                            auto* box = edit.findChild<QPlainTextEdit*>(u"txtTrn"_s);
                                            box->clear();
                                            for (qsizetype i = 0; i < typed.size(); ++i) {
                                                if (i > 0)
                                                    QTest::keyClick(box, Qt::Key_Return);
                                                box->insertPlainText(typed.at(i));
                                            }
                                            edit.findChild<QPushButton*>(u"cmdOK"_s)->click();
                                        });
    QCOMPARE(seen, QStringList{u"frmTrans"_s});

    const QList<QByteArray> after = lines(file);
    QCOMPARE(after.size(), 1001);
    for (int n = 1; n <= 1000; ++n) {
        // The edited line has to be the new text with its CR; the other 999 must keep the same
        // bytes as before.
        if (n == line)
            QCOMPARE(after.at(n - 1), saved.toUtf8() + '\r');
        else
            QVERIFY2(after.at(n - 1) == before.at(n - 1), qPrintable(u"line %1"_s.arg(n)));
    }
    // The grid shows the saved text on the same row, selected again.
    QCOMPARE(cell(row, 3), saved);
    QCOMPARE(grid().currentRow(), row - 1);
}

void tst_frmTranser::failedSaveKeepsTheText() {
    open();
    choose("cmbTrans", u"Mine.txt"_s);
    grid().setCurrentCell(2, 0);
    bool stayed = false;
    withModals([&] { click("cmdEditValue"); },
               [&](QDialog& edit) {
                   // The file can no longer be written: a folder took its name.
                   QVERIFY(QFile::remove(trans(u"Mine.txt"_s)));
                   // A folder can't be opened for writing whatever rights the user has, so the
                   // save fails even for a user who could write to a read-only file.
                   QVERIFY(QDir(trans({})).mkdir(u"Mine.txt"_s));
                   edit.findChild<QPlainTextEdit*>(u"txtTrn"_s)->setPlainText(u"lost?"_s);
                   edit.findChild<QPushButton*>(u"cmdOK"_s)->click();
                   // Read inside the answer, because withModals closes the window right after it.
                   stayed = edit.isVisible();
               });
    QVERIFY(stayed);
    QCOMPARE(m_dialogs->messages.value(0).prompt, u"Translation file could not be written"_s);
    // The text that was not saved does not go out with the next one.
    QCOMPARE(mdlTrans::sTransEdit[3], u"trans 3"_s);
    // The filter takes files only, so the folder Mine.txt isn't listed. Hidden files are included,
    // so a leftover temporary file would show.
    QCOMPARE(QDir(trans({})).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"Basic.txt"_s, u"Source.txt"_s}));
}

void tst_frmTranser::newTranslation_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<QString>("message");
    QTest::newRow("right to left") << u"Fresh.txt"_s << true << QString();
    QTest::newRow("left to right") << u"Plain"_s << false << QString();
    QTest::newRow("a listed name in other case") << u"mine.TXT"_s << false << AlreadyExists;
    // An empty name counts as taken here, while renaming to an empty name reports that it isn't a
    // valid file name.
    QTest::newRow("no name") << QString() << false << AlreadyExists;
    // Trans lies directly in the home folder, so this name would put Up.txt beside it; the test
    // looks there too.
    QTest::newRow("outside the folder") << u"../Up.txt"_s << false << NotAFileName;
    QTest::newRow("a separator") << u"a\\b.txt"_s << false << NotAFileName;
    QTest::newRow("a colon") << u"a:b.txt"_s << false << NotAFileName;
    QTest::newRow("a dot") << u"."_s << false << NotAFileName;
    QTest::newRow("hidden") << u".fr"_s << false << NotAFileName;
}

void tst_frmTranser::newTranslation() {
    QFETCH(QString, name);
    QFETCH(bool, rtl);
    QFETCH(QString, message);
    open();
    const QByteArray mine = bytes(u"Mine.txt"_s);
    bool stayed = false;
    const QStringList seen = withModals([&] { click("cmdNew"); },
                                        [&](QDialog& naming) {
                                            QCOMPARE(naming.findChild<QLineEdit*>()->text(), QString());
                                            QVERIFY(!naming.findChild<QCheckBox*>()->isChecked());
                                            QTest::keyClicks(naming.findChild<QLineEdit*>(), name);
                                            naming.findChild<QCheckBox*>()->setChecked(rtl);
                                            naming.findChild<QPushButton*>(u"cmdOK"_s)->click();
                                            stayed = naming.isVisible();
                                        });
    QCOMPARE(seen, QStringList{u"frmTransFile"_s});
    // A filled message column marks the refused names. For these the window stays open, exactly
    // one message comes up, and the folder still holds just the three files from init.
    if (!message.isEmpty()) {
        QVERIFY(stayed);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().prompt, message);
        QCOMPARE(QDir(trans({})).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(!QFile::exists(m_home->filePath(u"Up.txt"_s)));
        QCOMPARE(bytes(u"Mine.txt"_s), mine);
        return;
    }
    QVERIFY(!stayed);
    QVERIFY(m_dialogs->messages.isEmpty());
    QMap<int, QString> made = {{1, u"1"_s}, {10, rtl ? u"RTL"_s : u"LTR"_s}};
    QCOMPARE(bytes(name), languageFile(made));
    // Listed, chosen and editable at once; the source list goes to its first entry.
    QCOMPARE(list("cmbTrans").currentText(), name);
    QCOMPARE(list("cmbSource").currentText(), u"Basic.txt"_s);
    QCOMPARE(list("cmbSource").count(), 4);
    QVERIFY(frmTranser::TransEditable(name));
    QCOMPARE(frmTranser::IsRTL(name), rtl);
    QCOMPARE(cell(1, 3), u"1"_s);
    QCOMPARE(cell(1, 2), u"Basique"_s);
}

void tst_frmTranser::renameAndDirection_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("file"); // the translation's file afterwards
    QTest::newRow("new name, right to left") << u"Yours.txt"_s << true << QString() << u"Yours.txt"_s;
    QTest::newRow("same name, right to left") << u"Mine.txt"_s << true << QString() << u"Mine.txt"_s;
    // Differs from the current name only in case: the file keeps its old spelling, and the
    // direction is still saved.
    QTest::newRow("same name in other case") << u"MINE.TXT"_s << true << QString() << u"Mine.txt"_s;
    QTest::newRow("same name, same direction") << u"Mine.txt"_s << false << QString() << u"Mine.txt"_s;
    QTest::newRow("onto another translation") << u"basic.txt"_s << true << AlreadyExists << u"Mine.txt"_s;
    QTest::newRow("onto an unlisted file") << u".Hidden"_s << true << NotAFileName << u"Mine.txt"_s;
    QTest::newRow("no name") << QString() << true << NotAFileName << u"Mine.txt"_s;
    QTest::newRow("a path") << u"sub/Mine.txt"_s << true << NotAFileName << u"Mine.txt"_s;
}

void tst_frmTranser::renameAndDirection() {
    QFETCH(QString, name);
    QFETCH(bool, rtl);
    QFETCH(QString, message);
    QFETCH(QString, file);
    const QList<QByteArray> before = lines(u"Mine.txt"_s);
    const QByteArray basic = bytes(u"Basic.txt"_s);
    open();
    choose("cmbTrans", u"Mine.txt"_s);
    bool stayed = false;
    const QStringList seen = withModals([&] { click("cmdEdit"); },
                                        [&](QDialog& naming) {
                                            auto* box = naming.findChild<QLineEdit*>();
                                            QCOMPARE(box->text(), u"Mine.txt"_s);
                                            QVERIFY(!naming.findChild<QCheckBox*>()->isChecked());
                                            box->clear();
                                            QTest::keyClicks(box, name);
                                            naming.findChild<QCheckBox*>()->setChecked(rtl);
                                            naming.findChild<QPushButton*>(u"cmdOK"_s)->click();
                                            stayed = naming.isVisible();
                                        });
    QCOMPARE(seen, QStringList{u"frmTransFile"_s});
    QCOMPARE(bytes(u"Basic.txt"_s), basic);
    QStringList files = {u"Basic.txt"_s, file, u"Source.txt"_s};
    // By default entryList sorts by name without regard to case, so the expected names are put in
    // the same order: Yours.txt comes last, but Mine.txt stands between the other two. The
    // comparison also shows that the old name is gone after a rename.
    files.sort(Qt::CaseInsensitive);
    QCOMPARE(QDir(trans({})).entryList(QDir::Files | QDir::Hidden), files);
    const QList<QByteArray> after = lines(file);
    if (!message.isEmpty()) {
        QVERIFY(stayed);
        QCOMPARE(m_dialogs->messages.value(0).prompt, message);
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(!stayed);
    QVERIFY(m_dialogs->messages.isEmpty());
    // Every text stays; only line 10 says the direction.
    QCOMPARE(after.size(), 1001);
    for (int n = 1; n <= 1000; ++n) {
        if (n == 10)
            QCOMPARE(after.at(n - 1), rtl ? QByteArray("RTL\r") : QByteArray("LTR\r"));
        else
            QCOMPARE(after.at(n - 1), before.at(n - 1));
    }
    QCOMPARE(list("cmbTrans").currentText(), file);
    QCOMPARE(frmTranser::IsRTL(file), rtl);
}

void tst_frmTranser::basicTranslations() {
    open();
    choose("cmbTrans", u"Basic.txt"_s);
    const QByteArray basic = bytes(u"Basic.txt"_s);
    // The refusal goes to m_dialogs as a message and opens no window of its own, so withModals
    // sees nothing for either button.
    for (const char* button : {"cmdEdit", "cmdDelete"})
        QCOMPARE(withModals([&] { click(button); }, [](QDialog&) {}), QStringList());
    QCOMPARE(m_dialogs->messages.size(), 2);
    for (const FakeDialogs::Message& shown : m_dialogs->messages) {
        QCOMPARE(shown.prompt, BasicOnly);
        QVERIFY(!shown.yesNo);
    }
    QCOMPARE(bytes(u"Basic.txt"_s), basic);
    QVERIFY(!frmTranser::TransEditable(u"Basic.txt"_s));
    QVERIFY(!frmTranser::TransEditable(u"Missing.txt"_s));
    QVERIFY(!frmTranser::IsRTL(u"Missing.txt"_s));
}

void tst_frmTranser::deleteUserTranslation() {
    open();
    choose("cmbTrans", u"Mine.txt"_s);
    // Deletes at once, without a question: no message is recorded, and no modal window has to be
    // answered.
    click("cmdDelete");
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!QFile::exists(trans(u"Mine.txt"_s)));
    // The source stays as chosen, unlike after making a new translation, and the translation list
    // falls back to its first entry.
    QCOMPARE(list("cmbSource").currentText(), u"Source.txt"_s);
    QCOMPARE(list("cmbTrans").currentText(), u"Basic.txt"_s);
    QCOMPARE(list("cmbTrans").count(), 2);
    QCOMPARE(cell(3, 3), u"base 3"_s);
}

void tst_frmTranser::filesAreNeverReplaced() {
    open();
    const QByteArray mine = bytes(u"Mine.txt"_s);
    const QByteArray basic = bytes(u"Basic.txt"_s);
    // Calls the file methods directly, without the OK button, so they have to refuse a taken name
    // by themselves. naming refers to the window and, being a local, is gone before cleanup
    // destroys it.
    frmTransFile naming(*m_translator);
    QVERIFY(!naming.CreateTransFile(u"Mine.txt"_s));
    // Where the file system tells case apart, MINE.TXT doesn't exist as a file, so a plain test
    // for existence wouldn't refuse it.
    QVERIFY(!naming.CreateTransFile(u"MINE.TXT"_s));
    QVERIFY(!naming.RewriteTransFile(u"Basic.txt"_s, u"mine.txt"_s));
    QCOMPARE(bytes(u"Mine.txt"_s), mine);
    QCOMPARE(bytes(u"Basic.txt"_s), basic);
    QCOMPARE(QDir(trans({})).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

QTEST_MAIN(tst_frmTranser)
#include "tst_frmTranser.moc"
