/*
 * Runs a command-line registry tool and a small helper program as real child processes, and checks
 * that they and RegistryRoutines in the test process work on one shared settings store. A test's
 * init() names a fresh temporary home in the environment; children inherit it, so tool, helper and
 * in-process calls meet in the same database. The run() wrapper turns a child into plain data
 * (exit code and output), which the tests compare with what RegistryRoutines reads back. The
 * environment must be set before a child starts or a settings call is made.
 */
#include <memory>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "RegistryRoutines.h"
#include "SettingsDatabase.h"

namespace reg = common::registry;

namespace {

// The initial -1 stays when the program could not start or ran out of time, and run() also sets it
// after a crash, so a check for 0 and a check for a code above 0 both fail in those cases.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program, hands it the input and blocks until it ends. QProcess buffers the output
// while waiting, so a child that prints a lot does not stall before the output is read.
Run run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, args);
    process.write(input);
    // Closing the channel gives the child an end of input. Without it a program that reads
    // standard input to its end would hang until the time limit.
    process.closeWriteChannel();
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // The killed child is waited for, so that the QProcess is not destroyed while its program
        // still runs.
        process.waitForFinished();
        result.err = QStringLiteral("<did not finish>");
        return result;
    }
    // After a crash exitCode() means nothing, so -1 takes its place and a crash cannot pass for a
    // deliberate refusal.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

Run regtool(const QStringList& args, const QByteArray& input = {}) {
    // The directory macro has to expand to a string literal, because it is joined to "/regtool" by
    // literal concatenation at compile time.
    return run(QStringLiteral(VELLUMOR_PROGRAM_DIR "/regtool"), args, input);
}

Run helper(const QStringList& args) {
    return run(QStringLiteral(REGISTRY_HELPER), args);
}

// The tool wants the root name in its key argument, while RegistryRoutines is given just the part
// below the product key. The tests therefore append to this path for the tool and pass the bare
// subkey in-process.
const QString ProductPath = QStringLiteral("HKLM\\SOFTWARE\\Brivane\\Vellumor 1.1");

} // namespace

// QtTest calls the private slots in the order they are declared, with init() and cleanup() around
// a test function and around a single data row. A slot ending in _data supplies the rows for the
// slot of the same name.
class RegistryProcessesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void regtoolAddThenQuery();
    void regtoolTypedValues();
    void regtoolProtectedValue();
    void regtoolDataFromStandardInput_data();
    void regtoolDataFromStandardInput();
    void regtoolRefusesBadInput_data();
    void regtoolRefusesBadInput();
    void regtoolDeleteAndExport();
    void valueCrossesProcesses();
    void deletedSeededKeyStaysDeleted();
    void concurrentWritersLoseNothing();

private:
    // Held by pointer so that a directory can be removed and a new one made between tests of the
    // same object.
    std::unique_ptr<QTemporaryDir> m_home;
};

// A failed check here makes QtTest skip the test function, so no test runs against a home that
// could not be made.
void RegistryProcessesTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // A child started without an environment of its own gets a copy of this process's, which is
    // how the tool and the helper find the same home.
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    // The variable overrides the default database path. regtoolAddThenQuery() leaves it set, so
    // without this line later tests would share that path.
    qunsetenv("VELLUMOR_REGISTRY");
}

void RegistryProcessesTest::cleanup() {
    // Destroying the QTemporaryDir removes the directory with the database and key file in it.
    m_home.reset();
}

