/*
 * Runs the desktop program's whole start-up, mdlMain::Main, inside the test process and checks
 * what it leaves behind: settings, journal entries, the installed service, windows and loaded
 * texts. Each test prepares the settings in a fresh program folder, calls start() with a command
 * line and looks at the Forms it returns, which are null when the start ends without a main
 * window. The fake tray and the replaced pause write to one shared log, so the order of icons,
 * balloons and waits can be compared as a single list. Static state of the program outlives a
 * test, so init puts it back before each one.
 */
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ChannelProtocol.h"
#include "ChannelTap.h"
#include "DeletionJournal.h"
#include "DunlivoProcess.h"
#include "FakeDialogs.h"
#include "FakeSysTray.h"
#include "FolderKey.h"
#include "LineCaller.h"
#include "NTServiceControl.h"
#include "ProgramFolder.h"
#include "Process.h"
#include "RecordFile.h"
#include "ServiceFiles.h"
#include "StoredCalls.h"
#include "SettingsDatabase.h"
#include "TransferJournal.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlMain.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
namespace service = platform::service;

namespace {

// The key that holds First and bRun, passed where other settings name a subkey.
const QString Root;
const QString Product = u"Vellumor 1.1"_s;

// Builds the line the fake tray logs for a balloon: balloon(1, "Hello") gives "balloon 1 30000:
// Vellumor 1.1 | Hello". The text is put in last, so a percent sign in it is not taken for a
// placeholder.
QString balloon(int icon, const QString& text) {
    return u"balloon %1 30000: Vellumor 1.1 | %2"_s.arg(icon).arg(text);
}

// The main window's own tray icon once it has loaded, with the service manager's note while it brings
// the line service up.
const QStringList MainWindowTray = {
    u"tray added"_s,     u"tip Vellumor 1.1"_s, u"tip Starting the line service..."_s,
    u"balloon closed"_s, u"tip Vellumor 1.1"_s, u"tip Vellumor 1.1"_s};

// Records the names of the programs started, and starts them.
class RecordingLauncher final : public process::Launcher {
public:
    // The name is noted before the start is tried, so a program that fails to start is listed too.
    // The folder is cut off, which lets tests compare plain names.
    process::StartResult start(const QString& program, const QStringList& arguments) override {
        started << QFileInfo(program).fileName();
        return process::Launcher::start(program, arguments);
    }

    QStringList started;
};

// What the launcher had started by the main window's first paint.
class FirstPaintWatch final : public QObject {
public:
    // Keeps a reference to the launcher, which must therefore outlive the watch.
    explicit FirstPaintWatch(const RecordingLauncher& launcher) : m_launcher(launcher) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Reacts to the first paint of the main window and ignores later ones. The list is copied
        // at that moment, so programs started afterwards do not show up in startedAtPaint.
        if (!painted && event->type() == QEvent::Paint && watched->objectName() == u"frmMain") {
            painted = true;
            startedAtPaint = m_launcher.started;
        }
        // Returning false passes the event on; true would swallow the paint that is being watched.
        return false;
    }

    bool painted = false;
    QStringList startedAtPaint;

private:
    const RecordingLauncher& m_launcher;
};

// Looks through the application's top-level widgets whether visible or not, so a hidden main
// window counts as existing.
bool mainWindowExists() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* window) { return window->objectName() == u"frmMain"; });
}

} // namespace

// The desktop program's start-up: switches, first run, speech engine, the line service's system service
// and the main window, with a fake tray and the waits recorded instead of waited.
class tst_StartUp final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunWritesDefaultsAndGreets_data();
    void firstRunWritesDefaultsAndGreets();
    void firstRunAnswersWithTheInstalledGreeting_data();
    void firstRunAnswersWithTheInstalledGreeting();
    void noBalloonsNoWaits_data();
    void noBalloonsNoWaits();
    void autostartWithoutNotificationArea();
    void speechEngineMissing_data();
    void speechEngineMissing();
    void laterRunSwitches_data();
    void laterRunSwitches();
    void serviceModeInstallsTheMissingService();
    void failedInstallIsJournalledNotAnnounced();
    void uninstallSwitchThenLaterRunInstallsAgain();
    void languageFile_data();
    void languageFile();
    void translationChosenWithRegtool();
    void settingsHeldByAnotherProgram_data();
    void settingsHeldByAnotherProgram();
    void cutMoveIsFinished();
    void windowDrawnBeforeHelperProgramsStart();
    void simulatedLineLeftToTheLineService();

