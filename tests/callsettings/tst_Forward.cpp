#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "Controls.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "FakeSysTray.h"
#include "FakeWavePlayer.h"
#include "Forms.h"
#include "Mail.h"
#include "NTServiceControl.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "frmForward.h"
#include "frmMain.h"
#include "frmMAPI.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;

namespace {

const QString MailKey = u"Forward\\Mail"_s;
const QString AppKey = u"Forward\\App"_s;
const QString Smtp = u"MailForward\\SMTP"_s;
const QString TestMailPurpose =
    u"This mail tests the mail settings of Vellumor 1.1 (Forward Call): the mails about "
    u"your calls reach this address the same way."_s;

// Keeps each send's eleven arguments; the test raises the events.
class FakeMail final : public EzMailSender::MailControl {
public:
    // Reports success at once and raises no event, so the dialog sees only the Status, Sent, Error
    // and Finished signals that a test emits.
    bool Send(const QString& server, const QString& from, const QString& fromName, const QString& to,
              const QString& subject, const QString& body, const QString& attachment, const QString& user,
              const QString& password, const QString& mailer, const QString& extra) override {
        // The order of this list is the one that the expected list in testMailBySmtp relies on.
        sends.append({server, from, fromName, to, subject, body, attachment, user, password, mailer, extra});
        return true;
    }
    QList<QStringList> sends;
};

// Keeps what it is asked to start; fails with the given error when one is set.
class FakeLauncher final : public process::Launcher {
public:
    process::StartResult start(const QString& program, const QStringList& arguments) override {
        // The request is recorded before the outcome is decided, so a failing start is listed too.
        // The program comes first, its arguments follow.
        started.append(QStringList{program} + arguments);
        if (error)
            return {false, 0, error, u"No such file or directory"_s};
        // Started, as far as the caller can tell, but no process anyone may watch or stop.
        return {true, 0, 0, {}};
    }
    QList<QStringList> started;
    int error = 0;
};

// Closes the modal window that the next step opens, once it is up.
void closeNextModal(QStringList* seen) {
    // The timer fires only when an event loop runs, which is the modal window's own loop, so this
    // must be called before the click that opens the window. The list is written only if a modal
    // window is up, and must still exist then.
    QTimer::singleShot(0, [seen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            *seen << modal->objectName();
            // Closing ends the window's nested event loop. Without it the click that opened the
            // window would never return and the test would hang.
            modal->close();
        }
    });
}

} // namespace

// The Forward Call dialog on a program folder of its own: the checks of its OK, what it stores, the test
// mail through the mail queue and through the mail control, and the test start of the program.
class tst_Forward final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadThenOkStores();
    void okChecks_data();
    void okChecks();
    void testMailThroughTheQueue();
    void testMailBySmtp_data();
    void testMailBySmtp();
    void closingDuringTestMail();
    void testStart_data();
    void testStart();
    void testStartOfAMissingProgram();
    void helpPages();
    void whichCallsListsAreNamedForScreenReaders();
    void mainToolbarOpensTheDialogs_data();
    void mainToolbarOpensTheDialogs();

private:
    std::unique_ptr<frmForward> make() {
        auto mail = std::make_unique<FakeMail>();
        m_mail = mail.get();
        return std::make_unique<frmForward>(std::move(mail), m_mapi.get(), m_launcher);
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<frmMAPI> m_mapi;
    // Handed to each dialog by make() and still read after a click. It lives as long as the test
    // object, which is why init empties it between tests.
    FakeLauncher m_launcher;
    // Not owned here: the control belongs to the dialog, and this pointer must not be used once
    // the control is gone.
    FakeMail* m_mail = nullptr;
};

// The texts are loaded once, since the tests compare messages with sTrans of a number. If this
// check fails, Qt Test runs none of the test functions.
void tst_Forward::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

// Qt Test calls this before each data row as well, so no row sees settings, messages or mails left
// by another.
void tst_Forward::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_browser = std::make_unique<FakeBrowser>();
    // The mail queue gets a launcher of its own, so whatever it starts cannot show up in
    // m_launcher.started, which the program tests compare exactly.
    m_mapi = std::make_unique<frmMAPI>(std::make_shared<FakeLauncher>());
    m_launcher.started.clear();
    m_launcher.error = 0;
}