void RegistryProcessesTest::regtoolAddThenQuery() {
    const QString key = ProductPath + u"\\Answer\\TabAnsweringMachine";
    Run added = regtool({QStringLiteral("add"), key, QStringLiteral("txtNumOfRing"), QStringLiteral("4")});
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));

    // The name is asked for in capitals and printed as txtNumOfRing: the lookup ignores case and
    // the output shows the stored spelling.
    const Run value = regtool({QStringLiteral("query"), key, QStringLiteral("TXTNUMOFRING")});
    QCOMPARE(value.exitCode, 0);
    // The newline at the front ties the match to the start of a line, so the indent must be
    // exactly four spaces.
    QVERIFY2(value.out.contains(QStringLiteral("\n    txtNumOfRing    REG_SZ    4\n")),
             qPrintable(value.out));

    // A query without a value name lists the subkeys too, and writes the root in its long form
    // although HKLM was asked for. TabCallsRecord was not added by this test; it comes from the
    // seeding.
    const Run whole = regtool({QStringLiteral("query"), ProductPath + u"\\Answer"});
    QCOMPARE(whole.exitCode, 0);
    QVERIFY2(whole.out.contains(QStringLiteral(
                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brivane\\Vellumor 1.1\\Answer\\TabCallsRecord\n")),
             qPrintable(whole.out));

    // The programs see it as well.
    QCOMPARE(RegistryRoutines(QStringLiteral("Answer\\TabAnsweringMachine"))
                 .GetRegistryValue(QStringLiteral("txtNumOfRing")),
             QVariant(QStringLiteral("4")));

    // The long root name and VELLUMOR_REGISTRY are honoured.
    const QString elsewhere = m_home->filePath(QStringLiteral("other.db"));
    // The database is switched after this process has already opened the default one, so the
    // in-process read further down passes only if the connection moves to the new path.
    qputenv("VELLUMOR_REGISTRY", QFile::encodeName(elsewhere));
    added = regtool({QStringLiteral("add"),
                     QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brivane\\Vellumor 1.1\\Dater"),
                     QStringLiteral("Left"), QStringLiteral("120")});
    QCOMPARE(added.exitCode, 0);
    // The file could only come from the tool here, as this process has not yet touched the
    // settings since the switch.
    QVERIFY(QFile::exists(elsewhere));
    QCOMPARE(RegistryRoutines(QStringLiteral("Dater")).GetRegistryValue(QStringLiteral("Left")),
             QVariant(QStringLiteral("120")));
}

void RegistryProcessesTest::regtoolTypedValues() {
    const QString key = ProductPath + u"\\Forward\\App";
    // Hexadecimal text is accepted for a number: 0x1f is stored as 31, read in-process as a qint32
    // and printed by the query as 0x1f again.
    QCOMPARE(regtool({QStringLiteral("add"), key, QStringLiteral("n"), QStringLiteral("0x1f"),
                      QStringLiteral("--type"), QStringLiteral("REG_DWORD")})
                 .exitCode,
             0);
    // The type name is given in small letters and must still be known. The hex digits may be small
    // as well; the query prints them as 00FF10.
    QCOMPARE(regtool({QStringLiteral("add"), key, QStringLiteral("b"), QStringLiteral("00ff10"),
                      QStringLiteral("--type"), QStringLiteral("reg_binary")})
                 .exitCode,
             0);
    RegistryRoutines settings(QStringLiteral("Forward\\App"));
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("n")), QVariant(qint32(31)));
    // The length 3 is needed because the first byte is NUL; without it the array would be built as
    // a C string and come out empty.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("b")), QVariant(QByteArray("\x00\xff\x10", 3)));

    const Run query = regtool({QStringLiteral("query"), key});
    QCOMPARE(query.exitCode, 0);
    QVERIFY2(query.out.contains(QStringLiteral("    n    REG_DWORD    0x1f\n")), qPrintable(query.out));
    QVERIFY2(query.out.contains(QStringLiteral("    b    REG_BINARY    00FF10\n")), qPrintable(query.out));
}

