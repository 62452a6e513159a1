// What a new user runs, run as the README says: the desktop run's printed command leaves a message
// that plays, the call demo tells what happened, and the README's remote-access recipe reaches the
// voice menu. The scripts and the README name the build's programs as build/program.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "AppPaths.h"
#include "CallsGridModel.h"
#include "CallsGridView.h"
#include "FakeSysTray.h"
#include "FolderKey.h"
#include "Forms.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "ProgramLogs.h"
#include "StoredCalls.h"
#include "WaveFileName.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "mdlTree.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString SourceDir = QStringLiteral(SOURCE_DIR);
constexpr int CallDeadline = 120000;

// The day folders of a program folder's store (Data/Log/yyyy/MM/dd), as FolderKeys.
QStringList dayFolderKeys(const QString& folder) {
    QStringList keys;
    const QString log = folder + u"/Data/Log"_s;
    for (const QString& year : QDir(log).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& month : QDir(log + u'/' + year).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& day :
                 QDir(log + u'/' + year + u'/' + month).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                keys << u"\\Data\\Log\\%1\\%2\\%3\\"_s.arg(year, month, day);
    return keys;
}

// True while a process of the program runs on the folder (it holds the program's one-copy lock).
bool programRuns(const QString& folder, const QString& program) {
    const int fd = ::open(QFile::encodeName(folder + u"/."_s + program + u".lock"_s).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The only folder the scripts made in the temporary folder.
QString madeFolder(const QTemporaryDir& tmp) {
    const QStringList made = QDir(tmp.path()).entryList({u"vellumor.*"_s}, QDir::Dirs);
    return made.size() == 1 ? tmp.filePath(made.first()) : QString();
}

} // namespace

class tst_Scripts final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void desktopRunAnswersTheFirstCall();
    void demoTellsWhatHappened();
    void readmeRemoteAccessRecipe();
    void freshFolderAnswersWithTheInstalledGreeting();

private:
    // A script's process as a user starts it from the repository's root; its folders go into m_tmp.
    void prepare(QProcess& process) const;
    // Waits for the process to end by itself; true when it ended well (else what it wrote goes to
    // the test's log).
    bool endsWell(QProcess& process, int deadlineMs = CallDeadline) const;

    std::unique_ptr<QTemporaryDir> m_tmp;
};

void tst_Scripts::init() {
    if (QStringLiteral(VELLUMOR_PROGRAM_DIR) != SourceDir + u"/build/program"_s)
        QSKIP("the scripts and the README run the programs of build/, not of this build");
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
}

void tst_Scripts::cleanup() {
    if (!m_tmp)
        return;
    // A line service a failed run left behind is unloaded as the desktop program would.
    for (const QString& made : QDir(m_tmp->path()).entryList({u"vellumor.*"_s}, QDir::Dirs)) {
        const QString folder = m_tmp->filePath(made);
        if (!programRuns(folder, u"Dunlivo"_s))
            continue;
        QProcess unload;
        prepare(unload);
        QProcessEnvironment environment = unload.processEnvironment();
        environment.insert(u"VELLUMOR_HOME"_s, folder);
        unload.setProcessEnvironment(environment);
        unload.start(QStringLiteral(VELLUMOR_PROGRAM_DIR) + u"/channel"_s,
                     {u"--as"_s, u"Vellumor"_s, u"send"_s, u"105"_s, u"UNLOAD"_s});
        unload.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!programRuns(folder, u"Dunlivo"_s), 20000);
    }
    m_tmp.reset();
}

void tst_Scripts::prepare(QProcess& process) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, m_tmp->path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"VELLUMOR_SOUND"_s, u"null"_s);
    environment.remove(u"VELLUMOR_HOME"_s);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(SourceDir);
}