// Takes things down in the reverse order of init, so the program folder outlasts the objects that
// were made on it.
void tst_Forward::cleanup() {
    m_mapi.reset();
    m_browser.reset();
    m_dialogs.reset();
    m_folder.reset();
}

void tst_Forward::loadThenOkStores() {
    QVERIFY(m_folder->setting(MailKey, u"cmbActMail"_s, u"2"_s));
    QVERIFY(m_folder->setting(AppKey, u"chkApp"_s, u"1"_s));
    // The list has no entry at index 7, so the dialog shows no choice at all, index -1, and OK
    // then writes back "-1".
    QVERIFY(m_folder->setting(AppKey, u"cmbActApp"_s, u"7"_s));
    QVERIFY(m_folder->setting(AppKey, u"txtAppTo"_s, u"notify \"<CALLER_NAME>\"\r\n--all"_s));
    const auto dialog = make();
    QWidget& d = *dialog;
    QVERIFY(!child<QCheckBox>(d, u"chkSendToMail"_s)->isChecked());
    // No chkSendToMail value is stored, which reads as unchecked, and an unchecked box keeps the
    // address field disabled.
    QVERIFY(!child<QLineEdit>(d, u"txtMailTo"_s)->isEnabled());
    QCOMPARE(child<QComboBox>(d, u"cmbActMail"_s)->currentIndex(), 2);
    QVERIFY(child<QCheckBox>(d, u"chkApp"_s)->isChecked());
    QVERIFY(child<QPlainTextEdit>(d, u"txtAppTo"_s)->isEnabled());
    QCOMPARE(child<QComboBox>(d, u"cmbActApp"_s)->currentIndex(), -1);
    QCOMPARE(dialog->TabControl1()->currentIndex(), 0);
    // Not sending mails, the address is stored as typed, valid or not, with no mail server set.
    child<QLineEdit>(d, u"txtMailTo"_s)->setText(u"not an address"_s);
    child<QCheckBox>(d, u"chkBGAPP"_s)->setChecked(true);
    child<QPushButton>(d, u"cmdOk"_s)->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(m_dialogs->messages.isEmpty());
    // An overwritten value keeps its place: the list's value was there first.
    const QList<QPair<QString, QString>> mail{
        {u"cmbActMail"_s, u"2"_s}, {u"chkSendToMail"_s, u"0"_s}, {u"txtMailTo"_s, u"not an address"_s}};
    QCOMPARE(regtool::query(MailKey), mail);
    QCOMPARE(m_folder->settingValue(AppKey, u"cmbActApp"_s), u"-1"_s);
    // The text goes in with CR LF and comes back with LF alone, because the plain text editor
    // holds its line breaks that way.
    QCOMPARE(m_folder->settingValue(AppKey, u"txtAppTo"_s), u"notify \"<CALLER_NAME>\"\n--all"_s);
    QCOMPARE(m_folder->settingValue(AppKey, u"chkBGAPP"_s), u"1"_s);
}

void tst_Forward::okChecks_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mapi");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("message"); // 0: none, stored
    // The settings of this row call for no mail server, so the address is the only thing that OK
    // can object to.
    QTest::newRow("no at sign") << u"owner.example.com"_s << u"1"_s << QString() << 380;
    QTest::newRow("own sender, no server") << u"owner@example.com"_s << u"0"_s << QString() << 381;
    // With MAPI at 1 the mail goes by way of the queue, so an empty server name is accepted; the
    // row before differs only in the 0 and is refused with 381.
    QTest::newRow("mail program, no server") << u"owner@example.com"_s << u"1"_s << QString() << 0;
    QTest::newRow("own sender with server") << u"owner@example.com"_s << u"0"_s << u"smtp.example.com"_s << 0;
}