// A protected value has to be stored as sealed binary, must not show its text in a query and must
// still open through the protected read.
void RegistryProcessesTest::regtoolProtectedValue() {
    const QString key = ProductPath + u"\\MailForward\\SMTP";
    const Run added = regtool({QStringLiteral("add"), key, QStringLiteral("txtSMTPPass"),
                               QStringLiteral("s3cret-pass"), QStringLiteral("--protected")});
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));

    const Run query = regtool({QStringLiteral("query"), key, QStringLiteral("txtSMTPPass")});
    QCOMPARE(query.exitCode, 0);
    QVERIFY2(query.out.contains(QStringLiteral("    txtSMTPPass    REG_BINARY    ")), qPrintable(query.out));
    QVERIFY(!query.out.contains(QStringLiteral("s3cret")));
    // Binary data is printed as capital hex, so unsealed bytes would escape the check for plain
    // text. They would appear as 7333637265742D70617373, two digits for each of the 11 characters.
    QVERIFY(!query.out.contains(QString::fromLatin1(QByteArray("s3cret-pass").toHex().toUpper())));

    RegistryRoutines settings(QStringLiteral("MailForward\\SMTP"));
    // The ordinary read hands out the sealed bytes as they are; the text comes back through
    // GetProtectedRegistryValue().
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("txtSMTPPass")).typeId(), QMetaType::QByteArray);
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtSMTPPass")),
             QStringLiteral("s3cret-pass"));
}

void RegistryProcessesTest::regtoolDataFromStandardInput_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("stored");
    // The line end is dropped but the space inside the text is kept.
    QTest::newRow("secret, line end") << QStringList{QStringLiteral("--protected")}
                                      << QByteArray("s3cret pass\n") << QStringLiteral("s3cret pass");
    // Both characters of a CR LF end must go; a CR left behind would become part of the stored
    // password.
    QTest::newRow("secret, CR LF") << QStringList{QStringLiteral("--protected")} << QByteArray("s3cret\r\n")
                                   << QStringLiteral("s3cret");
    // The bytes C3 AB are UTF-8 for ë. With no line end present nothing is cut, so the closing
    // dash has to survive.
    QTest::newRow("secret, no line end") << QStringList{QStringLiteral("--protected")}
                                         << QByteArray("Zo\xc3\xab -") << QStringLiteral("Zoë -");
    QTest::newRow("text") << QStringList() << QByteArray("plain text\n") << QStringLiteral("plain text");
}

void RegistryProcessesTest::regtoolDataFromStandardInput() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QString, stored);
    const QString key = ProductPath + u"\\MailForward\\SMTP";
    // A single dash in place of the data makes the tool take the value from standard input, which
    // keeps a password off the command line.
    const QStringList args =
        QStringList{QStringLiteral("add"), key, QStringLiteral("txtSMTPPass"), QStringLiteral("-")} + options;
    const Run added = regtool(args, input);
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));

    RegistryRoutines settings(QStringLiteral("MailForward\\SMTP"));
    const bool sealed = options.contains(QStringLiteral("--protected"));
    // The stored type shows whether sealing took place; the text comparison below could not tell,
    // because the protected read also returns a value stored as plain text.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("txtSMTPPass")).typeId(),
             sealed ? QMetaType::QByteArray : QMetaType::QString);
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtSMTPPass")), stored);
}

// The rows use a key that does not exist and a seeded key that holds no values, so the checks
// after the run can tell whether a refused command left something behind.
void RegistryProcessesTest::regtoolRefusesBadInput_data() {
    QTest::addColumn<QStringList>("args");
    const QString missing = ProductPath + u"\\NoSuchKey";
    const QString existing = ProductPath + u"\\Forward\\Mail";
    // Without --create a missing key is an error and is not made on the way.
    QTest::newRow("add into missing key")
        << QStringList{QStringLiteral("add"), missing, QStringLiteral("v"), QStringLiteral("1")};
    QTest::newRow("protected into missing key")
        << QStringList{QStringLiteral("add"), missing, QStringLiteral("v"), QStringLiteral("1"),
                       QStringLiteral("--protected")};
    QTest::newRow("query missing key") << QStringList{QStringLiteral("query"), missing};
    QTest::newRow("query missing value")
        << QStringList{QStringLiteral("query"), existing, QStringLiteral("none")};
    QTest::newRow("delete missing value")
        << QStringList{QStringLiteral("delete"), existing, QStringLiteral("none")};
    QTest::newRow("unknown root") << QStringList{QStringLiteral("query"), QStringLiteral("HKXX\\SOFTWARE")};
    QTest::newRow("unknown type") << QStringList{QStringLiteral("add"),    existing,
                                                 QStringLiteral("v"),      QStringLiteral("1"),
                                                 QStringLiteral("--type"), QStringLiteral("REG_QWORD")};
    // The text starts like a number, so a parser that stops at the first bad character would store
    // 12.
    QTest::newRow("bad dword") << QStringList{QStringLiteral("add"),    existing,
                                              QStringLiteral("v"),      QStringLiteral("12x"),
                                              QStringLiteral("--type"), QStringLiteral("REG_DWORD")};
    // The length is even, as hex bytes need, so it is the digit g that has to be refused.
    QTest::newRow("bad hex") << QStringList{QStringLiteral("add"),    existing,
                                            QStringLiteral("v"),      QStringLiteral("0g"),
                                            QStringLiteral("--type"), QStringLiteral("REG_BINARY")};
    // A protected value is stored as binary, so asking for a number type at the same time
    // contradicts itself.
    QTest::newRow("protected dword") << QStringList{QStringLiteral("add"),        existing,
                                                    QStringLiteral("v"),          QStringLiteral("1"),
                                                    QStringLiteral("--type"),     QStringLiteral("REG_DWORD"),
                                                    QStringLiteral("--protected")};
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("missing data") << QStringList{QStringLiteral("add"), existing, QStringLiteral("v")};
    // A bare root has no key path after it and must not be taken as a request to delete everything
    // below.
    QTest::newRow("delete root") << QStringList{QStringLiteral("delete"), QStringLiteral("HKLM")};
}