private:
    std::unique_ptr<Forms> start(const QString& command);
    void writeLanguage(const QString& name, int changedLine, const QByteArray& text) const;

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    // Tray calls and pauses land in the same list, in the order they happen.
    QStringList m_log;
    // Read when the start-up asks for the speech engine, so a test can change it between two
    // starts.
    bool m_speechEngine = true;
    FakeSysTray::Desktop m_desktop;
};

void tst_StartUp::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    const QString program = m_folder->path(u"Dunlivo"_s);
    QVERIFY(QFile::copy(QStringLiteral(SERVICE_TESTEE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_log.clear();
    m_speechEngine = true;
    m_desktop = {};
    // These flags and the layout direction belong to the whole process. Without the reset, a test
    // that loads a right-to-left language would leave the next one mirrored.
    mdlFunctions::bAppExiting = false;
    mdlTrans::bRTL = false;
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    NTServiceControl::bRunAsProc = false;
    NTServiceControl::sAppPath = m_folder->root() + u'/';
    // Texts nobody ships, so a test sees which language file the start-up loaded.
    writeLanguage(u"Blank.txt"_s, 0, {});
    // The texts stay loaded in mdlTrans until a start loads others. If a start loaded nothing,
    // text 390 would still read "blank" and the comparisons in languageFile would fail.
    QCOMPARE(mdlTrans::LoadTrans(m_folder->root() + u"\\Trans\\Blank.txt"_s), 0);
}

void tst_StartUp::cleanup() {
    // The service goes first because its program and descriptor are in the folder deleted at the
    // end. The tests hold their Forms in local variables, so the windows are already gone when
    // this runs.
    NTServiceControl::RemoveNTService();
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), 0, 10000);
    m_dialogs.reset();
    m_folder.reset();
}

// Runs the real start-up with three parts replaced: the tray, the speech engine check and the
// pause. The pause notes the requested length and returns at once. The lambdas hold this test
// object, so the returned Forms must not outlive it.
std::unique_ptr<Forms> tst_StartUp::start(const QString& command) {
    mdlMain::StartParts parts;
    parts.forms.makeSysTray = FakeSysTray::factory(m_log, m_desktop);
    parts.isSapiInstalled = [this] { return m_speechEngine; };
    parts.pause = [this](qint32 tenths) { m_log << u"pause "_s + QString::number(tenths); };
    return mdlMain::Main(command, std::move(parts));
}

// Trans/<name>: the English file, with one line changed (none when changedLine is 0, every line
// "blank" when text is empty too).
void tst_StartUp::writeLanguage(const QString& name, int changedLine, const QByteArray& text) const {
    // The line number counts from 1, as the text numbers do: 390 replaces lines[389]. Splitting at
    // '\n' leaves the '\r' of a CRLF file on each line, so a replaced line gets its own '\r' back
    // and the joined file keeps one kind of line end.
    QFile english(m_folder->path(u"Trans/English.txt"_s));
    QVERIFY(english.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = english.readAll().split('\n');
    if (changedLine == 0 && text.isEmpty()) {
        for (QByteArray& line : lines)
            line = "blank\r";
    } else if (changedLine > 0) {
        lines[changedLine - 1] = text + '\r';
    }
    QFile file(m_folder->path(u"Trans/"_s + name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n'));
}

void tst_StartUp::firstRunWritesDefaultsAndGreets_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("first");
    // An absent First and a First of 1 both have to count as a first run; an empty column here
    // means that the setting is not written at all.
    QTest::newRow("fresh folder") << QString() << QString();
    QTest::newRow("first is 1, autostart switch") << u"-st"_s << u"1"_s;
}

void tst_StartUp::firstRunWritesDefaultsAndGreets() {
    QFETCH(QString, command);
    QFETCH(QString, first);
    if (!first.isEmpty())
        QVERIFY(m_folder->setting(Root, u"First"_s, first));
    std::unique_ptr<Forms> forms = start(command);
    QVERIFY(forms);

    QCOMPARE(m_folder->settingValue(u"MailForward\\Details"_s, u"txtMessage"_s),
             u"Call Details-\r\nCall Type : <CALL_TYPE>\r\nDate : <DATE>\r\nTime : <TIME>\r\n"
             u"Caller Name : <CALLER_NAME>\r\nCaller Number : <CALLER_NUMBER>\r\nContact : <CONTACT>\r\n"_s);
    // The subject Restore Defaults gives, so that the first call's mail has one.
    QCOMPARE(m_folder->settingValue(u"MailForward\\Details"_s, u"txtSubject"_s),
             u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s);
    QCOMPARE(m_folder->settingValue(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s), u"Null Sound Device"_s);
    // This marks the first run as done; the next start would take the later-run path.
    QCOMPARE(m_folder->settingValue(Root, u"First"_s), u"0"_s);
    QCOMPARE(m_folder->settingValue(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s), u"4:00:00 PM"_s);
    QCOMPARE(m_folder->settingValue(u"Properties\\TabLineStat"_s, u"txtTimeOff"_s), u"8:00:00 AM"_s);

    // Built after start(), because sTrans must return the texts of the language file the start has
    // loaded and not the blank ones from init.
    const QStringList greeting = {
        u"tray added"_s, balloon(1, mdlTrans::sTrans(390)),
        u"pause 50"_s,   balloon(1, mdlTrans::sTrans(391)),
        u"pause 20"_s,   balloon(1, mdlTrans::sTrans(392)),
        u"pause 20"_s,   balloon(2, mdlTrans::sTrans(395)),
        u"pause 35"_s,   balloon(1, u"Vellumor 1.1 is ready."_s),
        u"pause 25"_s,   u"tray removed"_s,
    };
    // The whole log is compared, so an extra balloon or wait fails the test. The greeting's icon
    // has to be removed before the main window adds its own.
    QCOMPARE(m_log, greeting + MainWindowTray);
    // The first run shows the window whatever the switch.
    QVERIFY(forms->Main().isVisible());
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), u"1"_s);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void tst_StartUp::firstRunAnswersWithTheInstalledGreeting_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("installed greetings") << u"installed"_s;
    QTest::newRow("greetings gone") << u"no greetings"_s;
    QTest::newRow("set up before the first run") << u"set up"_s;
    QTest::newRow("later run") << u"later run"_s;
}

