// The README's commands, each run as a reader runs it from the repository's root, with a program
// folder of the test's where a command names "<folder>"; and no block of code in the README that is
// not run here (or, for the walk-through's call, by the desktop run of tst_Scripts).
#include <QDir>
#include <functional>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include "Readme.h"
#include "RegistryRoutines.h"
#include "ScriptRun.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Deadline = 120000;
const QString Key = u"HKLM\\SOFTWARE\\Brivane\\Vellumor 1.1"_s;
// What the line service's journal says each time it opens its line.
const QString LineOpened = u"OpenLine:Tapi1.LineOpen("_s;

// Each block of code the README holds, by its section and first line, and where it is run.
struct Known {
    const char16_t* section;
    const char16_t* firstLine;
    const char* runBy;
};
constexpr Known KnownSnippets[] = {
    {u"Try it", u"scripts/setup run", "setupRunBuildsTheProgramsAndTellsACall"},
    {u"A first hour with the desktop program", u"VELLUMOR_HOME=<folder> build/program/linesim call",
     "tst_Scripts::desktopRunAnswersTheFirstCall"},
    // It changes the login manager's setting for the user who runs it: the machine's own.
    {u"Answering after you quit, log out or restart", u"loginctl enable-linger", nullptr},
    // It is the run of every test, this one included.
    {u"Install, build and pass every test", u"scripts/setup test", nullptr},
    {u"Your calls and settings", u"(umask 077 && tar -czf", "backupCommandArchivesTheFolder"},
    {u"Your calls and settings", u"scripts/desktop \"${TMPDIR", "throwAwayFolderLeavesYoursAlone"},
    {u"When the programs read their settings", u"VELLUMOR_HOME=<folder> build/program/channel",
     "channelCommandsReachTheLineService"},
    {u"Remote access by telephone", u"export VELLUMOR_HOME=$(scripts/answering-folder)",
     "remoteAccessRecipeReachesTheVoiceMenu"},
    {u"Tools", u"export VELLUMOR_HOME=<folder>", "toolsCommandsChangeTheFolderInUse"},
    {u"Tools", u"read -rs -p", "toolsCommandsChangeTheFolderInUse"},
    // A rule of the system's device manager, for a modem plugged in: root's, and the machine's own.
    {u"A real telephone line: voice modems", u"ACTION==\"add|change\"", nullptr},
    // It installs packages for the whole system.
    {u"Forwarding calls by mail", u"sudo apt install msmtp", nullptr},
    {u"Forwarding calls by mail", u"cat > ~/.msmtprc", "msmtpConfigurationIsReadAsMeant"},
    {u"The web access server", u"export VELLUMOR_HOME=<folder>", "webCommandsOpenTheServer"},
    {u"Benchmarks", u"cmake --build build", "benchmarkCommandBuildsThem"},
};