void RegistryProcessesTest::regtoolRefusesBadInput() {
    QFETCH(QStringList, args);
    const Run result = regtool(args);
    // Above 0, rather than just unequal to 0, because run() reports a crash or a timeout as -1.
    QVERIFY(result.exitCode > 0);
    QVERIFY2(result.err.startsWith(QStringLiteral("ERROR: ")), qPrintable(result.err));
    // Nothing was made or written.
    QVERIFY(!RegistryRoutines(QStringLiteral("NoSuchKey")).KeyExists());
    // For the rows that name the existing key, an empty value list shows that no half-checked
    // value was written before the error was found.
    QVERIFY(RegistryRoutines(QStringLiteral("Forward\\Mail"))
                .EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                    RegistryRoutines::ProductKey() + u"\\Forward\\Mail")
                .isEmpty());
    // The protected rows must fail before sealing begins, since sealing would leave a key file
    // behind.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral(".machine-key"))));
}

void RegistryProcessesTest::regtoolDeleteAndExport() {
    const QString key = ProductPath + u"\\Extra\\Deep";
    // With --create the missing parent Extra is made along with Deep. The next call adds to Extra
    // without that option, so it depends on this one.
    QCOMPARE(regtool({QStringLiteral("add"), key, QStringLiteral("say"),
                      QStringLiteral("he said \"hi\" \\o/"), QStringLiteral("--create")})
                 .exitCode,
             0);
    QCOMPARE(regtool({QStringLiteral("add"), ProductPath + u"\\Extra", QStringLiteral("n"),
                      QStringLiteral("7"), QStringLiteral("--type"), QStringLiteral("REG_DWORD")})
                 .exitCode,
             0);

    const Run exported = regtool({QStringLiteral("export"), ProductPath + u"\\Extra"});
    QCOMPARE(exported.exitCode, 0);
    // The whole text is compared, which fixes the order (a key before its subkeys), the eight
    // digits of 00000007 and the escaping: quotes and backslashes in the data each get a backslash
    // in front.
    QCOMPARE(exported.out,
             QStringLiteral("REGEDIT4\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brivane\\Vellumor 1.1\\Extra]\n"
                            "\"n\"=dword:00000007\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brivane\\Vellumor 1.1\\Extra\\Deep]\n"
                            "\"say\"=\"he said \\\"hi\\\" \\\\o/\"\n\n"));

    QCOMPARE(regtool({QStringLiteral("delete"), key, QStringLiteral("SAY")}).exitCode, 0);
    QVERIFY(
        !RegistryRoutines(QStringLiteral("Extra\\Deep")).GetRegistryValue(QStringLiteral("say")).isValid());
    // The tool removes a key together with its subkeys: Deep still exists at this point and is
    // gone afterwards. RegistryRoutines::DeleteKey(), by contrast, refuses a key that has subkeys.
    QCOMPARE(regtool({QStringLiteral("delete"), ProductPath + u"\\Extra"}).exitCode, 0);
    QVERIFY(!RegistryRoutines(QStringLiteral("Extra")).KeyExists());
    QVERIFY(!RegistryRoutines(QStringLiteral("Extra\\Deep")).KeyExists());
}