void tst_StartUp::firstRunAnswersWithTheInstalledGreeting() {
    QFETCH(QString, folder);
    const QString answering = u"Answer\\TabAnsweringMachine"_s;
    const QString recording = u"Answer\\TabCallsRecord"_s;
    const QString lineState = u"Properties\\TabLineStat"_s;
    // Taken out so that a value found afterwards can come from nowhere but the start or the "set
    // up" case below.
    QVERIFY(m_folder->removeSetting(lineState, u"cmbLineStat"_s));
    if (folder != u"no greetings") {
        for (const QString& file : {u"Greets/Greeting.wav"_s, u"LegalGreets/Notice.wav"_s})
            QVERIFY(QFile::copy(e2e::ProgramFolder::programDir() + u'/' + file, m_folder->path(file)));
    }
    // Choices made before the first run. The defaults may fill gaps around them but must not
    // overwrite them.
    if (folder == u"set up") {
        QVERIFY(m_folder->setting(lineState, u"cmbLineStat"_s, u"1"_s));
        QVERIFY(m_folder->setting(answering, u"txtNumOfRing"_s, u"2"_s));
        QVERIFY(m_folder->setting(answering, u"CmbGreetsMessages"_s, u"Welcome"_s));
        QVERIFY(m_folder->setting(recording, u"lblNumOfCallToRec"_s, u"5"_s));
        QVERIFY(m_folder->setting(u"MailForward\\Details"_s, u"txtSubject"_s, u"Call from <CALLER_NAME>"_s));
    }
    // With First at 0 the start must fill in none of these defaults, even though the greeting
    // files are there.
    if (folder == u"later run")
        QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);

    const bool first = folder != u"later run";
    // True for "installed" and for "set up", the two first runs with the greeting files in place.
    const bool greetings = first && folder != u"no greetings";
    const auto value = [this](const QString& key, const QString& name) {
        return m_folder->settingValue(key, name);
    };
    // The first run writes 0 where nothing is set: "installed" and "no greetings" give 0, "set up"
    // keeps its 1 and "later run" stays empty.
    QCOMPARE(value(lineState, u"cmbLineStat"_s), folder == u"set up" ? u"1"_s : first ? u"0"_s : QString());
    // Without a greeting the answering machine stays off: the line service would hang up at once.
    const bool answers = greetings || folder == u"set up";
    QCOMPARE(value(answering, u"chkRunAnsIfNotAnswered"_s), answers ? u"1"_s : QString());
    // Four rings is the default, written only together with the answering machine; the 2 from "set
    // up" survives, and "no greetings" leaves the setting empty.
    QCOMPARE(value(answering, u"txtNumOfRing"_s), folder == u"set up" ? u"2"_s
                                                  : answers           ? u"4"_s
                                                                      : QString());
    QCOMPARE(value(answering, u"cmdRecordMessage"_s), answers ? u"1"_s : QString());
    // The default is the file's name without folder and ending: Greets/Greeting.wav becomes
    // "Greeting".
    QCOMPARE(value(answering, u"CmbGreetsMessages"_s), folder == u"set up" ? u"Welcome"_s
                                                       : greetings         ? u"Greeting"_s
                                                                           : QString());
    // "set up" chose no legal notice, so the first run supplies "Notice" there too: defaults are
    // decided setting by setting, not for the folder as a whole.
    QCOMPARE(value(recording, u"cmbLegalRecMSG"_s), greetings ? u"Notice"_s : QString());
    // "One call in N" reads as it records once chosen, greeting or not.
    QCOMPARE(value(recording, u"lblNumOfCallToRec"_s), folder == u"set up" ? u"5"_s
                                                       : first             ? u"3"_s
                                                                           : QString());
    QCOMPARE(value(u"MailForward\\Details"_s, u"txtSubject"_s),
             folder == u"set up" ? u"Call from <CALLER_NAME>"_s
             : first             ? u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s
                                 : QString());
}

