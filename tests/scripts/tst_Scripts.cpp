// What a new user runs, run as the README says: the desktop run's printed command (the README's
// walk-through command) leaves a message that plays, the call demo tells what happened, and a fresh
// program folder answers with its installed greeting.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTest>

#include "AppPaths.h"
#include "Autostart.h"
#include "CallsGridModel.h"
#include "CallsGridView.h"
#include "FakeSysTray.h"
#include "FolderKey.h"
#include "Forms.h"
#include "LinkFakes.h"
#include "NTServiceControl.h"
#include "ProgramLogs.h"
#include "Readme.h"
#include "ScriptRun.h"
#include "SettingValues.h"
#include "StoredCalls.h"
#include "WaveFileName.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "mdlTree.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

const QString SourceDir = ScriptRun::sourceDir();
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

// The program and arguments a session starts for a desktop entry's Exec value, read as the desktop
// entry format says: the value's escapes first, then words split at blanks, where a double-quoted word
// keeps its blanks and a backslash in it takes the next character as it stands; "%%" is one "%".
QStringList execWords(const QString& value) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            unescaped += next == u's' ? u' ' : next == u'n' ? u'\n' : next == u't' ? u'\t' : next;
        } else {
            unescaped += value.at(i);
        }
    }
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
            word += unescaped.at(++i);
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == u' ' && !quoted) {
            if (inWord)
                words << word.replace(u"%%"_s, u"%"_s);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word.replace(u"%%"_s, u"%"_s);
    return words;
}

// The Exec value of a desktop entry's [Desktop Entry] group.
QString execValue(const QString& entryPath) {
    QFile entry(entryPath);
    if (!entry.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == u"[Desktop Entry]";
        else if (inGroup && line.startsWith(u"Exec="))
            return line.mid(5);
    }
    return {};
}

} // namespace

class tst_Scripts final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void desktopRunAnswersTheFirstCall();
    void demoTellsWhatHappened();
    void freshFolderAnswersWithTheInstalledGreeting();
    void autostartEntryStartsTheFolderItWasTickedIn();

private:
    void prepare(QProcess& process) const { m_run->prepare(process); }
    static bool endsWell(QProcess& process, int deadlineMs = CallDeadline) {
        return ScriptRun::endsWell(process, deadlineMs);
    }
    static bool programRuns(const QString& folder, const QString& program) {
        return ScriptRun::programRuns(folder, program);
    }

    std::unique_ptr<ScriptRun> m_run;
};

void tst_Scripts::init() {
    if (!ScriptRun::isTheReadmesBuild())
        QSKIP("the scripts and the README run the programs of build/, not of this build");
    m_run = std::make_unique<ScriptRun>();
    QVERIFY(m_run->isValid());
}

void tst_Scripts::cleanup() {
    if (m_run)
        QVERIFY(m_run->unloadLineServices());
    m_run.reset();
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
    // The owner's lasting folder, not one that the next boot empties.
    QCOMPARE(folder, m_run->ownersFolder());

    // The command printed is the README's walk-through command, run as a user pastes it into another
    // terminal at the repository's root.
    const QString walkThrough =
        readme::inFolder(readme::find(u"A first hour with the desktop program"_s,
                                      u"VELLUMOR_HOME=<folder> build/program/linesim call"_s),
                         folder)
            .trimmed();
    QCOMPARE(command, QString(walkThrough).replace(u" build/"_s, u' ' + SourceDir + u"/build/"_s));
    // The caller's message is the build's, and nothing but the owner's is in the owner's folder.
    QVERIFY(QFileInfo(SourceDir + u"/build/caller-message.wav"_s).size() > 8000);
    for (const QString& notOwners : {u"caller-message.wav"_s, u".answering-folder.log"_s})
        QVERIFY2(!QFileInfo::exists(folder + u'/' + notOwners), qPrintable(notOwners));
    QProcess caller;
    prepare(caller);
    caller.start(u"bash"_s, {u"-c"_s, walkThrough});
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
    // How the line took it, which the grid's Response column shows.
    QCOMPARE(records.first().Response, u"Incoming call"_s);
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
    // What the call left has the web page's word ("Message"); the response names how it was taken, not
    // what it left.
    QCOMPARE(grid->cellText(0, CallsGridModel::ResponseColumn), u"Incoming call"_s);
    QVERIFY2(grid->index(0, CallsGridModel::TypeColumn)
                 .data(Qt::AccessibleTextRole)
                 .toString()
                 .startsWith(u"New message, 0:00:"_s),
             qPrintable(grid->index(0, CallsGridModel::TypeColumn).data(Qt::AccessibleTextRole).toString()));
    main.PlayerCommand(0);
    QTRY_VERIFY_WITH_TIMEOUT(e2e::soundLog().contains(u"PLAYEND "_s + message + u" done"_s), 30000);
    main.ExitApp();
    qunsetenv("VELLUMOR_HOME");

    // The next start is a later run of the same folder: the call, and what the owner set, are there.
    QProcess regtool;
    m_run->prepareIn(regtool, folder);
    regtool.start(ScriptRun::programDir() + u"/regtool"_s,
                  {u"add"_s, u"HKLM\\SOFTWARE\\Brivane\\Vellumor 1.1\\Answer\\TabAnsweringMachine"_s,
                   u"txtNumOfRing"_s, u"3"_s});
    QVERIFY(endsWell(regtool, 10000));
    // The folder's English.txt and help from an older build: a later start brings the build's own.
    const auto readAll = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const QString& shipped : {u"/Trans/English.txt"_s, u"/Help/index.htm"_s}) {
        QFile stale(folder + shipped);
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write("1\r\n");
    }
    QProcess again;
    prepare(again);
    again.start(SourceDir + u"/scripts/desktop"_s);
    const auto endingAgain = qScopeGuard([&again] {
        again.terminate();
        again.waitForFinished(20000);
    });
    printed.clear();
    QTRY_VERIFY_WITH_TIMEOUT(
        (printed += QString::fromUtf8(again.readAllStandardOutput())).contains(u"--say"_s), 30000);
    QVERIFY2(printed.contains(u"Program folder for this run: "_s + folder + u'\n'), qPrintable(printed));
    QTRY_VERIFY_WITH_TIMEOUT(programRuns(folder, u"Dunlivo"_s), 30000);
    qputenv("VELLUMOR_HOME", QFile::encodeName(folder));
    QCOMPARE(dayFolderKeys(folder), days);
    QCOMPARE(e2e::readRecords(days.first()).records.size(), 1);
    QCOMPARE(e2e::settingValue(u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s), u"3"_s);
    QCOMPARE(e2e::settingValue(QString(), u"First"_s), u"0"_s);
    for (const QString& shipped : {u"/Trans/English.txt"_s, u"/Help/index.htm"_s})
        QCOMPARE(readAll(folder + shipped), readAll(ScriptRun::programDir() + shipped));
    qunsetenv("VELLUMOR_HOME");
    again.terminate();
    QVERIFY(endsWell(again, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(folder, u"Dunlivo"_s), 20000);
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
    const QString folder = m_run->madeFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(stored.captured(2).startsWith(folder + u"/Data/Log/"_s));
    QVERIFY(told.contains(u"VELLUMOR_HOME="_s + folder + u' '));
    QVERIFY(told.contains(u"rm -r "_s + folder + u'\n'));
    QVERIFY(!programRuns(folder, u"Dunlivo"_s));
}

