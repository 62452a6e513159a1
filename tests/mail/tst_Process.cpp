/*
 * Tests how a command line is split into words and how a program is started detached from its
 * caller. For the successful starts a helper program writes the arguments it got, with its process
 * state, to a file in m_home; the test waits for that file and compares what it reads.
 * initTestCase runs first, checks the folder and points VELLUMOR_HOME at it. Tests that change
 * signal handling or PATH put it back before they check the result, because a failed check returns
 * at once.
 */
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ArgDump.h"
#include "Process.h"

using namespace Qt::StringLiterals;

using e2e::ArgDump;
using e2e::readArgDump;

class tst_Process final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void splitsCommandLine_data();
    void splitsCommandLine();
    void startsWithExactArgumentsAndCleanState();
    void findsProgramInPath();
    void reportsStartFailure_data();
    void reportsStartFailure();

private:
    // One folder for the whole run, deleted with this object; the tests use different file names
    // in it so that one does not read another's dump.
    QTemporaryDir m_home;
};

void tst_Process::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("VELLUMOR_HOME", m_home.path().toUtf8());
}

void tst_Process::splitsCommandLine_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("words") << "notify a b" << QStringList{u"notify"_s, u"a"_s, u"b"_s};
    QTest::newRow("runs of blanks, leading and trailing")
        << "  notify   a\tb  " << QStringList{u"notify"_s, u"a"_s, u"b"_s};
    // The pair \r\n counts as one break: no empty argument appears between its two characters.
    QTest::newRow("line breaks separate") << "notify\r\na\nb" << QStringList{u"notify"_s, u"a"_s, u"b"_s};
    QTest::newRow("quoted program with blanks")
        << "\"/opt/my tools/notify\" --name \"Ann Lee\""
        << QStringList{u"/opt/my tools/notify"_s, u"--name"_s, u"Ann Lee"_s};
    QTest::newRow("empty quotes make an empty argument")
        << "notify \"\" b" << QStringList{u"notify"_s, u""_s, u"b"_s};
    QTest::newRow("empty quotes at the end") << "notify \"\"" << QStringList{u"notify"_s, u""_s};
    // As typed: notify "say ""hi"" now". Two quotes inside quotes give one and the quoting goes
    // on, so the blanks around hi do not split.
    QTest::newRow("doubled quote inside quotes")
        << "notify \"say \"\"hi\"\" now\"" << QStringList{u"notify"_s, u"say \"hi\" now"_s};
    QTest::newRow("quotes join parts") << "notify a\"b c\"d" << QStringList{u"notify"_s, u"ab cd"_s};
    QTest::newRow("escaped quote") << "notify \\\"x\\\"" << QStringList{u"notify"_s, u"\"x\""_s};
    QTest::newRow("backslashes stay")
        << "\"C:\\Program Files\\x.exe\" a\\b" << QStringList{u"C:\\Program Files\\x.exe"_s, u"a\\b"_s};
    // As typed: notify "a\\" b. The two backslashes give one and the quote still closes, so b is a
    // separate argument.
    QTest::newRow("even backslashes before a quote")
        << "notify \"a\\\\\" b" << QStringList{u"notify"_s, u"a\\"_s, u"b"_s};
    QTest::newRow("unclosed quote runs to the end") << "notify \"a  b" << QStringList{u"notify"_s, u"a  b"_s};
    QTest::newRow("placeholders stay as written")
        << "notify <CALLER_NAME> \"<DATE>\"" << QStringList{u"notify"_s, u"<CALLER_NAME>"_s, u"<DATE>"_s};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks") << " \t " << QStringList{};
}

void tst_Process::splitsCommandLine() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, expected);
    QCOMPARE(process::splitCommandLine(commandLine), expected);
}