void tst_StartUp::noBalloonsNoWaits_data() {
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("first run") << true;
    QTest::newRow("later run installing the service") << false;
}

// Covers both starts that would otherwise show balloons: the first run's greeting, and a later run
// that has to install the service because ChkRunAsProc is 1.
void tst_StartUp::noBalloonsNoWaits() {
    QFETCH(bool, firstRun);
    if (!firstRun) {
        QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
        QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s));
    }
    // No notification area and no notification service: nobody would see the balloons.
    m_desktop = {false, false};
    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);
    // The digit after "balloon" picks out balloons that were shown. The main window also logs
    // "balloon closed", which must not count.
    QVERIFY(m_log.filter(QRegularExpression(u"^balloon \\d"_s)).isEmpty());
    // The waits exist to leave balloons on screen, so they have to disappear along with them.
    QVERIFY2(m_log.filter(u"pause"_s).isEmpty(), qPrintable(m_log.join(u'\n')));
    // Everything else of the start-up is done.
    QCOMPARE(m_folder->settingValue(Root, u"First"_s), u"0"_s);
    if (!firstRun)
        QCOMPARE(NTServiceControl::QueryServiceInstalled(), 0);
    QVERIFY(forms->Main().isVisible());
}

void tst_StartUp::autostartWithoutNotificationArea() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    // The first flag is the notification area, the second the notification service. Here balloons
    // could still appear but there is no icon to click.
    m_desktop = {false, true};
    std::unique_ptr<Forms> forms = start(u"-st"_s);
    QVERIFY(forms);
    // Nothing to bring a hidden window back from: it starts minimised.
    QVERIFY(forms->Main().isVisible());
    QVERIFY(forms->Main().isMinimized());
}

void tst_StartUp::speechEngineMissing_data() {
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("first run") << true;
    QTest::newRow("later run") << false;
}

void tst_StartUp::speechEngineMissing() {
    QFETCH(bool, firstRun);
    if (!firstRun)
        QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    m_speechEngine = false;
    // The start gives up and returns null. Everything below checks how far it got before that.
    QVERIFY(!start(QString()));

    // Exactly one message, and a plain one rather than a yes-or-no question. It names the missing
    // data and tells the owner to run the program again.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const FakeDialogs::Message message = m_dialogs->messages.constFirst();
    QVERIFY(!message.yesNo);
    QVERIFY2(message.prompt.contains(u"espeak-ng-data"_s), qPrintable(message.prompt));
    QVERIFY(message.prompt.contains(u"After installation run Vellumor 1.1 again."_s));
    QVERIFY(!mainWindowExists());
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), QString());
    QCOMPARE(m_folder->settingValue(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s), QString());
    if (firstRun) {
        // Only the mail template is written: the next start is a first run again.
        QVERIFY(!m_folder->settingValue(u"MailForward\\Details"_s, u"txtMessage"_s).isEmpty());
        QCOMPARE(m_folder->settingValue(Root, u"First"_s), QString());
        // A complete greeting logs twelve entries; this one breaks off after eight, and its tray
        // icon must still be removed.
        QCOMPARE(m_log.size(), 8);
        QCOMPARE(m_log.constLast(), u"tray removed"_s);
        m_log.clear();
        m_speechEngine = true;
        QVERIFY(start(QString()));
        // Entry 0 is the tray icon and entry 1 the first greeting balloon, so the second start
        // greets from the beginning. value() gives an empty string for a short log, which fails
        // the comparison instead of crashing.
        QCOMPARE(m_log.value(1), balloon(1, mdlTrans::sTrans(390)));
    } else {
        // On a later run the engine is checked before anything touches the tray, and First stays
        // 0.
        QVERIFY(m_log.isEmpty());
        QCOMPARE(m_folder->settingValue(Root, u"First"_s), u"0"_s);
    }
}

