/*
 * Loads and saves language files through mdlTrans in a temporary folder and checks the table of
 * 1000 texts afterwards. The table is shared by the whole program and outlives a test, so init
 * overwrites it with blanks and clears bRTL before each case. VELLUMOR_HOME points at the same
 * folder, where SaveTrans looks for its Trans directory. The last test reads the English file
 * named by the build instead, and scans the sources under GUI_SOURCE_DIR for the text numbers they
 * ask for, so that a number without a usable text fails here.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "LanguageFile.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// Ends the last text with CR LF as well, so n texts give exactly n line breaks; a case that wants
// an unended last line appends it to the result.
QByteArray lines(const QStringList& texts) {
    QByteArray bytes;
    for (const QString& text : texts)
        bytes += text.toUtf8() + "\r\n";
    return bytes;
}

// Text n stands at index n - 1: numbered(1000)[9] is "text 10", the tenth line of a file made from
// it.
QStringList numbered(int count) {
    QStringList texts;
    for (int n = 1; n <= count; ++n)
        texts << u"text %1"_s.arg(n);
    return texts;
}

// The numbers the code passes to sTrans, and those whose text it fills with FillPlaceholder.
QSet<int> numbersAsked(const QRegularExpression& call) {
    // A set, because the same number may be asked for in many places and needs checking once.
    QSet<int> numbers;
    QDirIterator it(QStringLiteral(GUI_SOURCE_DIR), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = QString::fromUtf8(file.readAll());
        // The number is taken from the first capture group, so a pattern passed in must hold its
        // digits there and keep any earlier group non-capturing.
        for (const QRegularExpressionMatch& m : call.globalMatch(code))
            numbers.insert(m.captured(1).toInt());
    }
    return numbers;
}

} // namespace

class tst_mdlTrans final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void load_data();
    void load();
    void loadKeepsWhatAShortFileLacks();
    void tableBounds();
    void saveWritesAllLines();
    void saveRefusesAndKeepsTheOldFile();
    void englishFileHasEveryTextAsked();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// A failed check leaves this helper but not the test that called it. The file is closed on return,
// so the bytes are on disk before the caller loads them.
void tst_mdlTrans::write(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The folder comes first because write() and the environment variable both need its path.
// Assigning a new QTemporaryDir also removes the one of the previous case.
void tst_mdlTrans::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    QVERIFY(QDir(m_dir->path()).mkdir(u"Trans"_s));
    // Start each case from an empty table read left to right.
    write(u"blank.txt"_s, QByteArray("\r\n").repeated(1000));
    // It takes a full 1000 lines to clear the table: a shorter file would leave the later texts of
    // the previous case in place.
    QCOMPARE(mdlTrans::LoadTrans(path(u"blank.txt"_s)), 0);
    mdlTrans::bRTL = false;
}

void tst_mdlTrans::load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("text20");
    QTest::addColumn<QString>("text1000");
    QTest::addColumn<bool>("rtl");

    QStringList texts = numbered(1000);
    // Index 9 is the tenth line, which sets the reading direction. The rows that follow show that
    // "RTL" has to match exactly, without a change of case or a trailing blank.
    texts[9] = u"RTL"_s;
    QTest::newRow("whole, right to left")
        << lines(texts) << 0 << u"text 2"_s << u"text 20"_s << u"text 1000"_s << true;
    texts[9] = u"rtl"_s;
    QTest::newRow("rtl in lower case")
        << lines(texts) << 0 << u"text 2"_s << u"text 20"_s << u"text 1000"_s << false;
    texts[9] = u"RTL "_s;
    QTest::newRow("RTL and a blank") << lines(texts) << 0 << u"text 2"_s << u"text 20"_s << u"text 1000"_s
                                     << false;
    texts[9] = u"RTL"_s;
    QTest::newRow("20 lines") << lines(texts.mid(0, 20)) << 62 << u"text 2"_s << u"text 20"_s << QString()
                              << false;
    QTest::newRow("lone CR ends a line") << QByteArray("one\r\r\n") + lines(texts.mid(2)) << 0 << QString()
                                         << u"text 20"_s << u"text 1000"_s << true;
    // "a\nb" counts as one line because the file has CR LF ends; were the LF a break, text 2 would
    // be "b".
    QTest::newRow("lone LF is text") << QByteArray("a\nb\r\n") + lines(texts.mid(1)) << 0 << u"text 2"_s
                                     << u"text 20"_s << u"text 1000"_s << true;
    QTest::newRow("last line unended")
        << lines(texts.mid(0, 999)) + "last" << 0 << u"text 2"_s << u"text 20"_s << u"last"_s << true;
    // With no CR in the file at all, LF is taken as the line end, unlike in the row above.
    const QByteArray linuxEnds = texts.join(u'\n').toUtf8() + '\n';
    QTest::newRow("LF line ends") << linuxEnds << 0 << u"text 2"_s << u"text 20"_s << u"text 1000"_s << true;
}

void tst_mdlTrans::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    // Loaded below through a backslash and in capitals, so the loader has to accept that separator
    // as well as the other spelling.
    write(u"Lang.txt"_s, bytes);
    // The name is matched without regard to case, as the settings may spell it otherwise.
    QCOMPARE(mdlTrans::LoadTrans(m_dir->path() + u"\\LANG.TXT"_s), result);
    QTEST(mdlTrans::sTrans(2), "text2");
    QTEST(mdlTrans::sTrans(20), "text20");
    QTEST(mdlTrans::sTrans(1000), "text1000");
    QTEST(mdlTrans::bRTL, "rtl");
}

// A load overwrites as many texts as the file has and leaves the others alone. Two new lines over
// a full table therefore change texts 1 and 2, report 62 and keep "text 3"; a missing file reports
// 53 and changes nothing.
void tst_mdlTrans::loadKeepsWhatAShortFileLacks() {
    QCOMPARE(mdlTrans::LoadTrans(path(u"missing.txt"_s)), 53);
    QCOMPARE(mdlTrans::sTrans(1), QString());

    write(u"whole.txt"_s, lines(numbered(1000)));
    QCOMPARE(mdlTrans::LoadTrans(path(u"whole.txt"_s)), 0);
    QStringList shorter = {u"new 1"_s, u"new 2"_s};
    write(u"short.txt"_s, lines(shorter));
    QCOMPARE(mdlTrans::LoadTrans(path(u"short.txt"_s)), 62);
    QCOMPARE(mdlTrans::sTrans(2), u"new 2"_s);
    QCOMPARE(mdlTrans::sTrans(3), u"text 3"_s);
    QCOMPARE(mdlTrans::LoadTrans(path(u"missing.txt"_s)), 53);
    QCOMPARE(mdlTrans::sTrans(1), u"new 1"_s);
}

// Valid numbers run from 1 to 1000. The table is filled first, so that an empty answer for 0 or
// 1001 comes from the bounds and not from init's blanks.
void tst_mdlTrans::tableBounds() {
    write(u"whole.txt"_s, lines(numbered(1000)));
    QCOMPARE(mdlTrans::LoadTrans(path(u"whole.txt"_s)), 0);
    QCOMPARE(mdlTrans::sTrans(1), u"text 1"_s);
    for (int outside : {-1, 0, 1001, 5000})
        QVERIFY2(mdlTrans::sTrans(outside).isEmpty(), qPrintable(QString::number(outside)));
}

void tst_mdlTrans::saveWritesAllLines() {
    for (int n = 1; n <= 1000; ++n)
        mdlTrans::sTransEdit[static_cast<size_t>(n)] = u"edited %1"_s.arg(n);
    // These three texts are the ones a line format could damage: an LF inside a text, a letter
    // outside ASCII, and an empty text that must still take up its line.
    mdlTrans::sTransEdit[5] = u"two\nparts"_s;
    mdlTrans::sTransEdit[6] = u"Zoë"_s;
    mdlTrans::sTransEdit[7].clear();
    // An older, longer file of that name is replaced whole.
    write(u"Trans/Mine.txt"_s, lines(numbered(1200)));
    QVERIFY(mdlTrans::SaveTrans(u"Mine.txt"_s));

    QFile file(path(u"Trans/Mine.txt"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The count is 1000 and not 1001, as the LF inside text 5 is not written as a line end.
    QCOMPARE(bytes.count("\r\n"), 1000);
    QVERIFY(bytes.endsWith("edited 1000\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the save would show up.
    QCOMPARE(QDir(path(u"Trans"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"Mine.txt"_s});

    QCOMPARE(mdlTrans::LoadTrans(path(u"Trans/Mine.txt"_s)), 0);
    for (int n = 1; n <= 1000; ++n)
        QCOMPARE(mdlTrans::sTrans(n), mdlTrans::sTransEdit[static_cast<size_t>(n)]);
}

void tst_mdlTrans::saveRefusesAndKeepsTheOldFile() {
    mdlTrans::sTransEdit.fill(u"new"_s);
    const QByteArray old = lines(numbered(1000));
    write(u"Trans/Old.txt"_s, old);
    // None of these is a plain file name: one is empty, one is the parent folder and two carry a
    // path. The third would have landed beside Trans, which the check after the loop looks for.
    for (const QString& name : {QString(), u".."_s, u"../Old.txt"_s, u"sub/Old.txt"_s})
        QVERIFY2(!mdlTrans::SaveTrans(name), qPrintable(name));
    QVERIFY(!QFile::exists(path(u"Old.txt"_s)));
    // Without the folder nothing can be written, and nothing is made.
    QVERIFY(QDir(path(u"Trans"_s)).rename(path(u"Trans"_s), path(u"Elsewhere"_s)));
    QVERIFY(!mdlTrans::SaveTrans(u"Old.txt"_s));
    QVERIFY(!QFile::exists(path(u"Trans"_s)));
    QVERIFY(QDir(path(u"Elsewhere"_s)).rename(path(u"Elsewhere"_s), path(u"Trans"_s)));

    // A folder that cannot be written to leaves the file as it was.
    QFile::setPermissions(path(u"Trans"_s), QFile::ReadOwner | QFile::ExeOwner);
    // The result is judged after the permissions are back, because a failed check returns at once
    // and would leave a folder that the temporary directory could not empty.
    const bool saved = mdlTrans::SaveTrans(u"Old.txt"_s);
    QFile::setPermissions(path(u"Trans"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (saved)
        QSKIP("the folder stays writable (running as root)");
    QFile file(path(u"Trans/Old.txt"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

void tst_mdlTrans::englishFileHasEveryTextAsked() {
    QFile file(QStringLiteral(ENGLISH_TXT));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("\r\n"), 1000);
    // As many CRs as CR LF pairs means that no CR stands alone; one that did would end a line and
    // shift the texts after it.
    QCOMPARE(bytes.count('\r'), 1000);
    QVERIFY(bytes.endsWith("\r\n"));

    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
    QVERIFY(!mdlTrans::bRTL);
    QCOMPARE(mdlTrans::sTrans(10), u"LTR"_s);
    // The line service's call texts: the first is an incoming call's response, which the calls grid
    // shows beside the outgoing call's and the remote access's; "1" there would mark a user translation.
    QCOMPARE(mdlTrans::sTrans(1), u"Incoming call"_s);
    for (int line : {7, 9, 13})
        QVERIFY2(!mdlTrans::sTrans(line).isEmpty(), qPrintable(QString::number(line)));

    // Finds calls with a literal number only; a number held in a variable does not match.
    static const QRegularExpression asked(uR"(\bsTrans\((\d+)\))"_s);
    const QSet<int> numbers = numbersAsked(asked);
    // Without this, a wrong source folder would give an empty set and the loop below would pass
    // without checking anything.
    QVERIFY2(!numbers.isEmpty(), "no sTrans call found under " GUI_SOURCE_DIR);
    for (const int n : numbers) {
        const QString text = mdlTrans::sTrans(n);
        QVERIFY2(!text.isEmpty() && !text.startsWith(u"''"),
                 qPrintable(u"text %1: \"%2\""_s.arg(n).arg(text)));
    }
    static const QRegularExpression filled(uR"(FillPlaceholder\(\s*(?:mdlTrans::)?sTrans\((\d+)\))"_s);
    // Each text handed to FillPlaceholder needs the <%S> mark, or there is no place for the value
    // to go.
    for (const int n : numbersAsked(filled))
        QVERIFY2(mdlTrans::sTrans(n).contains(u"<%S>"), qPrintable(u"text %1 has no slot"_s.arg(n)));
}

QTEST_MAIN(tst_mdlTrans)
#include "tst_mdlTrans.moc"