void tst_Process::startsWithExactArgumentsAndCleanState() {
    const QString out = m_home.filePath(QStringLiteral("args"));
    // The command line as a user types it, split first; then each placeholder argument gets its value
    // whole, as the line service fills them.
    QStringList words = process::splitCommandLine(
        QStringLiteral("\"%1\" \"%2\" <CALLER_NAME> --when \"<DATE>\" \"\"").arg(e2e::argDumpProgram(), out));
    // Program, output path, name placeholder, --when, date placeholder, empty argument. The
    // indexes 2 and 4 below hold only until takeFirst moves everything down by one.
    QCOMPARE(words.size(), 6);
    // A second split, a shell or another round of placeholder filling would change this value, so
    // the comparison below shows whether it arrives untouched.
    const QString name = QStringLiteral("Ann \"The Boss\" O'Neil <DATE> ; rm -rf ~ $(id) Zoë");
    words.replace(2, name);
    words.replace(4, QStringLiteral("Wednesday, December 16, 2026"));
    const QString program = words.takeFirst();

    // The line service's state: SIGTERM blocked, SIGPIPE ignored, a descriptor without close-on-exec.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t before;
    // Blocked and ignored signals pass on through fork and exec, so the started program would show
    // both unless startProgram resets them.
    QCOMPARE(pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction pipeBefore {};
    sigaction(SIGPIPE, &ignore, &pipeBefore);
    const QString leakPath = m_home.filePath(QStringLiteral("leak-probe"));
    const int leak = ::open(QFile::encodeName(leakPath).constData(), O_CREAT | O_RDWR, 0600);

    const process::StartResult result = process::startProgram(program, words);

    ::close(leak);
    sigaction(SIGPIPE, &pipeBefore, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    QVERIFY2(result.ok, qPrintable(result.errorText));
    QVERIFY(result.pid > 0);
    // Detached: nothing is left for us to reap.
    errno = 0;
    // Minus one with ECHILD means there is no child at all; a child still running would give 0 and
    // an ended one its pid.
    QCOMPARE(::waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);

    QVERIFY(e2e::waitForArgDump(out));
    const ArgDump dump = readArgDump(out);
    // The output path is the helper's own first argument and is not in its dump.
    QCOMPARE(dump.arguments, (QStringList{name, QStringLiteral("--when"),
                                          QStringLiteral("Wednesday, December 16, 2026"), QString()}));
    // The pid must be that of the program itself, not of a process in between that started it.
    QCOMPARE(dump.statusValue(QStringLiteral("pid")).toLongLong(), result.pid);
    QVERIFY(dump.statusValue(QStringLiteral("sid")).toLongLong() != ::getsid(0));
    // One bit per signal, in hexadecimal: a SIGTERM (15) left blocked would show as
    // 0000000000004000, a SIGPIPE (13) left ignored as 0000000000001000 in the next check.
    QCOMPARE(dump.statusValue(QStringLiteral("SigBlk:")), QStringLiteral("0000000000000000"));
    QCOMPARE(dump.statusValue(QStringLiteral("SigIgn:")), QStringLiteral("0000000000000000"));
    QCOMPARE(dump.statusValue(QStringLiteral("fd 0")), QStringLiteral("/dev/null"));
    for (const QString& line : dump.status)
        QVERIFY2(!line.contains(QStringLiteral("leak-probe")), qPrintable(line));
}

void tst_Process::findsProgramInPath() {
    const QString out = m_home.filePath(QStringLiteral("path-args"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFileInfo(e2e::argDumpProgram()).absolutePath().toUtf8() + ':' + path);
    qint64 pid = 0;
    const bool started =
        process::startDetachedProgram(QStringLiteral("argv_dump"), {out, QStringLiteral("x y")}, &pid);
    qputenv("PATH", path);
    QVERIFY(started);
    QVERIFY(pid > 0);
    QVERIFY(e2e::waitForArgDump(out));
    QCOMPARE(readArgDump(out).arguments, QStringList{QStringLiteral("x y")});
}

void tst_Process::reportsStartFailure_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("error");
    // Created without execute permission, which is what makes starting it fail with EACCES.
    const QString plain = m_home.filePath(QStringLiteral("not-a-program.txt"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("echo hi\n");
    file.close();
    QTest::newRow("missing path") << "/nonexistent/notify" << ENOENT;
    QTest::newRow("missing in PATH") << "no-such-notify-program" << ENOENT;
    QTest::newRow("empty") << "" << ENOENT;
    QTest::newRow("not executable") << plain << EACCES;
    // A folder's execute bit only allows entering it; running it is refused with EACCES.
    QTest::newRow("a folder") << m_home.path() << EACCES;
}

void tst_Process::reportsStartFailure() {
    QFETCH(QString, program);
    QFETCH(int, error);
    const process::StartResult result = process::startProgram(program, {QStringLiteral("a")});
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QVERIFY(!result.errorText.isEmpty());
    QCOMPARE(process::startDetachedProgram(program, {}), false);
}

QTEST_GUILESS_MAIN(tst_Process)
#include "tst_Process.moc"