// The switch must match the whole command line and its case. Anything else, such as "-ST" or "-st
// x", is ignored and the window is shown as without a switch.
void tst_StartUp::laterRunSwitches_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << QString() << true;
    QTest::newRow("-st hides") << u"-st"_s << false;
    QTest::newRow("-ST is not the switch") << u"-ST"_s << true;
    QTest::newRow("-st with more is not the switch") << u"-st x"_s << true;
    QTest::newRow("unknown") << u"-gc"_s << true;
}

void tst_StartUp::laterRunSwitches() {
    QFETCH(QString, command);
    QFETCH(bool, shown);
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    std::unique_ptr<Forms> forms = start(command);
    QVERIFY(forms);
    // Hidden does not mean unloaded: with -st the main window exists and sets bRun, and is just
    // not visible.
    QVERIFY(forms->IsMainLoaded());
    QCOMPARE(forms->Main().isVisible(), shown);
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), u"1"_s);
    // No balloon and no wait on a later run in process mode.
    QCOMPARE(m_log, MainWindowTray);
}

void tst_StartUp::serviceModeInstallsTheMissingService() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s));
    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);
    // One balloon before the installation and one after it, under an icon of their own that is
    // removed before the main window adds its icon.
    const QStringList install = {
        u"tray added"_s, balloon(1, mdlTrans::sTrans(393)),
        u"pause 20"_s,   balloon(1, u"The line service of Vellumor 1.1 is installed and started."_s),
        u"pause 50"_s,   u"tray removed"_s,
    };
    QCOMPARE(m_log, install + MainWindowTray);
    QCOMPARE(NTServiceControl::QueryServiceInstalled(), 0);
    const std::optional<service::ServiceConfig> config =
        service::readDescriptor(service::descriptorPath(m_folder->root(), u"Dunlivo"_s));
    QVERIFY(config);
    QCOMPARE(config->account, u"LocalSystem"_s);
    // The balloon may appear before the service is fully up, so the running state is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_RUNNING, 10000);
    // init set this to false, so the start must have taken it from ChkRunAsProc.
    QVERIFY(NTServiceControl::bRunAsProc);
    QVERIFY(forms->Main().isVisible());

    // Installed now: the next start installs nothing and shows no balloon.
    forms.reset();
    m_log.clear();
    forms = start(QString());
    QVERIFY(forms);
    QCOMPARE(m_log, MainWindowTray);
}

void tst_StartUp::failedInstallIsJournalledNotAnnounced() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s));
    // A file where the service layer keeps its descriptors: the creation is refused.
    QFile blocker(service::serviceFolder(m_folder->root()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);
    // Compared with a successful installation, the second balloon and its longer wait are missing,
    // while the icon is still removed.
    const QStringList attempt = {u"tray added"_s, balloon(1, mdlTrans::sTrans(393)), u"pause 20"_s,
                                 u"tray removed"_s};
    QCOMPARE(m_log, attempt + MainWindowTray);
    const QString journal = m_folder->journalText();
    QVERIFY2(journal.contains(u" : InstallRunServ->The line service could not be installed"_s),
             qPrintable(journal));
    // A failed installation does not end the start: the owner still gets the window.
    QVERIFY(forms->Main().isVisible());
}

void tst_StartUp::uninstallSwitchThenLaterRunInstallsAgain() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    QVERIFY(m_folder->setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s));
    QString account = u"LocalSystem"_s;
    QCOMPARE(NTServiceControl::InstallNTService(account, {}), 0);
    QCOMPARE(NTServiceControl::StartNTService(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(NTServiceControl::GetNTServiceState(), service::SERVICE_RUNNING, 10000);

    // With -uis the start removes the service and ends without a window. The service is running at
    // this point, so the switch has to stop it as well.
    QVERIFY(!start(u"-uis"_s));
    QCOMPARE(NTServiceControl::GetNTServiceState(), 0);
    QVERIFY(NTServiceControl::QueryServiceInstalled() != 0);
    QVERIFY(!mainWindowExists());
    // A single wait and no tray icon: removing the service is done without balloons.
    QCOMPARE(m_log, QStringList{u"pause 10"_s});
    // The switch leaves the service mode chosen, which is why the next ordinary start finds the
    // service missing and installs it again.
    QCOMPARE(m_folder->settingValue(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s), u"1"_s);
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), QString());

    m_log.clear();
    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);
    QCOMPARE(m_log.value(1), balloon(1, mdlTrans::sTrans(393)));
    QVERIFY(m_log.contains(balloon(1, u"The line service of Vellumor 1.1 is installed and started."_s)));
    QCOMPARE(NTServiceControl::QueryServiceInstalled(), 0);
}

