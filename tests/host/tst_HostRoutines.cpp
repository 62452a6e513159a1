/*
 * Calls the routines of mdlGlobal, mdlLog and mdlTrans directly, without a form or a second
 * process. They work on program-wide values, so init sets the name, the path and both log flags
 * anew and gives each test an empty folder. Tests that need Journal, Data/Log or Trans make it
 * themselves, and two of them rely on what happens when a folder is absent or stays empty. The
 * last test looks at the bytes of the English file without loading it.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "HostParts.h"
#include "ProgramLogs.h"
#include "mdlGlobal.h"
#include "mdlLog.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

// A fixed list in place of the sound hardware. An index outside the list gives an empty name, as
// QStringList::value returns a default there.
class Devices final : public SoundDeviceList {
public:
    explicit Devices(QStringList names) : m_names(std::move(names)) {}
    int DeviceCount() const override { return static_cast<int>(m_names.size()); }
    QString DeviceName(int index) const override { return m_names.value(index); }

private:
    QStringList m_names;
};

// Each text gets its CR LF, the last one included, so the number of lines equals the number of
// texts.
QByteArray lines(const QStringList& texts) {
    QByteArray bytes;
    for (const QString& text : texts)
        bytes += text.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

class tst_HostRoutines final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void waitRunsNoEvent();
    void dateToFileText_data();
    void dateToFileText();
    void isFormLoadedIsExact();
    void waveDeviceIndex_data();
    void waveDeviceIndex();
    void makeDayFolder();
    void loadLanguage_data();
    void loadLanguage();
    void writeSysLine();
    void journalFlagsOff();
    void englishLanguageFile();

private:
    void writeFile(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_HostRoutines::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The variable and sAppPath name the same folder, so files are found there whichever of the
    // two a routine goes by.
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir->path()));
    mdlGlobal::sAppName = u"Vellumor 1.1"_s;
    mdlGlobal::sAppPath = m_dir->path();
    mdlLog::bLogSys = 0;
    mdlLog::bLogWWW = 0;
}

void tst_HostRoutines::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(m_dir->filePath(name));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void tst_HostRoutines::waitRunsNoEvent() {
    QTimer timer;
    timer.setSingleShot(true);
    QSignalSpy fired(&timer, &QTimer::timeout);
    // A timer of 0 ms is due as soon as events are processed. If it has not fired after Wait, then
    // Wait ran no events; the last check lets events run and proves that the timer was live.
    timer.start(0);
    mdlGlobal::Wait(2);
    QCOMPARE(fired.count(), 0);
    QTRY_COMPARE(fired.count(), 1);
}

void tst_HostRoutines::dateToFileText_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("dashes");
    QTest::addColumn<QString>("expected");
    // With dashes, "/" and ":" become "-" and an underscore joins date and time; without them the
    // separators are dropped and the two are run together. With no time there is no underscore
    // either. Dots and blanks are kept, as the later rows show.
    QTest::newRow("dashes") << u"16/12/2005"_s << u"14:03:22"_s << true << u"16-12-2005_14-03-22"_s;
    QTest::newRow("run together") << u"16/12/2005"_s << u"14:03:22"_s << false << u"16122005140322"_s;
    QTest::newRow("no time") << u"16/12/2005"_s << QString() << true << u"16-12-2005"_s;
    QTest::newRow("date with dots") << u"16.12.2005"_s << QString() << true << u"16.12.2005"_s;
    QTest::newRow("time with blank") << u"12/16/2026"_s << u"9:05:07 PM"_s << true
                                     << u"12-16-2026_9-05-07 PM"_s;
}

void tst_HostRoutines::dateToFileText() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(bool, dashes);
    QFETCH(QString, expected);
    QCOMPARE(mdlGlobal::DateToFileText(date, time, dashes), expected);
}

// Names are compared with their case. The name is taken out again at the end because the list of
// loaded forms is shared by the tests that follow.
void tst_HostRoutines::isFormLoadedIsExact() {
    QVERIFY(!mdlGlobal::IsFormLoaded(u"frmLine"_s));
    mdlGlobal::FormLoaded(u"frmLine"_s);
    QVERIFY(mdlGlobal::IsFormLoaded(u"frmLine"_s));
    QVERIFY(!mdlGlobal::IsFormLoaded(u"FRMLINE"_s));
    mdlGlobal::FormUnloaded(u"frmLine"_s);
    QVERIFY(!mdlGlobal::IsFormLoaded(u"frmLine"_s));
}

void tst_HostRoutines::waveDeviceIndex_data() {
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    const QStringList three{u"Card"_s, u"Modem"_s, u"Card"_s};
    // "Card" stands at 0 and 2, and the later match wins. A name that is not found gives 0, which
    // is also the index of the first device, so the result alone does not tell the two apart.
    QTest::newRow("same name twice: the higher") << three << u"Card"_s << 2;
    QTest::newRow("second") << three << u"Modem"_s << 1;
    QTest::newRow("unknown") << three << u"Other"_s << 0;
    QTest::newRow("empty name") << three << QString() << 0;
    QTest::newRow("case differs") << three << u"modem"_s << 0;
    QTest::newRow("no device") << QStringList() << u"Card"_s << 0;
}

void tst_HostRoutines::waveDeviceIndex() {
    QFETCH(QStringList, devices);
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(mdlGlobal::GetWaveDeviceIndex(Devices(devices), name), index);
}

void tst_HostRoutines::makeDayFolder() {
    // The day's folders are made below an existing base only; the same call does its work once
    // Data/Log is there.
    mdlGlobal::MakeDayFolder(mdlGlobal::sAppPath + u"\\Data\\Log\\"_s);
    QVERIFY(QDir(m_dir->path()).isEmpty()); // no base folder: nothing is made

    QVERIFY(QDir(m_dir->path()).mkpath(u"Data/Log"_s));
    // The folder of the day the routine saw: the one before or after it ran, should midnight pass.
    const QDate before = QDate::currentDate();
    mdlGlobal::MakeDayFolder(mdlGlobal::sAppPath + u"\\Data\\Log\\"_s);
    const QDate after = QDate::currentDate();
    const auto made = [this](QDate day) {
        // The quoted part of the format is taken literally, so 16 December 2005 gives
        // /Data/Log/2005/12/16 below the folder.
        return QFileInfo(m_dir->path() + day.toString(u"'/Data/Log/'yyyy/MM/dd"_s)).isDir();
    };
    QVERIFY(made(before) || made(after));
}

void tst_HostRoutines::loadLanguage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("twentieth");

    // 30 lines, while the service reads 20: the longer file loads with 0, and one of 5 lines gives
    // 62 and leaves text 20 empty.
    QStringList full;
    for (int n = 1; n <= 30; ++n)
        full << u"text "_s + QString::number(n);
    QTest::newRow("long file") << lines(full) << 0 << u"text 1"_s << u"text 2"_s << u"text 20"_s;
    QTest::newRow("short file") << lines(full.mid(0, 5)) << 62 << u"text 1"_s << u"text 2"_s << QString();
    // The first CR ends "one", the second ends an empty line, and "three" is the third. The list
    // then goes on from its fourth text, so text 20 keeps its place.
    QTest::newRow("lone CR ends a line")
        << QByteArray("one\r\rthree\r\n") + lines(full.mid(3)) << 0 << u"one"_s << QString() << u"text 20"_s;
    QTest::newRow("lone LF is text") << QByteArray("a\nb\r\n") + lines(full.mid(1)) << 0 << u"a\nb"_s
                                     << u"text 2"_s << u"text 20"_s;
    QTest::newRow("last line unended")
        << lines(full.mid(0, 19)) + "text 20" << 0 << u"text 1"_s << u"text 2"_s << u"text 20"_s;
    // Joined without a final LF, so the last line is unended as well; no CR occurs, and LF counts
    // as the line end.
    QTest::newRow("LF line ends") << full.join(u'\n').toUtf8() << 0 << u"text 1"_s << u"text 2"_s
                                  << u"text 20"_s;
}

void tst_HostRoutines::loadLanguage() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, twentieth);
    writeFile(u"Trans/English.txt"_s, bytes);
    mdlTrans::sCallTexts[5] = u"left over"_s;
    // The spelling differs from the written file in case and separator, and the file must still be
    // found.
    QCOMPARE(mdlTrans::LoadLanguage(mdlGlobal::sAppPath + u"\\Trans\\english.TXT"_s), result);
    QCOMPARE(mdlTrans::sCallTexts[1], first);
    QCOMPARE(mdlTrans::sCallTexts[2], second);
    QCOMPARE(mdlTrans::sCallTexts[20], twentieth);
    // Texts are numbered from 1 as in the file, which leaves the element at 0 unused.
    QVERIFY(mdlTrans::sCallTexts[0].isEmpty());
}

void tst_HostRoutines::writeSysLine() {
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    mdlLog::bLogSys = 1;
    mdlLog::bLogWWW = 1;
    // A line reads place->text(number). With an empty place it begins with the arrow; the next
    // call gives "LineOpen:ErrOpenLine->no line(87)".
    mdlLog::WriteSys(u"Opening Vellumor 1.1 Process"_s, 0, QString());
    mdlLog::WriteSys(u"no line"_s, 87, u"LineOpen:ErrOpenLine"_s);
    mdlLog::WriteWWW(u"GET /calls"_s);
    const QStringList sys = e2e::journalText(u"_Sys.txt"_s).split(u"\r\n"_s);
    // Two lines split into three parts, since the CR LF after the second leaves an empty one
    // behind it.
    QCOMPARE(sys.size(), 3);
    QVERIFY2(sys[0].endsWith(u" : ->Opening Vellumor 1.1 Process(0)"_s), qPrintable(sys[0]));
    QVERIFY2(sys[1].endsWith(u" : LineOpen:ErrOpenLine->no line(87)"_s), qPrintable(sys[1]));
    QVERIFY(e2e::journalText(u"_WWW.txt"_s).endsWith(u" : GET /calls\r\n"_s));
}

void tst_HostRoutines::journalFlagsOff() {
    // The folder has to exist here: otherwise nothing being written could be due to its absence
    // and not to the flags.
    QVERIFY(QDir(m_dir->path()).mkpath(u"Journal"_s));
    mdlLog::WriteSys(u"x"_s, 0, QString());
    mdlLog::WriteWWW(u"y"_s);
    QVERIFY(QDir(m_dir->filePath(u"Journal"_s)).isEmpty());
}

void tst_HostRoutines::englishLanguageFile() {
    QFile file(QStringLiteral(ENGLISH_TXT));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 1000 lines, each ended by CR LF, and no other line break.
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 1000);
    QCOMPARE(bytes.count('\r'), 1000);
    QCOMPARE(bytes.count('\n'), 1000);
    QStringList texts = QString::fromUtf8(bytes).split(u"\r\n"_s);
    texts.removeLast();
    QCOMPARE(texts[9], u"LTR"_s);
    for (int line : {1, 7, 9, 13})
        QVERIFY2(!texts[line - 1].isEmpty(), qPrintable(QString::number(line)));
    QVERIFY(texts[6].endsWith(u' '));
}

QTEST_GUILESS_MAIN(tst_HostRoutines)
#include "tst_HostRoutines.moc"