void RegistryProcessesTest::valueCrossesProcesses() {
    RegistryRoutines settings(QStringLiteral("Properties\\TabGeneral"));
    QVERIFY(settings.SetRegistryValue(QStringLiteral("cmbSoundDev"), QStringLiteral("Null Sound Device")));
    // The helper finds the value under a name in small letters, and its output is the bare text
    // with no line end.
    Run got = helper({QStringLiteral("get"), settings.Subkey, QStringLiteral("cmbsounddev")});
    QCOMPARE(got.exitCode, 0);
    QCOMPARE(got.out, QStringLiteral("Null Sound Device"));

    QCOMPARE(helper({QStringLiteral("set"), settings.Subkey, QStringLiteral("cmbSoundDev"),
                     QStringLiteral("Other")})
                 .exitCode,
             0);
    // The same object that wrote the first text has to return the other process's newer one, so an
    // earlier value must not be served from memory.
    QCOMPARE(settings.GetRegistryValue(QStringLiteral("cmbSoundDev")), QVariant(QStringLiteral("Other")));
    // A write into a missing key fails in the helper too, reported as exit code 1.
    QCOMPARE(
        helper({QStringLiteral("set"), QStringLiteral("Missing"), QStringLiteral("x"), QStringLiteral("1")})
            .exitCode,
        1);
}

void RegistryProcessesTest::deletedSeededKeyStaysDeleted() {
    // Seeding is the installer's once-only step: a new process does not bring a deleted key back.
    QCOMPARE(RegistryRoutines().DeleteKey(QStringLiteral("CallController")), 0);
    // The query runs in a new process that opens the database afresh, the moment at which a
    // repeated seeding would restore the key.
    const Run query = regtool({QStringLiteral("query"), ProductPath + u"\\CallController"});
    QVERIFY(query.exitCode != 0);
    QVERIFY(!RegistryRoutines(QStringLiteral("CallController")).KeyExists());
}

void RegistryProcessesTest::concurrentWritersLoseNothing() {
    constexpr int Count = 500;
    const QString subkey = QStringLiteral("Properties\\TabLineStat");
    QList<QProcess*> writers;
    // Both writers are started before either is waited for, so their writes overlap. They are
    // children of the test object, which frees them if a check below returns early.
    for (const char* prefix : {"a", "b"}) {
        auto* process = new QProcess(this);
        process->start(
            QStringLiteral(REGISTRY_HELPER),
            {QStringLiteral("write"), subkey, QString::fromLatin1(prefix), QString::number(Count)});
        writers.append(process);
    }
    for (QProcess* process : writers) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(process->exitCode() == 0, process->readAllStandardOutput().constData());
    }
    qDeleteAll(writers);

    RegistryRoutines settings(subkey);
    const QStringList names = settings.EnumRegistryValues(RegistryRoutines::HKEY_LOCAL_MACHINE,
                                                          RegistryRoutines::ProductKey() + u'\\' + subkey);
    // The prefixes keep the names apart, so 500 from each writer must give 1000; a write lost to
    // the other process would lower the count.
    QCOMPARE(names.size(), 2 * Count);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < Count; ++i) {
            const QString name = QString::fromLatin1(prefix) + QString::number(i);
            // Names such as a0 and b499 must hold their own index as text, which also catches
            // values that were stored but mixed up.
            QCOMPARE(settings.GetRegistryValue(name), QVariant(QString::number(i)));
        }
    }
}

// Supplies main() with a QCoreApplication and no GUI. The generated .moc is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RegistryProcessesTest)
#include "tst_registry_processes.moc"