// For each chosen file the columns give text 390 as it must read after the start, and whether the
// journal must hold a LoadTrans entry. Falling back to English is journalled if a choice was made
// and failed, not if none was made.
void tst_StartUp::languageFile_data() {
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("text390");
    QTest::addColumn<bool>("journalled");
    const QString english = u"Welcome to Vellumor. It is getting ready for its first start."_s;
    QTest::newRow("chosen file") << u"Other.txt"_s << u"Other welcome"_s << false;
    QTest::newRow("no choice") << QString() << english << false;
    QTest::newRow("missing file") << u"Missing.txt"_s << english << true;
    QTest::newRow("empty file") << u"Empty.txt"_s << english << true;
    // The path leads to a file that exists and is complete, so the refusal is due to the folder
    // part in the name.
    QTest::newRow("not a file name") << u"../Trans/Other.txt"_s << english << true;
    QTest::newRow("LF line ends") << u"Linux.txt"_s << u"Other welcome"_s << false;
    QTest::newRow("ends early") << u"Short.txt"_s << english << true;
}

void tst_StartUp::languageFile() {
    QFETCH(QString, select);
    QFETCH(QString, text390);
    QFETCH(bool, journalled);
    writeLanguage(u"Other.txt"_s, 390, "Other welcome");
    QFile empty(m_folder->path(u"Trans/Empty.txt"_s));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The same texts as a Linux editor saves them, and cut after line 500.
    QFile other(m_folder->path(u"Trans/Other.txt"_s));
    QVERIFY(other.open(QIODevice::ReadOnly));
    const QByteArray otherBytes = other.readAll();
    QFile linux(m_folder->path(u"Trans/Linux.txt"_s));
    QVERIFY(linux.open(QIODevice::WriteOnly));
    // The replacement works on a copy, so otherBytes keeps its CRLF line ends for the shortened
    // file below.
    linux.write(QByteArray(otherBytes).replace("\r\n", "\n"));
    linux.close();
    QFile cut(m_folder->path(u"Trans/Short.txt"_s));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(otherBytes.split('\n').mid(0, 500).join('\n'));
    cut.close();
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    QVERIFY(m_folder->setting(u"Language"_s, u"Select"_s, select));

    // The Forms are dropped at once; the loaded texts are static in mdlTrans and can still be
    // compared.
    QVERIFY(start(QString()));
    QCOMPARE(mdlTrans::sTrans(390), text390);
    QCOMPARE(m_folder->journalText().contains(u"LoadTrans->"_s), journalled);
}

