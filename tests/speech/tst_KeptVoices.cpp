#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Journal.h"
#include "KeptVoices.h"
#include "SpeechEngine.h"

using namespace Qt::StringLiterals;
namespace KeptVoices = speech::KeptVoices;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file and folder below root, root too, as last changed long ago: whatever changes now changes
// its folder's time.
bool ageTree(const QString& root) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, 0) != 0)
            return false;
    return ::utimensat(AT_FDCWD, QFile::encodeName(root).constData(), times, 0) == 0;
}

// Where the installed espeak-ng takes its data from, as the lister says.
QString installedData() {
    QProcess lister;
    lister.start(QStringLiteral(VELLUMOR_PROGRAM_DIR "/speechvoices"), {});
    if (!lister.waitForFinished(60000))
        return {};
    for (const QByteArray& line : lister.readAllStandardOutput().split('\n'))
        if (line.startsWith("path "))
            return QFile::decodeName(line.mid(5));
    return {};
}

// A copy of the installed espeak-ng data in into/espeak-ng-data that a test may change: its folders
// made anew, its files links to the installed ones. Empty when it could not be made.
QString linkedDataCopy(const QString& into) {
    const QString installed = installedData();
    if (installed.isEmpty() || !QDir().mkpath(into))
        return {};
    QProcess cp;
    cp.start(u"cp"_s, {u"-rs"_s, installed, into + u"/espeak-ng-data"_s});
    if (!cp.waitForFinished(30000) || cp.exitCode() != 0)
        return {};
    return into + u"/espeak-ng-data"_s;
}

// The voices a new program lists apart, a description a line, as this program's --list prints them.
QStringList voicesOfANewProgram() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--list"_s});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return {u"the listing program failed"_s};
    return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// The voice list a program that lists its voices apart keeps in its program folder: taken again while
// espeak-ng's data and the lister are unchanged, listed anew when they change.
class tst_KeptVoices final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keptWhileNothingChanged();
    void outOfDateWhenItsSourcesChange_data();
    void outOfDateWhenItsSourcesChange();
    void nothingKeptWithoutItsDataFolder();
    void newProgramTakesTheKeptListUntilTheDataChange();
    void linkInItsPlaceIsNotWrittenThrough();
    void fileFarTooLargeIsNotRead();

private:
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    QList<QByteArray> answer() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_lister;
};

void tst_KeptVoices::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(path(u"home"_s)));
    qunsetenv("ESPEAK_DATA_PATH");
    // A data folder as espeak-ng's: its phoneme table, voice variants and language voices.
    QVERIFY(QDir().mkpath(path(u"home"_s)));
    QVERIFY(QDir().mkpath(path(u"data/voices/!v"_s)));
    QVERIFY(QDir().mkpath(path(u"data/lang/gmw"_s)));
    QVERIFY(writeFile(path(u"data/phontab"_s), "tables"));
    QVERIFY(writeFile(path(u"data/voices/!v/m1"_s), "name m1\n"));
    QVERIFY(writeFile(path(u"data/lang/gmw/en"_s), "name English\n"));
    QVERIFY(writeFile(path(u"speechvoices"_s), "lister"));
    QVERIFY(ageTree(path(u"data"_s)));
    m_lister = QFile::encodeName(path(u"speechvoices"_s));
}

QList<QByteArray> tst_KeptVoices::answer() const {
    return {"data 1", "path " + QFile::encodeName(path(u"data"_s)), "rate 22050", "voice gmw/en\tEnglish"};
}

void tst_KeptVoices::keptWhileNothingChanged() {
    const QString file = KeptVoices::fileIn(m_dir->path());
    QCOMPARE(KeptVoices::read(file, m_lister), std::nullopt);
    KeptVoices::keep(file, m_lister, answer());
    QCOMPARE(KeptVoices::read(file, m_lister), answer());
    QCOMPARE(KeptVoices::read(file, m_lister), answer());
}

void tst_KeptVoices::outOfDateWhenItsSourcesChange_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("a voice added") << 0;
    QTest::newRow("a voice replaced by a package upgrade") << 1;
    QTest::newRow("a voice removed") << 2;
    QTest::newRow("a language folder added") << 3;
    QTest::newRow("the phoneme table replaced") << 4;
    QTest::newRow("the lister built anew") << 5;
    QTest::newRow("espeak-ng data in the home folder") << 6;
    QTest::newRow("espeak-ng pointed at other data") << 7;
}

void tst_KeptVoices::outOfDateWhenItsSourcesChange() {
    QFETCH(int, change);
    const QString file = KeptVoices::fileIn(m_dir->path());
    KeptVoices::keep(file, m_lister, answer());
    QVERIFY(KeptVoices::read(file, m_lister));

    switch (change) {
    case 0:
        QVERIFY(writeFile(path(u"data/lang/gmw/en-US"_s), "name English (America)\n"));
        break;
    case 1:
        // As a package manager replaces a file: a new one renamed over it.
        QVERIFY(writeFile(path(u"data/lang/gmw/en.new"_s), "name English\n"));
        QVERIFY(::rename(QFile::encodeName(path(u"data/lang/gmw/en.new"_s)).constData(),
                         QFile::encodeName(path(u"data/lang/gmw/en"_s)).constData()) == 0);
        break;
    case 2:
        QVERIFY(QFile::remove(path(u"data/voices/!v/m1"_s)));
        break;
    case 3:
        QVERIFY(QDir().mkpath(path(u"data/lang/roa"_s)));
        break;
    case 4:
        QVERIFY(QFile::remove(path(u"data/phontab"_s)));
        QVERIFY(writeFile(path(u"data/phontab"_s), "tables"));
        break;
    case 5:
        QVERIFY(QFile::remove(path(u"speechvoices"_s)));
        QVERIFY(writeFile(path(u"speechvoices"_s), "lister, built again"));
        break;
    case 6:
        QVERIFY(QDir().mkpath(path(u"home/espeak-ng-data"_s)));
        break;
    case 7:
        qputenv("ESPEAK_DATA_PATH", QFile::encodeName(path(u"elsewhere"_s)));
        break;
    }
    QCOMPARE(KeptVoices::read(file, m_lister), std::nullopt);
    // Listed again, the new answer is kept.
    KeptVoices::keep(file, m_lister, answer());
    QCOMPARE(KeptVoices::read(file, m_lister), answer());
}