bool tst_Scripts::endsWell(QProcess& process, int deadlineMs) const {
    if (process.waitForFinished(deadlineMs) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    qWarning().noquote() << process.readAllStandardOutput() << process.readAllStandardError();
    return false;
}

void tst_Scripts::desktopRunAnswersTheFirstCall() {
    QProcess desktop;
    prepare(desktop);
    desktop.start(SourceDir + u"/scripts/desktop"_s);
    // Ended as a session ends it, whatever happens, so that it unloads its line service.
    const auto ending = qScopeGuard([&desktop] {
        desktop.terminate();
        desktop.waitForFinished(20000);
    });
    QString printed;
    QTRY_VERIFY_WITH_TIMEOUT(
        (printed += QString::fromUtf8(desktop.readAllStandardOutput())).contains(u"--say"_s), 30000);
    const QString folder =
        QRegularExpression(u"Program folder for this run: (.+)\n"_s).match(printed).captured(1);
    const QString command = QRegularExpression(u"\n  (.+ call .+)\n"_s).match(printed).captured(1);
    QVERIFY2(!folder.isEmpty() && !command.isEmpty(), qPrintable(printed));

    // The printed command, as a user pastes it into another terminal.
    QProcess caller;
    prepare(caller);
    caller.start(u"bash"_s, {u"-c"_s, command});
    QVERIFY(endsWell(caller));
    const QString told = QString::fromUtf8(caller.readAllStandardOutput());
    QVERIFY2(told.contains(u"answered after 2 rings"_s), qPrintable(told));
    QVERIFY(told.contains(u"the line plays Greets/Welcome.wav"_s));

    // The message is in the day folder of the call, the only one.
    qputenv("VELLUMOR_HOME", QFile::encodeName(folder));
    const QStringList days = dayFolderKeys(folder);
    QCOMPARE(days.size(), 1);
    const QList<common::CallRecord> records = e2e::readRecords(days.first()).records;
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().CallType, u"2"_s);
    const QString message = common::programPath(days.first() + common::WaveFileName(records.first()));
    QVERIFY2(QFile(message).size() > 8000, qPrintable(message));

    // The session ends the desktop program, which unloads its line service.
    desktop.terminate();
    QVERIFY(endsWell(desktop, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(folder, u"Dunlivo"_s), 20000);

    // The desktop program on that folder plays it.
    QCOMPARE(mdlTrans::LoadTrans(folder + u"\\Trans\\English.txt"_s), 0);
    mdlFunctions::bAppExiting = false;
    NTServiceControl::bRunAsProc = false;
    QStringList trayLog;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(trayLog);
    parts.launcher = std::make_shared<FakeLauncher>();
    Forms forms(std::move(parts));
    frmMain& main = forms.Main();
    main.vbalTreeView1_NodeClick(mdlTree::nodLast);
    auto* grid = static_cast<CallsGridModel*>(main.findChild<CallsGridView*>(u"vbalGrid1"_s)->model());
    QCOMPARE(grid->rowCount(), 1);
    main.PlayerCommand(0);
    QTRY_VERIFY_WITH_TIMEOUT(e2e::soundLog().contains(u"PLAYEND "_s + message + u" done"_s), 30000);
    main.ExitApp();
    qunsetenv("VELLUMOR_HOME");
}

void tst_Scripts::demoTellsWhatHappened() {
    QProcess demo;
    prepare(demo);
    demo.start(SourceDir + u"/scripts/demo"_s);
    QVERIFY(endsWell(demo));
    const QString told = QString::fromUtf8(demo.readAllStandardOutput());
    QVERIFY2(
        told.contains(u"The line service answered after 2 rings, played the greeting Greets/Welcome.wav"_s),
        qPrintable(told));
    const QRegularExpressionMatch stored =
        QRegularExpression(u"Its message of (\\d+) seconds is stored at\n    (.+\\.wav)\n"_s).match(told);
    QVERIFY2(stored.hasMatch(), qPrintable(told));
    QVERIFY(stored.captured(1).toInt() >= 3);
    QVERIFY(QFile::exists(stored.captured(2)));
    // How to listen, and where the folder is.
    const QString folder = madeFolder(*m_tmp);
    QVERIFY(!folder.isEmpty());
    QVERIFY(stored.captured(2).startsWith(folder + u"/Data/Log/"_s));
    QVERIFY(told.contains(u"VELLUMOR_HOME="_s + folder + u' '));
    QVERIFY(told.contains(u"rm -r "_s + folder + u'\n'));
    QVERIFY(!programRuns(folder, u"Dunlivo"_s));
}

void tst_Scripts::readmeRemoteAccessRecipe() {
    QFile readme(SourceDir + u"/README.md"_s);
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(u"\n## Remote access by telephone\n"_s);
    QVERIFY(section >= 0);
    const QRegularExpressionMatch block =
        QRegularExpression(u"```sh\n(.*?)```"_s, QRegularExpression::DotMatchesEverythingOption)
            .match(text, section);
    QVERIFY(block.hasMatch());

    // Run as written, stopping at the first command that fails.
    QProcess recipe;
    prepare(recipe);
    recipe.start(u"bash"_s, {u"-e"_s, u"-c"_s, block.captured(1)});
    QVERIFY(endsWell(recipe));
    const QString told = QString::fromUtf8(recipe.readAllStandardOutput());
    QVERIFY2(told.contains(u"the line says: \"Welcome. Recent calls: 1. New messages: 1.\""_s),
             qPrintable(told));
    QVERIFY(told.contains(u"the line says: \"Call from Ann at "_s));
    QVERIFY(told.contains(u"keyed 1234#"_s));
    const QString folder = madeFolder(*m_tmp);
    QVERIFY(!folder.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(folder, u"Dunlivo"_s), 20000);
}

void tst_Scripts::freshFolderAnswersWithTheInstalledGreeting() {
    QProcess layOut;
    prepare(layOut);
    layOut.start(SourceDir + u"/scripts/fresh-program-folder"_s);
    QVERIFY(endsWell(layOut, 30000));
    const QString folder = QString::fromUtf8(layOut.readAllStandardOutput()).trimmed();
    QVERIFY2(QFile::exists(folder + u"/Greets/Greeting.wav"_s), qPrintable(folder));
    const auto inFolder = [this, &folder](QProcess& process) {
        prepare(process);
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(u"VELLUMOR_HOME"_s, folder);
        process.setProcessEnvironment(environment);
    };

    // The desktop program's first run on it, nothing set beforehand: it starts the line service.
    QProcess desktop;
    inFolder(desktop);
    desktop.start(folder + u"/Vellumor"_s);
    const auto ending = qScopeGuard([&desktop] {
        desktop.terminate();
        desktop.waitForFinished(20000);
    });
    QProcess caller;
    inFolder(caller);
    caller.start(folder + u"/linesim"_s, {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann"_s,
                                          u"--rings"_s, u"6"_s, u"--timeout"_s, u"90"_s});
    QVERIFY(endsWell(caller));
    const QString told = QString::fromUtf8(caller.readAllStandardOutput());
    QVERIFY2(told.contains(u"answered after 4 rings"_s), qPrintable(told));
    QVERIFY2(told.contains(u"the line plays Greets/Greeting.wav"_s), qPrintable(told));

    desktop.terminate();
    QVERIFY(endsWell(desktop, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(folder, u"Dunlivo"_s), 20000);
}

QTEST_MAIN(tst_Scripts)
#include "tst_Scripts.moc"