void tst_Forward::okChecks() {
    QFETCH(QString, address);
    QFETCH(QString, mapi);
    QFETCH(QString, server);
    QFETCH(int, message);
    QVERIFY(m_folder->setting(Smtp, u"MAPI"_s, mapi));
    QVERIFY(m_folder->setting(Smtp, u"txtSMTP"_s, server));
    const auto dialog = make();
    QWidget& d = *dialog;
    child<QCheckBox>(d, u"chkSendToMail"_s)->setChecked(true);
    child<QLineEdit>(d, u"txtMailTo"_s)->setText(address);
    // Starting from the second tab makes the later check meaningful: after message 380 the dialog
    // must have brought the tab with the address, index 0, to the front.
    dialog->TabControl1()->setCurrentIndex(1);
    QStringList modal;
    // Armed before the click, because after message 381 the click returns only once the transport
    // dialog has been closed.
    closeNextModal(&modal);
    child<QPushButton>(d, u"cmdOk"_s)->click();
    if (message == 0) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_folder->settingValue(MailKey, u"txtMailTo"_s), address);
        QCOMPARE(m_folder->settingValue(MailKey, u"chkSendToMail"_s), u"1"_s);
        return;
    }
    // Rejected is also the result a QDialog has before it is finished, so this says that OK did
    // not accept.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].prompt, sTrans(message));
    // The mail transport dialog comes up after 381, so a server can be set.
    QCOMPARE(modal, message == 381 ? QStringList{u"frmSmtp"_s} : QStringList());
    if (message == 380)
        QCOMPARE(dialog->TabControl1()->currentIndex(), 0);
    // A refused OK must leave the whole key empty, without even the check box value stored.
    QCOMPARE(regtool::query(MailKey), (QList<QPair<QString, QString>>()));
}

void tst_Forward::testMailThroughTheQueue() {
    // This setting chooses the route: 1 puts the test mail into the queue of frmMAPI, 0 hands it
    // to the mail control.
    QVERIFY(m_folder->setting(Smtp, u"MAPI"_s, u"1"_s));
    const auto dialog = make();
    child<QCheckBox>(*dialog, u"chkSendToMail"_s)->setChecked(true);
    child<QLineEdit>(*dialog, u"txtMailTo"_s)->setText(u"owner@example.com"_s);
    child<QPushButton>(*dialog, u"cmdTestMail"_s)->click();
    QCOMPARE(m_mapi->MailsQueue().size(), 1);
    const frmMAPI::QueuedMail& mail = m_mapi->MailsQueue().first();
    QCOMPARE(mail.sToAddress, u"owner@example.com"_s);
    QCOMPARE(mail.sSubject, u"Test Mail"_s);
    // Its text says what it tests.
    QCOMPARE(mail.sContent, u"Test Mail From "_s + mdlFunctions::sAppName + u"\r\n"_s + TestMailPurpose);
    // The queue entry carries the literal NOFILE as its path, whereas the other route passes Send
    // an empty attachment.
    QCOMPARE(mail.sFilePath, u"NOFILE"_s);
    QVERIFY(m_mail->sends.isEmpty());
    QVERIFY(child<QLabel>(*dialog, u"lblMailTester"_s)->text().isEmpty());
    // Nothing is stored by a test.
    QCOMPARE(regtool::query(MailKey), (QList<QPair<QString, QString>>()));
}

void tst_Forward::testMailBySmtp_data() {
    QTest::addColumn<QString>("from"); // the sender set in the mail details
    QTest::addColumn<QString>("sender");
    QTest::newRow("sender set") << u"line@example.com"_s << u"line@example.com"_s;
    // As the calls' mails go.
    QTest::newRow("no sender set") << QString() << u"owner@example.com"_s;
    // A single blank counts as no sender, so the address being tested serves as the sender too.
    QTest::newRow("blank sender") << u" "_s << u"owner@example.com"_s;
}