void tst_KeptVoices::nothingKeptWithoutItsDataFolder() {
    const QString file = KeptVoices::fileIn(m_dir->path());
    // A lister that does not say where the data is: nothing would tell when the list is out of date.
    KeptVoices::keep(file, m_lister, {"data 1", "rate 22050", "voice gmw/en\tEnglish"});
    QVERIFY(!QFile::exists(file));
    QVERIFY(writeFile(file, "data 1\nrate 22050\n"));
    QCOMPARE(KeptVoices::read(file, m_lister), std::nullopt);
    QVERIFY(
        writeFile(file, "stamp 00\ndata 1\npath " + QFile::encodeName(path(u"data"_s)) + "\nrate 22050\n"));
    QCOMPARE(KeptVoices::read(file, m_lister), std::nullopt);
}

void tst_KeptVoices::linkInItsPlaceIsNotWrittenThrough() {
    const QString file = KeptVoices::fileIn(m_dir->path());
    QVERIFY(writeFile(path(u"outside"_s), "another program's file"));
    QVERIFY(QFile::link(path(u"outside"_s), file));
    // Not read through it either: what it leads to is none of the program's.
    QCOMPARE(KeptVoices::read(file, m_lister), std::nullopt);
    KeptVoices::keep(file, m_lister, answer());
    QFile outside(path(u"outside"_s));
    QVERIFY(outside.open(QIODevice::ReadOnly));
    QCOMPARE(outside.readAll(), QByteArray("another program's file"));
    QVERIFY(!QFileInfo(file).isSymLink());
    QCOMPARE(KeptVoices::read(file, m_lister), answer());
}

void tst_KeptVoices::fileFarTooLargeIsNotRead() {
    QStringList journalled;
    common::setSystemJournal([&](const QString& source, const QString& text, qint32) {
        journalled.append(source + u"->"_s + text);
    });
    const auto noJournal = qScopeGuard([] { common::setSystemJournal({}); });
    const QString file = KeptVoices::fileIn(m_dir->path());
    KeptVoices::keep(file, m_lister, answer());
    // Still a list as the program keeps one, grown past anything espeak-ng has to list.
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::Append));
    const QByteArray voices = QByteArray("voice gmw/en\tEnglish\n").repeated(100000);
    QCOMPARE(kept.write(voices), voices.size());
    kept.close();
    QCOMPARE(KeptVoices::read(file, m_lister), std::nullopt);
    QCOMPARE(journalled.size(), 1);
    QVERIFY2(journalled.first().startsWith(u"KeptVoices->"_s + file + u" is larger than"_s),
             qPrintable(journalled.first()));
    // Listed anew, the new answer takes its place.
    KeptVoices::keep(file, m_lister, answer());
    QCOMPARE(KeptVoices::read(file, m_lister), answer());
}

void tst_KeptVoices::newProgramTakesTheKeptListUntilTheDataChange() {
    // The installed data, through a copy this test may change.
    const QString data = linkedDataCopy(path(u"espeak"_s));
    QVERIFY(!data.isEmpty());
    qputenv("ESPEAK_DATA_PATH", QFile::encodeName(path(u"espeak"_s)));
    qputenv("VELLUMOR_HOME", QFile::encodeName(path(u"program"_s)));
    QVERIFY(QDir().mkpath(path(u"program"_s)));
    const QString file = KeptVoices::fileIn(path(u"program"_s));

    const QStringList listed = voicesOfANewProgram();
    QVERIFY2(listed.contains(u"English (Great Britain)"_s), qPrintable(listed.join(u", "_s)));
    QVERIFY(QFile::exists(file));

    // The next program takes the list as it was kept (here with a name no voice has): speechvoices
    // does not run.
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray text = kept.readAll();
    kept.close();
    QVERIFY(text.contains("\tEnglish (Great Britain)\n"));
    QByteArray marked = text;
    marked.replace("\tEnglish (Great Britain)\n", "\tKept English\n");
    QVERIFY(writeFile(file, marked));
    QCOMPARE(voicesOfANewProgram(),
             QStringList(listed).replaceInStrings(u"English (Great Britain)"_s, u"Kept English"_s));

    // A voice installed: the next program lists the voices anew.
    QVERIFY(writeFile(data + u"/lang/gmw/en-zz"_s, "name Added Voice\nlanguage en-zz\n"));
    const QStringList relisted = voicesOfANewProgram();
    QVERIFY2(relisted.contains(u"Added Voice"_s), qPrintable(relisted.join(u", "_s)));
    QVERIFY(relisted.contains(u"English (Great Britain)"_s));
    QVERIFY(!relisted.contains(u"Kept English"_s));
}

int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], "--list") == 0) {
        speech::SpeechEngine::listVoicesApart();
        for (const SpObjectToken& voice : speech::SpeechEngine::instance().voices())
            std::printf("%s\n", voice.Description.toUtf8().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_KeptVoices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeptVoices.moc"