// Every line of the folder's system journals.
QString sysJournal(const QString& folder) {
    QString text;
    const QDir journal(folder + u"/Journal"_s);
    for (const QString& name : journal.entryList({u"*_Sys.txt"_s}, QDir::Files, QDir::Name)) {
        QFile file(journal.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// A value of the folder's settings as regtool shows it.
QString query(const ScriptRun& run, const QString& folder, const QString& key, const QString& value) {
    QProcess tool;
    run.prepareIn(tool, folder);
    tool.start(ScriptRun::programDir() + u"/regtool"_s, {u"query"_s, Key + u'\\' + key, value});
    return tool.waitForFinished(10000) ? QString::fromUtf8(tool.readAllStandardOutput()) : QString();
}

} // namespace

class tst_Readme final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everySnippetIsRun();
    void setupRunBuildsTheProgramsAndTellsACall();
    void backupCommandArchivesTheFolder();
    void throwAwayFolderLeavesYoursAlone();
    void channelCommandsReachTheLineService();
    void remoteAccessRecipeReachesTheVoiceMenu();
    void toolsCommandsChangeTheFolderInUse();
    void msmtpConfigurationIsReadAsMeant();
    void webCommandsOpenTheServer();
    void benchmarkCommandBuildsThem();

private:
    // A fresh program folder that answers, made by the script the README names; its line service runs
    // when `lineService` is set.
    QString answeringFolder(bool lineService);
    // The snippet with "<folder>" filled in, run by bash as a reader pastes it, stopping at the first
    // command that fails: what it printed, or a failure with what it wrote. `typed` is what the reader
    // types at its prompts; `reader` makes the test's environment the reader's where they differ.
    bool runSnippet(const readme::Snippet& snippet, const QString& folder, QString* printed = nullptr,
                    const QByteArray& typed = {},
                    const std::function<void(QProcessEnvironment&)>& reader = {}, int deadlineMs = Deadline);

    std::unique_ptr<ScriptRun> m_run;
};

void tst_Readme::init() {
    if (!ScriptRun::isTheReadmesBuild())
        QSKIP("the README runs the programs of build/, not of this build");
    m_run = std::make_unique<ScriptRun>();
    QVERIFY(m_run->isValid());
}

void tst_Readme::cleanup() {
    if (m_run)
        QVERIFY(m_run->unloadLineServices());
    m_run.reset();
}

QString tst_Readme::answeringFolder(bool lineService) {
    QProcess layOut;
    m_run->prepare(layOut);
    layOut.start(ScriptRun::sourceDir() + u"/scripts/answering-folder"_s);
    if (!ScriptRun::endsWell(layOut, Deadline))
        return {};
    const QString folder = QString::fromUtf8(layOut.readAllStandardOutput()).trimmed();
    if (!lineService)
        return folder;
    const qsizetype opened = sysJournal(folder).count(LineOpened);
    QProcess dunlivo;
    m_run->prepareIn(dunlivo, folder);
    dunlivo.setProgram(ScriptRun::programDir() + u"/Dunlivo"_s);
    dunlivo.setArguments({u"-gc"_s});
    if (!dunlivo.startDetached())
        return {};
    // Ready once it has opened its line, after joining its channels.
    if (!QTest::qWaitFor([&] { return sysJournal(folder).count(LineOpened) > opened; }, 30000))
        return {};
    return folder;
}

bool tst_Readme::runSnippet(const readme::Snippet& snippet, const QString& folder, QString* printed,
                            const QByteArray& typed, const std::function<void(QProcessEnvironment&)>& reader,
                            int deadlineMs) {
    if (snippet.text.isEmpty()) {
        qWarning().noquote() << "no such snippet under" << snippet.section;
        return false;
    }
    QProcess shell;
    if (folder.isEmpty())
        m_run->prepare(shell);
    else
        m_run->prepareIn(shell, folder);
    // A reader's shell does not know the folder beforehand: only the snippet names it.
    QProcessEnvironment environment = shell.processEnvironment();
    environment.remove(u"VELLUMOR_HOME"_s);
    if (reader)
        reader(environment);
    shell.setProcessEnvironment(environment);
    shell.start(u"bash"_s, {u"-e"_s, u"-c"_s, readme::inFolder(snippet, folder)});
    shell.write(typed);
    shell.closeWriteChannel();
    if (!ScriptRun::endsWell(shell, deadlineMs))
        return false;
    if (printed)
        *printed = QString::fromUtf8(shell.readAllStandardOutput());
    return true;
}

void tst_Readme::everySnippetIsRun() {
    const QList<readme::Snippet> snippets = readme::snippets();
    QVERIFY(snippets.size() >= int(std::size(KnownSnippets)));
    for (const readme::Snippet& snippet : snippets) {
        const auto known =
            std::find_if(std::begin(KnownSnippets), std::end(KnownSnippets), [&](const Known& k) {
                return snippet.section == QStringView(k.section) &&
                       snippet.text.startsWith(QStringView(k.firstLine));
            });
        QVERIFY2(known != std::end(KnownSnippets), qPrintable(u"a README snippet no test runs, under \""_s +
                                                              snippet.section + u"\":\n"_s + snippet.text));
    }
    // And each known one is there, once.
    for (const Known& known : KnownSnippets)
        QVERIFY2(!readme::find(QString::fromUtf16(known.section), QString::fromUtf16(known.firstLine))
                      .text.isEmpty(),
                 qPrintable(QString::fromUtf16(known.firstLine)));
}

void tst_Readme::setupRunBuildsTheProgramsAndTellsACall() {
    // Without a display: the build of the programs, then the call demo.
    QString told;
    QVERIFY(runSnippet(
        readme::find(u"Try it"_s, u"scripts/setup run"_s), {}, &told, {},
        [](QProcessEnvironment& reader) {
            reader.remove(u"DISPLAY"_s);
            reader.remove(u"WAYLAND_DISPLAY"_s);
        },
        280000));
    QVERIFY2(told.contains(u"Building the programs with "_s), qPrintable(told));
    QVERIFY(told.contains(u"Built: the programs are in build/program/"_s));
    QVERIFY(
        told.contains(u"The line service answered after 2 rings, played the greeting Greets/Welcome.wav"_s));
}

void tst_Readme::backupCommandArchivesTheFolder() {
    // The owner's folder with settings, a secret and a call's file.
    const QString folder = m_run->ownersFolder();
    QProcess layOut;
    m_run->prepare(layOut);
    layOut.start(ScriptRun::sourceDir() + u"/scripts/fresh-program-folder"_s, {folder});
    QVERIFY(ScriptRun::endsWell(layOut, 30000));
    QProcess tool;
    m_run->prepareIn(tool, folder);
    tool.start(ScriptRun::programDir() + u"/regtool"_s,
               {u"add"_s, Key + u"\\MailForward\\SMTP"_s, u"txtSMTPPass"_s, u"-"_s, u"--protected"_s});
    tool.write("the-password");
    tool.closeWriteChannel();
    QVERIFY(ScriptRun::endsWell(tool, 10000));
    QVERIFY(QDir().mkpath(folder + u"/Data/Log/2026/12/16"_s));
    QFile call(folder + u"/Data/Log/2026/12/16/Data"_s);
    QVERIFY(call.open(QIODevice::WriteOnly));
    call.write(QByteArray(467, 'x'));
    call.close();

    const QString home = m_run->tmpPath() + u"/home"_s;
    QVERIFY(QDir().mkpath(home));
    QVERIFY(runSnippet(readme::find(u"Your calls and settings"_s, u"(umask 077 && tar -czf"_s), {}, nullptr,
                       {}, [&home](QProcessEnvironment& reader) { reader.insert(u"HOME"_s, home); }));
    const QStringList archives = QDir(home).entryList({u"vellumor-backup-*.tar.gz"_s}, QDir::Files);
    QCOMPARE(archives.size(), 1);
    const QString archive = home + u'/' + archives.first();
    QCOMPARE(QFile::permissions(archive) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Unpacked elsewhere, it is the folder as it was: the settings, the key and the calls.
    const QString restored = m_run->tmpPath() + u"/restored"_s;
    QVERIFY(QDir().mkpath(restored));
    QProcess unpack;
    unpack.start(u"tar"_s, {u"-xzf"_s, archive, u"-C"_s, restored});
    QVERIFY(ScriptRun::endsWell(unpack, 30000));
    for (const QString& file : {u"Registry.db"_s, u".machine-key"_s, u"Data/Log/2026/12/16/Data"_s}) {
        QFile before(folder + u'/' + file);
        QFile after(restored + u"/vellumor/"_s + file);
        QVERIFY2(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly), qPrintable(file));
        QVERIFY2(before.readAll() == after.readAll(), qPrintable(file));
    }
}

void tst_Readme::throwAwayFolderLeavesYoursAlone() {
    const readme::Snippet snippet =
        readme::find(u"Your calls and settings"_s, u"scripts/desktop \"${TMPDIR"_s);
    QVERIFY(!snippet.text.isEmpty());
    QProcess shell;
    m_run->prepare(shell);
    shell.start(u"bash"_s, {u"-e"_s, u"-c"_s, snippet.text});
    // Quit as the README says, whatever happens.
    const QString folder = m_run->tmpPath() + u"/vellumor-try"_s;
    const auto quit = [this, &folder, &shell] {
        QProcess exit;
        m_run->prepareIn(exit, folder);
        exit.start(ScriptRun::programDir() + u"/Vellumor"_s, {u"-uia"_s});
        exit.waitForFinished(20000);
        return shell.waitForFinished(20000);
    };
    auto ending = qScopeGuard([&] {
        if (shell.state() != QProcess::NotRunning && !quit())
            shell.kill();
    });
    QString printed;
    QTRY_VERIFY_WITH_TIMEOUT(
        (printed += QString::fromUtf8(shell.readAllStandardOutput())).contains(u"--say"_s), Deadline);
    QVERIFY2(printed.contains(u"Program folder for this run: "_s + folder + u'\n'), qPrintable(printed));
    // Up once it has started its line service, after its first run's welcome.
    QTRY_VERIFY_WITH_TIMEOUT(ScriptRun::programRuns(folder, u"Dunlivo"_s), 60000);
    QVERIFY(ScriptRun::programRuns(folder, u"Vellumor"_s));
    QVERIFY(!QFileInfo::exists(m_run->ownersFolder()));
    QVERIFY(quit());
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QTRY_VERIFY_WITH_TIMEOUT(!ScriptRun::programRuns(folder, u"Dunlivo"_s), 20000);
}

void tst_Readme::channelCommandsReachTheLineService() {
    const QString folder = answeringFolder(true);
    QVERIFY(!folder.isEmpty());
    // The channel tool ends well only when the line service took the command; "OFF" closed the line, "ON"
    // opened it again.
    const qsizetype opened = sysJournal(folder).count(LineOpened);
    QVERIFY(runSnippet(readme::find(u"When the programs read their settings"_s,
                                    u"VELLUMOR_HOME=<folder> build/program/channel"_s),
                       folder));
    QTRY_VERIFY_WITH_TIMEOUT(sysJournal(folder).count(LineOpened) > opened, 30000);
}

void tst_Readme::remoteAccessRecipeReachesTheVoiceMenu() {
    QString told;
    QVERIFY(runSnippet(readme::find(u"Remote access by telephone"_s, u"export VELLUMOR_HOME="_s), {}, &told));
    QVERIFY2(told.contains(u"the line says: \"Welcome. Recent calls: 1. New messages: 1.\""_s),
             qPrintable(told));
    QVERIFY(told.contains(u"the line says: \"Call from Ann at "_s));
    QVERIFY(told.contains(u"keyed 1234#"_s));
    // Its line service ended, it leaves nothing in the temporary folder, a folder or a log.
    QCOMPARE(QDir(m_run->tmpPath())
                 .entryList({u"vellumor*"_s, u"answering-folder*"_s}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void tst_Readme::toolsCommandsChangeTheFolderInUse() {
    const QString folder = answeringFolder(false);
    QVERIFY(!folder.isEmpty());
    // The build's own program folder is not the one in use: its settings stay as they are.
    const QFileInfo buildSettings(ScriptRun::programDir() + u"/Registry.db"_s);
    const QDateTime buildSettingsChanged =
        buildSettings.exists() ? buildSettings.lastModified() : QDateTime();
    // Typed in one terminal, one block after the other; the password at the prompt.
    readme::Snippet tools{u"Tools"_s, readme::find(u"Tools"_s, u"export VELLUMOR_HOME=<folder>"_s).text +
                                          readme::find(u"Tools"_s, u"read -rs -p"_s).text};
    QString told;
    QVERIFY(runSnippet(tools, folder, &told, "the-password\n"));
    // The query shows the value set, and so does the folder's database.
    const QRegularExpression four(u"txtNumOfRing\\s+REG_SZ\\s+4\\s*$"_s, QRegularExpression::MultilineOption);
    QVERIFY2(told.contains(four), qPrintable(told));
    QVERIFY(query(*m_run, folder, u"Answer\\TabAnsweringMachine"_s, u"txtNumOfRing"_s).contains(four));
    const QFileInfo buildSettingsAfter(ScriptRun::programDir() + u"/Registry.db"_s);
    QCOMPARE(buildSettingsAfter.exists() ? buildSettingsAfter.lastModified() : QDateTime(),
             buildSettingsChanged);
    // The password is stored protected: only the programs read it back.
    const QString smtp = query(*m_run, folder, u"MailForward\\SMTP"_s, u"txtSMTPPass"_s);
    QVERIFY2(smtp.contains(u"REG_BINARY"_s) && !smtp.contains(u"the-password"_s), qPrintable(smtp));
    qputenv("VELLUMOR_HOME", QFile::encodeName(folder));
    QCOMPARE(RegistryRoutines(u"MailForward\\SMTP"_s).GetProtectedRegistryValue(u"txtSMTPPass"_s),
             u"the-password"_s);
    qunsetenv("VELLUMOR_HOME");
}

void tst_Readme::msmtpConfigurationIsReadAsMeant() {
    // The reader's home is the test's.
    const QString home = m_run->tmpPath() + u"/home"_s;
    QVERIFY(QDir().mkpath(home));
    QVERIFY(runSnippet(readme::find(u"Forwarding calls by mail"_s, u"cat > ~/.msmtprc"_s), {}, nullptr, {},
                       [&home](QProcessEnvironment& reader) { reader.insert(u"HOME"_s, home); }));
    QCOMPARE(QFile::permissions(home + u"/.msmtprc"_s) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    // msmtp reads it as written: a "#" after a value would be part of the value.
    QProcess msmtp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home);
    msmtp.setProcessEnvironment(environment);
    msmtp.start(u"msmtp"_s, {u"--pretend"_s, u"ann@example.org"_s});
    msmtp.closeWriteChannel();
    QVERIFY(ScriptRun::endsWell(msmtp, 10000));
    const QStringList settings = QString::fromUtf8(msmtp.readAllStandardOutput()).split(u'\n');
    for (const QString& expected : {u"host = mail.example.org"_s, u"port = 587"_s, u"user = ann"_s,
                                    u"from = answering@example.org"_s, u"tls_starttls = on"_s})
        QVERIFY2(settings.contains(expected), qPrintable(expected));
    QFile written(home + u"/.msmtprc"_s);
    QVERIFY(written.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(written.readAll()).split(u'\n'))
        QVERIFY2(!line.contains(u'#') || line.startsWith(u'#'), qPrintable(line));
}

void tst_Readme::webCommandsOpenTheServer() {
    const QString folder = answeringFolder(true);
    QVERIFY(!folder.isEmpty());
    QVERIFY(runSnippet(readme::find(u"The web access server"_s, u"export VELLUMOR_HOME=<folder>"_s), folder));
    // The line service listens on 8080, or, where another program holds that port, says so naming it.
    const auto served = [] {
        QTcpSocket web;
        web.connectToHost(u"127.0.0.1"_s, 8080);
        if (!web.waitForConnected(2000))
            return false;
        web.write("GET /img/logo.gif HTTP/1.0\r\n\r\n");
        QByteArray reply;
        while (web.waitForReadyRead(2000))
            reply += web.readAll();
        return reply.contains("\r\nServer: Dunlivo\r\n");
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        sysJournal(folder).contains(u"Can't opening WWW - The port 8080 cannot be opened: "_s) || served(),
        30000);
}

void tst_Readme::benchmarkCommandBuildsThem() {
    // Run as written, it has nothing to do after this build, or builds what a change asks for.
    QVERIFY(runSnippet(readme::find(u"Benchmarks"_s, u"cmake --build build"_s), {}, nullptr, {}, {}, 280000));
    // Every program the section names is there to run.
    const QString section = readme::section(u"Benchmarks"_s);
    QRegularExpressionMatchIterator named =
        QRegularExpression(u"`build/bench/([a-z_]+)"_s).globalMatch(section);
    int programs = 0;
    while (named.hasNext()) {
        const QString program = ScriptRun::sourceDir() + u"/build/bench/"_s + named.next().captured(1);
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        ++programs;
    }
    QVERIFY(programs > 0);
}

QTEST_MAIN(tst_Readme)
#include "tst_Readme.moc"