void tst_Forward::testMailBySmtp() {
    QFETCH(QString, from);
    QFETCH(QString, sender);
    QVERIFY(m_folder->setting(Smtp, u"MAPI"_s, u"0"_s));
    QVERIFY(m_folder->setting(Smtp, u"txtSMTP"_s, u"smtp.example.com:587"_s));
    QVERIFY(m_folder->setting(Smtp, u"txtSMTPUserName"_s, u"owner"_s));
    // The password is stored in protected form but must reach Send as readable text, which the
    // ninth expected argument checks.
    QVERIFY(m_folder->setProtected(Smtp, u"txtSMTPPass"_s, u"s3cret"_s));
    QVERIFY(m_folder->setting(u"MailForward\\Details"_s, u"txtFromMail"_s, from));
    const auto dialog = make();
    child<QCheckBox>(*dialog, u"chkSendToMail"_s)->setChecked(true);
    child<QLineEdit>(*dialog, u"txtMailTo"_s)->setText(u"owner@example.com"_s);
    child<QPushButton>(*dialog, u"cmdTestMail"_s)->click();
    const QString product = mdlFunctions::sAppName;
    const QStringList eleven{u"smtp.example.com:587"_s,
                             sender,
                             product,
                             u"owner@example.com"_s,
                             u"Test Mail From "_s + product,
                             TestMailPurpose, // never an empty body
                             QString(),
                             u"owner"_s,
                             u"s3cret"_s,
                             product,
                             u"owner@example.com"_s};
    QCOMPARE(m_mail->sends, QList<QStringList>{eleven});
    QVERIFY(m_mapi->MailsQueue().isEmpty());
    auto* tester = child<QLabel>(*dialog, u"lblMailTester"_s);
    // The test plays the mail control's part from here on. The label shows the latest event: the
    // status text as it is, "Done" for Sent, and the error text, even when that comes after Sent.
    emit m_mail->Status(u"Connecting to smtp.example.com"_s);
    QCOMPARE(tester->text(), u"Connecting to smtp.example.com"_s);
    emit m_mail->Sent();
    QCOMPARE(tester->text(), u"Done"_s);
    emit m_mail->Error(u"535 Authentication failed"_s);
    QCOMPARE(tester->text(), u"535 Authentication failed"_s);
}

void tst_Forward::closingDuringTestMail() {
    QVERIFY(m_folder->setting(Smtp, u"MAPI"_s, u"0"_s));
    QVERIFY(m_folder->setting(Smtp, u"txtSMTP"_s, u"smtp.example.com"_s));
    auto dialog = make();
    child<QCheckBox>(*dialog, u"chkSendToMail"_s)->setChecked(true);
    child<QLineEdit>(*dialog, u"txtMailTo"_s)->setText(u"owner@example.com"_s);
    child<QPushButton>(*dialog, u"cmdTestMail"_s)->click();
    // A guarded pointer turns null when the control is deleted, while m_mail would be left
    // dangling, so only this one can show both that it survives and that it goes.
    QPointer<EzMailSender::MailControl> mail(m_mail);
    // Destroys the dialog in the middle of a send, before any event of that send has been raised.
    dialog.reset();
    // The control outlives the window until its send ends; its events reach nothing that is gone.
    QVERIFY(mail);
    emit mail->Status(u"Sending"_s);
    emit mail->Sent();
    emit mail->Finished(100);
    // The event loop runs while this waits, so a deletion that is put off until after the Finished
    // signal is noticed as well.
    QTRY_VERIFY(!mail);
}

void tst_Forward::testStart_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("started"); // program, then its arguments
    QTest::newRow("program alone") << u"notify-send"_s << QStringList{u"notify-send"_s};
    // A test start has no call to take values from, so the placeholders reach the program
    // literally, as separate arguments.
    QTest::newRow("placeholders as typed")
        << u"/usr/bin/notify <CALLER_NAME> <CALLER_NUMBER>"_s
        << QStringList{u"/usr/bin/notify"_s, u"<CALLER_NAME>"_s, u"<CALLER_NUMBER>"_s};
    // Quotes hold words together and are then dropped. The semicolon stays an ordinary character,
    // so the line gives one program with the arguments "a b" and "c;rm" instead of two commands.
    QTest::newRow("quoted program and argument") << u"\"/opt/My Tools/log\" \"a b\" c;rm"_s
                                                 << QStringList{u"/opt/My Tools/log"_s, u"a b"_s, u"c;rm"_s};
    QTest::newRow("line break separates") << u"log\r\n--all"_s << QStringList{u"log"_s, u"--all"_s};
}