void tst_StartUp::translationChosenWithRegtool() {
    constexpr int Deadline = 15000;
    // A right-to-left translation as a Linux editor saves it: LF line ends.
    QFile english(m_folder->path(u"Trans/English.txt"_s));
    QVERIFY(english.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = english.readAll().split('\n');
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the "fa" of "faut" would be read as part of the escape. The two bytes are the UTF-8
    // form of é, and lines[0] is text 1.
    lines[0] = "D\xc3\xa9"
               "faut";
    // Text 10 carries the direction; the mirrored layout and bRTL checked at the end depend on it.
    // lines[20], text 21, is the title of the File menu.
    lines[9] = "RTL";
    lines[20] = "Fichier";
    QFile chosen(m_folder->path(u"Trans/Droite.txt"_s));
    QVERIFY(chosen.open(QIODevice::WriteOnly));
    // Drops the '\r' that the unchanged English lines still carry, so the whole file has LF line
    // ends.
    chosen.write(lines.join('\n').replace("\r", ""));
    chosen.close();
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));

    QProcess regtool;
    // The setting is written by a separate program, through the full registry-style path. Both the
    // line service and the desktop program must then find it under Language.
    regtool.start(
        QStringLiteral(VELLUMOR_PROGRAM_DIR "/regtool"),
        {u"add"_s, u"HKLM\\SOFTWARE\\Brivane\\Vellumor 1.1\\Language"_s, u"Select"_s, u"Droite.txt"_s});
    QVERIFY(regtool.waitForFinished(Deadline));
    QCOMPARE(regtool.exitCode(), 0);

    {
        // The line service's next start reads its call texts from it: text 1 is a call's response.
        e2e::ChannelTap reports(ChannelProtocol::ReportChannel);
        e2e::ChannelTap callEnds(ChannelProtocol::CallEndChannel);
        e2e::LineCaller caller;
        e2e::DunlivoProcess dunlivo;
        QVERIFY(dunlivo.start());
        QVERIFY(!dunlivo.waitStarted(Deadline, &reports).isEmpty());
        QVERIFY(caller.waitConnected(Deadline));
        // The call is offered only after the line has been opened.
        QVERIFY(!caller.waitFor(u"OPENED"_s, Deadline).isEmpty());
        QVERIFY(caller.send(u"OFFER"_s));
        QVERIFY(caller.send(u"RING"_s));
        QVERIFY(caller.send(u"HANGUP"_s));
        // The end of the call is awaited before the records are read. The call rang and was hung
        // up without an answer, and must have left one record on one day.
        QVERIFY(!callEnds.waitForFields(u"Tapi_Idle"_s, Deadline).isEmpty());
        const QList<QDate> days = m_folder->callDays();
        QCOMPARE(days.size(), 1);
        const e2e::StoredRecords stored = e2e::readRecords(common::dayFolderKey(days.first()));
        QCOMPARE(stored.records.size(), 1);
        // The stored response is text 1 of the chosen file, with its accent intact, so the line
        // service read the file as UTF-8.
        QCOMPARE(stored.records.first().Response, u"D\u00e9faut"_s);
        QVERIFY(dunlivo.stop());
    }

    // The desktop program's next start shows its texts in a mirrored main window.
    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);
    // The file holds "Fichier" without a mnemonic; the ampersand in the title is added by the
    // program.
    QCOMPARE(forms->Main().findChild<QMenu*>(u"mnuFileTop"_s)->title(), u"&Fichier"_s);
    QCOMPARE(forms->Main().layoutDirection(), Qt::RightToLeft);
    QVERIFY(mdlTrans::bRTL);
    QVERIFY(!m_folder->journalText().contains(u"LoadTrans->"_s));
}

void tst_StartUp::settingsHeldByAnotherProgram_data() {
    QTest::addColumn<bool>("lockGoes"); // else the owner ends the program
    QTest::newRow("the lock goes") << true;
    QTest::newRow("the owner ends it") << false;
}

void tst_StartUp::settingsHeldByAnotherProgram() {
    QFETCH(bool, lockGoes);
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    // Another program holds the settings.
    sqlite3* other = nullptr;
    // A second connection to the same database stands for the other program. Its exclusive
    // transaction stays open until the connection is closed, which rolls it back and frees the
    // lock.
    QCOMPARE(sqlite3_open(QFile::encodeName(common::registry::databasePath()).constData(), &other),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Makes sure the lock really holds before the start; without it the start would go straight
    // through and no box would appear.
    QVERIFY(common::registry::isHeldElsewhere(0));

    QElapsedTimer started;
    started.start();
    // -1 means that the box has not been seen yet. Once set, the value also stops later timer
    // ticks from acting a second time.
    qint64 shownAfterMs = -1;
    QString text;
    QTimer look;
    // start() does not return while the settings are held, so the test has to act from inside it:
    // the timer fires in the event loop that keeps the box on screen.
    connect(&look, &QTimer::timeout, this, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == u"SettingsHeld" && window->isVisible())
                box = qobject_cast<QMessageBox*>(window);
        }
        if (!box || shownAfterMs >= 0)
            return;
        shownAfterMs = started.elapsed();
        text = box->text();
        if (lockGoes) {
            // With the connection closed the start must go on by itself, without a click. The
            // pointer is cleared so that the connection is not closed again below.
            sqlite3_close(other);
            other = nullptr;
        } else {
            box->buttons().constFirst()->click();
        }
    });
    look.start(20);
    std::unique_ptr<Forms> forms = start(QString());
    look.stop();
    // Still open if the owner ended the program or no box appeared. The lock must go before the
    // checks below read the settings.
    if (other)
        sqlite3_close(other);

    // Fails both when no box was seen, as -1 is below 0, and when it took five seconds or more to
    // appear.
    QVERIFY2(shownAfterMs >= 0 && shownAfterMs < 5000, qPrintable(QString::number(shownAfterMs)));
    QCOMPARE(text,
             u"Another program is holding the settings. Vellumor 1.1 starts as soon as they are free."_s);
    QCOMPARE(bool(forms), lockGoes);
    QCOMPARE(m_folder->settingValue(Root, u"bRun"_s), lockGoes ? u"1"_s : QString());
    QCOMPARE(mainWindowExists(), lockGoes);
}