void tst_Scripts::freshFolderAnswersWithTheInstalledGreeting() {
    QProcess layOut;
    prepare(layOut);
    layOut.start(SourceDir + u"/scripts/fresh-program-folder"_s);
    QVERIFY(endsWell(layOut, 30000));
    const QString folder = QString::fromUtf8(layOut.readAllStandardOutput()).trimmed();
    QVERIFY2(QFile::exists(folder + u"/Greets/Greeting.wav"_s), qPrintable(folder));
    const auto inFolder = [this, &folder](QProcess& process) { m_run->prepareIn(process, folder); };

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

void tst_Scripts::autostartEntryStartsTheFolderItWasTickedIn() {
    // A folder laid out as the scripts lay it out, whose desktop program is a link into a program folder
    // of the test's own: a start in the link target's folder touches no other.
    QProcess layOut;
    prepare(layOut);
    layOut.start(SourceDir + u"/scripts/fresh-program-folder"_s);
    QVERIFY(endsWell(layOut, 30000));
    const QString folder = QString::fromUtf8(layOut.readAllStandardOutput()).trimmed();
    const QString target = m_run->tmpPath() + u"/target"_s;
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QFile::copy(ScriptRun::programDir() + u"/Vellumor"_s, target + u"/Vellumor"_s));
    QVERIFY(QFile::remove(folder + u"/Vellumor"_s));
    QVERIFY(QFile::link(target + u"/Vellumor"_s, folder + u"/Vellumor"_s));

    // "Start Vellumor when I log in" ticked in that folder.
    const QString config = m_run->tmpPath() + u"/config"_s;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("VELLUMOR_HOME", QFile::encodeName(folder));
    QCOMPARE(mdlTrans::LoadTrans(folder + u"\\Trans\\English.txt"_s), 0);
    const QString written = Autostart::Write();
    qunsetenv("VELLUMOR_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(written, QString());

    // The session starts the entry as it stands, with nothing of the folder in its environment.
    const QStringList words = execWords(execValue(config + u"/autostart/Vellumor.desktop"_s));
    QVERIFY2(!words.isEmpty(), qPrintable(config));
    QProcess session;
    prepare(session);
    session.start(words.first(), words.mid(1));
    const auto ending = qScopeGuard([&session] {
        session.terminate();
        session.waitForFinished(20000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(programRuns(folder, u"Vellumor"_s) || QFile::exists(target + u"/Registry.db"_s),
                             30000);
    QVERIFY2(programRuns(folder, u"Vellumor"_s), qPrintable(words.join(u' ')));
    QVERIFY(!QFile::exists(target + u"/Registry.db"_s));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + u"/Registry.db"_s), 30000);

    session.terminate();
    QVERIFY(endsWell(session, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(folder, u"Dunlivo"_s), 20000);
}

QTEST_MAIN(tst_Scripts)
#include "tst_Scripts.moc"