void tst_Forward::testStart() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, started);
    // The background box must make no difference to what a test start launches, so each row runs
    // with it off and on.
    for (const bool background : {false, true}) {
        // Without this the second round would find two recorded starts and the comparison with a
        // single one would fail.
        m_launcher.started.clear();
        const auto dialog = make();
        child<QCheckBox>(*dialog, u"chkApp"_s)->setChecked(true);
        child<QCheckBox>(*dialog, u"chkBGAPP"_s)->setChecked(background);
        child<QPlainTextEdit>(*dialog, u"txtAppTo"_s)->setPlainText(commandLine);
        // A marker text: a successful start must leave the label alone, and an empty label could
        // not tell that from one that was cleared.
        child<QLabel>(*dialog, u"lblAppResults"_s)->setText(u"before"_s);
        child<QPushButton>(*dialog, u"cmdTestApp"_s)->click();
        QCOMPARE(m_launcher.started, QList<QStringList>{started});
        QCOMPARE(child<QLabel>(*dialog, u"lblAppResults"_s)->text(), u"before"_s);
    }
}

void tst_Forward::testStartOfAMissingProgram() {
    // The real launcher is used here so that the message comes from the system: its error text
    // followed by the error number in brackets, 2 for a missing file.
    process::Launcher real;
    frmForward dialog(std::make_unique<FakeMail>(), nullptr, real);
    child<QCheckBox>(dialog, u"chkApp"_s)->setChecked(true);
    child<QPlainTextEdit>(dialog, u"txtAppTo"_s)
        ->setPlainText(m_folder->path(u"no such program"_s) + u" x"_s);
    child<QPushButton>(dialog, u"cmdTestApp"_s)->click();
    QCOMPARE(child<QLabel>(dialog, u"lblAppResults"_s)->text(), u"No such file or directory (2)"_s);
}

void tst_Forward::helpPages() {
    const auto dialog = make();
    dialog->TabControl1()->setCurrentIndex(1);
    child<QPushButton>(*dialog, u"cmdHelp"_s)->click();
    // Emitting the signal stands for a click on the link in the label; the link's target becomes
    // the name of the help page.
    emit child<QLabel>(*dialog, u"lblAppParm"_s)->linkActivated(u"Parameters"_s);
    QCOMPARE(m_browser->asked, (QStringList{u"help SendCallToEmail"_s, u"help Parameters"_s}));
}

void tst_Forward::whichCallsListsAreNamedForScreenReaders() {
    const auto dialog = make();
    dialog->show();
    // A screen reader names a list by the label it is labelled by, not by the item it shows.
    for (const QString& list : {u"cmbActMail"_s, u"cmbActApp"_s}) {
        // The interface belongs to Qt's accessibility cache, so the test must not delete it.
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(child<QComboBox>(*dialog, list));
        QVERIFY(combo);
        const auto labels = combo->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        // The ampersand in the caption marks the shortcut letter and is no part of the name that
        // is read out.
        QCOMPARE(labels.first().first->text(QAccessible::Name), sTrans(909).remove(u'&'));
    }
}

void tst_Forward::mainToolbarOpensTheDialogs_data() {
    // The number is what the toolbar action carries as its data, not its position in the toolbar.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("Notice") << 4 << u"frmForward"_s;
    QTest::newRow("Access") << 5 << u"frmAccess"_s;
}

void tst_Forward::mainToolbarOpensTheDialogs() {
    QFETCH(int, button);
    QFETCH(QString, window);
    QStringList trayLog;
    NTServiceControl::bRunAsProc = false;
    Forms::Parts parts;
    parts.makeSysTray = FakeSysTray::factory(trayLog);
    parts.launcher = std::make_shared<FakeLauncher>();
    parts.makeWave = [] { return std::make_unique<FakeWavePlayer>(); };
    parts.makeMail = [] { return std::make_unique<FakeMail>(); };
    Forms forms(std::move(parts));
    frmMain& main = forms.Main();
    QAction* action = nullptr;
    // Separators are actions too and are passed over; the number in the data picks the button,
    // whatever its place.
    for (QAction* candidate : main.findChild<QToolBar*>(u"cToolbar1"_s)->actions())
        if (!candidate->isSeparator() && candidate->data().toInt() == button)
            action = candidate;
    QVERIFY(action && action->isEnabled());
    QStringList opened;
    // Must come before the trigger, which returns only after the modal dialog has been closed. The
    // object name noted while closing tells which dialog it was.
    closeNextModal(&opened);
    action->trigger();
    QCOMPARE(opened, QStringList{window});
    main.ExitApp();
}

QTEST_MAIN(tst_Forward)
#include "tst_Forward.moc"