void tst_StartUp::cutMoveIsFinished() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    QVERIFY(m_folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA "/store")));
    const QString day = u"\\Data\\Log\\2026\\12\\16\\"_s;
    const QString saved = u"\\Data\\Saved\\"_s;
    const std::optional<common::StoredRecord> call = common::RecordFile::read(day, 1);
    const auto source = gui::transfers::recordFileId(day);
    QVERIFY(call && source);
    // A move of the first call of the 16th that the end of the program cut off after its record
    // reached the destination.
    QVERIFY(gui::transfers::write(
        {false,
         saved,
         2,
         {{day, source->first, source->second, 1, call->bytes, gui::transfers::WavePlan::Rename}}}));
    // The appended record becomes number 3 in Saved, which is where it is read back after the
    // start.
    QCOMPARE(common::RecordFile::append(call->bytes, saved), 3);
    // And a deletion cut off once its record went: its recording is left without it.
    const QString orphan = m_folder->path(u"Data/Saved/Gone_5550000_12-16-2026_9-05-07 AM.wav"_s);
    QFile recording(orphan);
    QVERIFY(recording.open(QIODevice::WriteOnly) && recording.write("RIFF") == 4);
    recording.close();
    // The second job names a recording whose record is already gone, so the file is all that
    // remains to be deleted.
    QVERIFY(gui::transfers::writeDeletion({{saved, QFileInfo(orphan).fileName()}}));

    QVERIFY(start(QString()));
    // The record must stay at the destination and leave the source, where another record now comes
    // first. Starting the move over would have added it to Saved again.
    QCOMPARE(common::RecordFile::read(saved, 3)->bytes, call->bytes);
    QVERIFY(common::RecordFile::read(day, 1)->bytes != call->bytes);
    // The recording belonging to the moved call has followed its record into Saved, while the
    // orphaned one has been deleted.
    QVERIFY(QFile::exists(m_folder->path(u"Data/Saved/Ann Smith_5551234_12-16-2026_9-05-07 AM.wav"_s)));
    QVERIFY(!QFile::exists(orphan));
    // Each said for what it was.
    const QString journal = m_folder->journalText();
    QVERIFY2(journal.contains(u"FinishTransfers->1 copy or move of calls cut off"_s), qPrintable(journal));
    QVERIFY2(journal.contains(u"FinishTransfers->1 deletion of calls cut off"_s), qPrintable(journal));
}

void tst_StartUp::windowDrawnBeforeHelperProgramsStart() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    auto launcher = std::make_shared<RecordingLauncher>();
    FirstPaintWatch watch(*launcher);
    // Installed on the application, the filter sees the paint events of windows that do not exist
    // yet, which is needed because Main creates the main window itself.
    qApp->installEventFilter(&watch);
    // The parts are filled in here rather than by start(), which sets no launcher. The recording
    // launcher still starts the programs for real.
    mdlMain::StartParts parts;
    parts.forms.makeSysTray = FakeSysTray::factory(m_log, m_desktop);
    parts.forms.launcher = launcher;
    parts.isSapiInstalled = [] { return true; };
    parts.pause = [](qint32) {};
    std::unique_ptr<Forms> forms = mdlMain::Main(QString(), std::move(parts));
    qApp->removeEventFilter(&watch);
    QVERIFY(forms);
    // The owner sees the window before the line service and the mail program start, and the start
    // is over with both started.
    QVERIFY(watch.painted);
    QVERIFY2(watch.startedAtPaint.isEmpty(), qPrintable(watch.startedAtPaint.join(u", "_s)));
    QVERIFY2(launcher->started.contains(u"Dunlivo"_s), qPrintable(launcher->started.join(u", "_s)));
    QVERIFY2(launcher->started.contains(u"Orrindel"_s), qPrintable(launcher->started.join(u", "_s)));
    QVERIFY(forms->Proc());
}

void tst_StartUp::simulatedLineLeftToTheLineService() {
    QVERIFY(m_folder->setting(Root, u"First"_s, u"0"_s));
    std::unique_ptr<Forms> forms = start(QString());
    QVERIFY(forms);
    // The desktop program lists the simulated line for its windows but leaves the caller's socket to
    // the line service it has started, which then takes it at once.
    QVERIFY(forms->Main().LineControl().LineDeviceCount() >= 1);
    // forms is still alive here, so the check covers the desktop program while it runs and not
    // after it has closed its lines.
    QVERIFY(!QFileInfo::exists(e2e::LineCaller::socketPathFor(0)));
}

// Creates a QApplication, which the windows and message boxes in these tests need.
QTEST_MAIN(tst_StartUp)
#include "tst_StartUp.moc"
