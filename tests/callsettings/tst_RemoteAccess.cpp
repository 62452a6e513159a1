/*
 * Works the Remote Access dialog as its user would and checks the effects from outside: stored
 * values, messages shown, pages asked of the browser and what arrives on the line service's
 * channel. Values to be loaded are stored before make() builds the dialog. A ChannelPeer must be
 * listening before the button is clicked, or there is nobody to receive the message. The dialog is
 * a local of each test, so it is gone before cleanup() takes away the channel and the folder it
 * works with. The last test also builds two other dialogs to check their right-to-left layout.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "ChannelControl.h"
#include "Controls.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "ProgramFolder.h"
#include "RegistryRoutines.h"
#include "Settings.h"
#include "SpeechSender.h"
#include "CaptionOrder.h"
#include "cTextBoxXP.h"
#include "Mail.h"
#include "Process.h"
#include "frmAccess.h"
#include "frmAccessPhoneProp.h"
#include "frmForward.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;
using namespace gui;
using mdlTrans::sTrans;

namespace {

// The keys behind the dialog's two tabs. A stored value bears the name of its control, so
// storedValuesShownAndKept() can use one name to write the value and to find the control.
const QString Phone = u"RemoteAccess\\TabPhoneAccess"_s;
const QString Internet = u"RemoteAccess\\TabInternetAccess"_s;

// The marker keeps a value that was never stored apart from one stored as an empty text. The
// confirm digit, for instance, is stored empty when none is chosen.
QString stored(const QString& key, const QString& name) {
    for (const auto& [value, text] : regtool::query(key))
        if (value == name)
            return text;
    return u"<missing>"_s;
}

// What regtool shows of a key, every type included.
QString regtoolShows(const QString& key) {
    // regtool::query() leaves the sealed secrets out of its list, while the tool's printed output
    // names them with the type REG_BINARY. Checks on how a secret is stored therefore need this
    // text.
    QProcess tool;
    tool.start(e2e::ProgramFolder::programDir() + u"/regtool"_s, {u"query"_s, regtool::keyPath(key)});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Gives the secret as it was typed. That it is not stored in that form is checked separately, with
// regtoolShows().
QString secret(const QString& key, const QString& name) {
    return RegistryRoutines(key).GetProtectedRegistryValue(name);
}

} // namespace

// The Remote Access dialog on a program folder of its own: what it loads and stores (read back with the
// owner's tool), its enabling rules, the port's checks, and what it tells the line service on its
// process channel, received by a stand-in in a process of its own.
class tst_RemoteAccess final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingStoredLoadsEmptyAndOkStoresDefaults();
    void storedValuesShownAndKept_data();
    void storedValuesShownAndKept();
    void enablingRules_data();
    void enablingRules();
    void portChecks_data();
    void portChecks();
    void portTakesDigitsOnly();
    void okTellsTheLineService_data();
    void okTellsTheLineService();
    void testStoresWebValuesAndOpensTheBrowser();
    void testTellsOfAPortAnotherProgramHolds_data();
    void testTellsOfAPortAnotherProgramHolds();
    void secretThatCannotBeStoredKeepsTheDialogOpen();
    void helpPages_data();
    void helpPages();
    void rightToLeft_data();
    void rightToLeft();

private:
    // The dialog gets a plain pointer to the channel, which stays owned here, so the returned
    // dialog must be destroyed before cleanup() resets m_udiProc.
    std::unique_ptr<frmAccess> make() {
        return std::make_unique<frmAccess>(m_udiProc.get(), m_speech,
                                           [] { return QDateTime::currentDateTime(); });
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<channels::ChannelControl> m_udiProc;
    SpeechSender m_speech;
};

void tst_RemoteAccess::initTestCase() {
    QCOMPARE(mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT)), 0);
}

void tst_RemoteAccess::init() {
    m_folder = std::make_unique<e2e::ProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->errorString()));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_browser = std::make_unique<FakeBrowser>();
    // The sending end only. The receiving end is a ChannelPeer that a test starts when it wants to
    // see the messages; without one, OK still has to work.
    m_udiProc =
        std::make_unique<channels::ChannelControl>(channels::ChannelControl::Role::Sending, u"Vellumor"_s);
}

void tst_RemoteAccess::cleanup() {
    m_udiProc.reset();
    m_browser.reset();
    m_dialogs.reset();
    m_folder.reset();
}

void tst_RemoteAccess::nothingStoredLoadsEmptyAndOkStoresDefaults() {
    const auto dialog = make();
    QWidget& d = *dialog;
    for (const QString& box : {u"chkAllowRemoteAccess"_s, u"chkAllowCallerNameNumAccess"_s,
                               u"chkAllowWWWRemoteAccess"_s, u"chkWWWProtect"_s})
        QVERIFY2(!child<QCheckBox>(d, box)->isChecked(), qPrintable(box));
    QVERIFY(child<QLineEdit>(d, u"txtWWWPort"_s)->text().isEmpty());
    // Nothing chosen, although the list has its twelve entries. OK stores this as an empty text
    // further down.
    QCOMPARE(child<QComboBox>(d, u"cmbConfirmDigit"_s)->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(d, u"cmbConfirmDigit"_s)->count(), 12);
    QCOMPARE(child<QComboBox>(d, u"cmbConfirmDigit"_s)->itemText(11), u"#"_s);
    QCOMPARE(dialog->TabControl1()->currentIndex(), 0);
    for (const QString& box : {u"txtDigitsToEnter"_s, u"txtWWWPass"_s})
        QCOMPARE(child<QLineEdit>(d, box)->echoMode(), QLineEdit::Password);

    click(d, u"cmdOk"_s);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The default for an empty port is written into the box as well as stored, so the user sees
    // what was chosen.
    QCOMPARE(child<QLineEdit>(d, u"txtWWWPort"_s)->text(), u"8080"_s);
    // Compared as lists, so the order of storing is checked along with the values, and a value too
    // many would fail as well. The two secrets are missing here because query() does not report
    // them.
    const QList<QPair<QString, QString>> web{{u"chkAllowWWWRemoteAccess"_s, u"0"_s},
                                             {u"txtWWWPort"_s, u"8080"_s},
                                             {u"chkWWWProtect"_s, u"0"_s},
                                             {u"txtWWWUserName"_s, QString()}};
    QCOMPARE(regtool::query(Internet), web);
    const QList<QPair<QString, QString>> phone{{u"chkAllowRemoteAccess"_s, u"0"_s},
                                               {u"txtAccessCallerName"_s, QString()},
                                               {u"txtAccessCallerNumber"_s, QString()},
                                               {u"chkAllowCallerNameNumAccess"_s, u"0"_s},
                                               {u"cmbConfirmDigit"_s, QString()}};
    QCOMPARE(regtool::query(Phone), phone);
    // The two secrets are stored, sealed.
    QVERIFY(regtoolShows(Internet).contains(u"txtWWWPass    REG_BINARY"_s));
    QVERIFY(regtoolShows(Phone).contains(u"txtDigitsToEnter    REG_BINARY"_s));
}

void tst_RemoteAccess::storedValuesShownAndKept_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("storedBack");
    QTest::newRow("ticked") << Phone << u"chkAllowRemoteAccess"_s << u"1"_s << u"1"_s << u"1"_s;
    // Neither 2 nor, in the next row, the word yes ticks its box, and OK then replaces both with
    // 0.
    QTest::newRow("other number") << Internet << u"chkWWWProtect"_s << u"2"_s << u"0"_s << u"0"_s;
    QTest::newRow("no number") << Phone << u"chkAllowCallerNameNumAccess"_s << u"yes"_s << u"0"_s << u"0"_s;
    QTest::newRow("confirm key") << Phone << u"cmbConfirmDigit"_s << u"#"_s << u"#"_s << u"#"_s;
    // A is not among the list's entries, so nothing is shown as chosen and OK overwrites the
    // stored A with an empty text.
    QTest::newRow("confirm key not listed")
        << Phone << u"cmbConfirmDigit"_s << u"A"_s << QString() << QString();
    // The leading zero survives: the port is stored as the text in the box, not as a number
    // written out again. Web access is not ticked in this row, so the value of a disabled box is
    // kept too.
    QTest::newRow("port as typed") << Internet << u"txtWWWPort"_s << u"08081"_s << u"08081"_s << u"08081"_s;
    QTest::newRow("caller name") << Phone << u"txtAccessCallerName"_s << u"Ann <b>"_s << u"Ann <b>"_s
                                 << u"Ann <b>"_s;
    QTest::newRow("caller number") << Phone << u"txtAccessCallerNumber"_s << u"555 0100"_s << u"555 0100"_s
                                   << u"555 0100"_s;
}

void tst_RemoteAccess::storedValuesShownAndKept() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, storedBack);
    QVERIFY(m_folder->setting(key, name, value));
    const auto dialog = make();
    QWidget* control = child<QWidget>(*dialog, name);
    QString text;
    // Brings the three kinds of control to one text for comparing: a tick becomes 1 or 0, a list
    // gives its chosen entry, and whatever remains has to be a line edit.
    if (auto* check = qobject_cast<QCheckBox*>(control))
        text = check->isChecked() ? u"1"_s : u"0"_s;
    else if (auto* list = qobject_cast<QComboBox*>(control))
        text = list->currentText();
    else
        text = qobject_cast<QLineEdit*>(control)->text();
    QCOMPARE(text, shown);
    click(*dialog, u"cmdOk"_s);
    QCOMPARE(stored(key, name), storedBack);
}

void tst_RemoteAccess::enablingRules_data() {
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    const QStringList callerBoxes{u"txtAccessCallerName"_s, u"txtAccessCallerNumber"_s,
                                  u"lblAccessCallerName"_s};
    // The caller access check box belongs to this group: phone access enables it, and its own tick
    // then governs callerBoxes.
    const QStringList phoneBoxes{u"txtDigitsToEnter"_s, u"cmbConfirmDigit"_s, u"cmdEditVoiceMenu"_s,
                                 u"chkAllowCallerNameNumAccess"_s};
    const QStringList webBoxes{u"txtWWWPort"_s, u"chkWWWProtect"_s, u"cmdTest"_s, u"lblOpenPort"_s};
    const QStringList loginBoxes{u"txtWWWUserName"_s, u"txtWWWPass"_s, u"lblPass"_s};
    QTest::newRow("nothing") << QStringList() << QStringList()
                             << phoneBoxes + callerBoxes + webBoxes + loginBoxes;
    // The box is ticked while disabled itself, which setChecked() allows. Its tick must not enable
    // anything as long as phone access is off.
    QTest::newRow("caller access alone")
        << QStringList{u"chkAllowCallerNameNumAccess"_s} << QStringList() << phoneBoxes + callerBoxes;
    QTest::newRow("phone") << QStringList{u"chkAllowRemoteAccess"_s} << phoneBoxes << callerBoxes;
    // The inner box is ticked first, so it is the phone box's rule that has to notice the earlier
    // tick and enable the caller boxes along with its own.
    QTest::newRow("phone and caller access")
        << QStringList{u"chkAllowCallerNameNumAccess"_s, u"chkAllowRemoteAccess"_s}
        << phoneBoxes + callerBoxes << QStringList();
    QTest::newRow("protection alone")
        << QStringList{u"chkWWWProtect"_s} << QStringList() << webBoxes + loginBoxes;
    QTest::newRow("web") << QStringList{u"chkAllowWWWRemoteAccess"_s} << webBoxes << loginBoxes;
    QTest::newRow("web and protection") << QStringList{u"chkWWWProtect"_s, u"chkAllowWWWRemoteAccess"_s}
                                        << webBoxes + loginBoxes << QStringList();
}

void tst_RemoteAccess::enablingRules() {
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    const auto dialog = make();
    // Ticked in this order, the rules running on each (a disabled box as stored values tick it).
    for (const QString& box : ticked)
        child<QCheckBox>(*dialog, box)->setChecked(true);
    // isEnabled() does not depend on which tab is in front, so controls of both tabs can be
    // checked without switching.
    for (const QString& name : enabled)
        QVERIFY2(child<QWidget>(*dialog, name)->isEnabled(), qPrintable(name));
    for (const QString& name : disabled)
        QVERIFY2(!child<QWidget>(*dialog, name)->isEnabled(), qPrintable(name));
}

void tst_RemoteAccess::portChecks_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("storedPort"); // empty: refused
    for (const QString& button : {u"cmdOk"_s, u"cmdTest"_s}) {
        const QByteArray b = button.toUtf8();
        // Joins the button and the case into a row name such as "cmdOk, zero". The joined text is
        // a temporary, which is enough because newRow() keeps its own copy.
        const auto row = [&b](const char* name) -> QTestData& {
            return QTest::newRow(QByteArray(b + name).constData());
        };
        // An empty port is not refused: it becomes the default 8080, with Test as well as with OK.
        row(", empty") << button << QString() << u"8080"_s;
        row(", lowest") << button << u"1"_s << u"1"_s;
        row(", highest") << button << u"65535"_s << u"65535"_s;
        row(", zero") << button << u"0"_s << QString();
        row(", too high") << button << u"65536"_s << QString();
        // 99999999999 does not fit into 32 bits, so this row also covers a number that a plain int
        // could not hold. It has to be refused like 65536, not wrapped into the valid range.
        row(", far too high") << button << u"99999999999"_s << QString();
    }
}

void tst_RemoteAccess::portChecks() {
    QFETCH(QString, button);
    QFETCH(QString, port);
    QFETCH(QString, storedPort);
    e2e::ChannelPeer lineService(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(lineService.waitListening());
    const auto dialog = make();
    // Makes this a dialog with web access on, so an accepted port is expected to bring OPEN_WEB.
    child<QCheckBox>(*dialog, u"chkAllowWWWRemoteAccess"_s)->setChecked(true);
    child<QLineEdit>(*dialog, u"txtWWWPort"_s)->setText(port);
    // Puts the first tab in front, so that finding TabWeb there after a refusal shows the dialog
    // turned to the page with the wrong port.
    dialog->TabControl1()->setCurrentIndex(0);
    click(*dialog, button);
    if (storedPort.isEmpty()) {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].prompt, sTrans(956));
        // Rejected is also the result of a dialog that has not been closed yet, so this shows that
        // the click did not accept it.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(dialog->TabControl1()->currentWidget()->objectName(), u"TabWeb"_s);
        // A refused port must leave no trace: nothing stored, no page asked for and no message to
        // the line service.
        QCOMPARE(stored(Internet, u"txtWWWPort"_s), u"<missing>"_s);
        QVERIFY(m_browser->asked.isEmpty());
        QVERIFY(lineService.received().isEmpty());
        return;
    }
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(stored(Internet, u"txtWWWPort"_s), storedPort);
    QVERIFY(lineService.waitFor(u"OPEN_WEB"_s));
    // Retried for a while, because the page may be asked for only after the click has returned. OK
    // opens no page, so this is for Test alone.
    if (button == u"cmdTest")
        QTRY_COMPARE(m_browser->asked, QStringList{u"open http://127.0.0.1:"_s + storedPort});
}

void tst_RemoteAccess::portTakesDigitsOnly() {
    const auto dialog = make();
    // Without web access the port box is disabled and would take no keys.
    child<QCheckBox>(*dialog, u"chkAllowWWWRemoteAccess"_s)->setChecked(true);
    auto* port = child<QLineEdit>(*dialog, u"txtWWWPort"_s);
    // Typed key by key, since setText() would bypass the handling of keys. Of the six characters
    // the letter, the space and the minus are dropped, which leaves 808.
    QTest::keyClicks(port, u"8a0 -8"_s);
    QCOMPARE(port->text(), u"808"_s);
    // Backspace is no digit either, yet it has to get through, or a typing mistake could not be
    // removed.
    QTest::keyClick(port, Qt::Key_Backspace);
    QCOMPARE(port->text(), u"80"_s);
}

void tst_RemoteAccess::okTellsTheLineService_data() {
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("lineService");
    QTest::addColumn<QString>("message");
    QTest::newRow("web on") << true << true << u"OPEN_WEB"_s;
    QTest::newRow("web off") << false << true << u"CLOSE_WEB"_s;
    QTest::newRow("no line service") << true << false << QString();
}

void tst_RemoteAccess::okTellsTheLineService() {
    QFETCH(bool, web);
    QFETCH(bool, lineService);
    QFETCH(QString, message);
    // Stays null in the row without a line service, and the checks on messages are then skipped.
    // Storing and closing must work the same without a listener.
    std::unique_ptr<e2e::ChannelPeer> peer;
    if (lineService) {
        peer = std::make_unique<e2e::ChannelPeer>(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
        QVERIFY(peer->waitListening());
    }
    // Nothing changed: the message goes all the same, after the values are stored.
    QVERIFY(m_folder->setting(Internet, u"chkAllowWWWRemoteAccess"_s, web ? u"1"_s : u"0"_s));
    // Loads the web setting stored just above, so the box is already as the row wants it and OK is
    // clicked on an untouched dialog.
    const auto dialog = make();
    click(*dialog, u"cmdOk"_s);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(stored(Internet, u"txtWWWPort"_s), u"8080"_s);
    QCOMPARE(stored(Phone, u"chkAllowRemoteAccess"_s), u"0"_s);
    if (peer) {
        QVERIFY(peer->waitFor(message));
        // waitFor() is satisfied once the message has come; the count adds that OK sent nothing
        // else.
        QCOMPARE(peer->received().size(), 1);
    }
}

void tst_RemoteAccess::testStoresWebValuesAndOpensTheBrowser() {
    e2e::ChannelPeer lineService(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(lineService.waitListening());
    const auto dialog = make();
    QWidget& d = *dialog;
    child<QCheckBox>(d, u"chkAllowWWWRemoteAccess"_s)->setChecked(true);
    child<QCheckBox>(d, u"chkWWWProtect"_s)->setChecked(true);
    child<QLineEdit>(d, u"txtWWWPort"_s)->setText(u"8089"_s);
    child<QLineEdit>(d, u"txtWWWUserName"_s)->setText(u"owner"_s);
    child<QLineEdit>(d, u"txtWWWPass"_s)->setText(u"s3cret"_s);
    // Ticked on the other tab, so that the check further down can tell whether Test stores that
    // tab too.
    child<QCheckBox>(d, u"chkAllowRemoteAccess"_s)->setChecked(true);
    click(d, u"cmdTest"_s);
    // Waiting for the page first also gives the dialog the time it needs to finish what Test
    // started.
    QTRY_COMPARE(m_browser->asked, QStringList{u"open http://127.0.0.1:8089"_s});
    QVERIFY(lineService.waitFor(u"OPEN_WEB"_s));
    QCOMPARE(stored(Internet, u"txtWWWPort"_s), u"8089"_s);
    QCOMPARE(stored(Internet, u"chkWWWProtect"_s), u"1"_s);
    QCOMPARE(stored(Internet, u"txtWWWUserName"_s), u"owner"_s);
    QCOMPARE(secret(Internet, u"txtWWWPass"_s), u"s3cret"_s);
    // The secret reads back correctly just above, so it has been stored, but its plain text must
    // not appear in the key.
    QVERIFY(!regtoolShows(Internet).contains(u"s3cret"_s));
    // The phone tab waits for OK; Cancel then keeps what the test stored.
    QCOMPARE(stored(Phone, u"chkAllowRemoteAccess"_s), u"<missing>"_s);
    click(d, u"cmdCancel"_s);
    QCOMPARE(stored(Internet, u"txtWWWPort"_s), u"8089"_s);
}

void tst_RemoteAccess::testTellsOfAPortAnotherProgramHolds_data() {
    QTest::addColumn<QByteArray>("reply"); // what the program on the port answers; empty: nothing
    // Decided by the Server header alone: the row with status 200 and another name is turned down,
    // while the 404 with the line service's name opens the browser.
    QTest::addColumn<bool>("browserOpened");
    QTest::newRow("a program that answers nothing") << QByteArray() << false;
    QTest::newRow("another web server")
        << "HTTP/1.0 200 OK\r\nServer: nginx\r\nContent-Length: 0\r\n\r\n"_ba << false;
    QTest::newRow("the line service's web server")
        << "HTTP/1.0 404 Not Found\r\nConnection: close\r\nServer: Dunlivo\r\nContent-Length: 0\r\n\r\n"_ba
        << true;
}

void tst_RemoteAccess::testTellsOfAPortAnotherProgramHolds() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, browserOpened);
    QTcpServer holder;
    // Port 0 lets the system pick a free port, and holder keeps it until the test ends. It answers
    // from this thread's event loop, so it can reply only while the dialog or one of the waits
    // below lets events run.
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    // Declared after holder and therefore destroyed before it. The sockets are the server's
    // children, and deleting them first keeps the server from deleting them a second time.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    connect(&holder, &QTcpServer::newConnection, &holder, [&] {
        clients.emplace_back(holder.nextPendingConnection());
        QTcpSocket* client = clients.back().get();
        // With client as the context object the connection ends together with the socket. reply is
        // copied, so the lambda does not depend on the test's local variable.
        connect(client, &QTcpSocket::readyRead, client, [client, reply] {
            // The blank line ends the headers of an HTTP request, so the reply goes out only after
            // that. With an empty reply the socket stays open and silent, and the dialog has to
            // give up waiting by itself.
            if (client->readAll().contains("\r\n\r\n") && !reply.isEmpty()) {
                client->write(reply);
                client->disconnectFromHost();
            }
        });
    });
    const QString port = QString::number(holder.serverPort());
    e2e::ChannelPeer lineService(u"Dunlivo"_s, ChannelProtocol::ProcessChannel);
    QVERIFY(lineService.waitListening());
    // The holder is already listening when the dialog is built, so Test finds the port taken from
    // the start.
    const auto dialog = make();
    child<QCheckBox>(*dialog, u"chkAllowWWWRemoteAccess"_s)->setChecked(true);
    child<QLineEdit>(*dialog, u"txtWWWPort"_s)->setText(port);
    click(*dialog, u"cmdTest"_s);

    // The line service is asked to open it all the same: it journals why it cannot.
    QVERIFY(lineService.waitFor(u"OPEN_WEB"_s));
    QCOMPARE(stored(Internet, u"txtWWWPort"_s), port);
    if (browserOpened) {
        QTRY_COMPARE(m_browser->asked, QStringList{u"open http://127.0.0.1:"_s + port});
        QVERIFY(m_dialogs->messages.isEmpty());
        return;
    }
    // The line service got its message above, but the user gets text 913 with the port filled in,
    // and no page is opened.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].prompt, mdlFunctions::FillPlaceholder(sTrans(913), port));
    QVERIFY(m_dialogs->messages[0].prompt.contains(port));
    QVERIFY(m_browser->asked.isEmpty());
    QCOMPARE(dialog->TabControl1()->currentWidget()->objectName(), u"TabWeb"_s);
}

void tst_RemoteAccess::secretThatCannotBeStoredKeepsTheDialogOpen() {
    // A folder where the machine key should be: no key can be made, so no secret can be sealed.
    QVERIFY(QDir().mkpath(m_folder->path(u".machine-key"_s)));
    const auto dialog = make();
    // Only the web password is filled in; the failure then has to bring its tab to the front,
    // although the dialog opens on the first one.
    child<QLineEdit>(*dialog, u"txtWWWPass"_s)->setText(u"s3cret"_s);
    click(*dialog, u"cmdOk"_s);
    // The dialog was not accepted, so the user still has the typed values and can try again.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].prompt, sTrans(940));
    QCOMPARE(dialog->TabControl1()->currentWidget()->objectName(), u"TabWeb"_s);
    QVERIFY(!regtoolShows(Internet).contains(u"s3cret"_s));
}

void tst_RemoteAccess::helpPages_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    QTest::newRow("telephone") << 0 << u"VoiceMailBox"_s;
    QTest::newRow("internet") << 1 << u"AccessFromInternet"_s;
}

void tst_RemoteAccess::helpPages() {
    QFETCH(int, tab);
    QFETCH(QString, page);
    const auto dialog = make();
    // The help page follows the tab in front, so the tab is chosen before Help is clicked.
    dialog->TabControl1()->setCurrentIndex(tab);
    click(*dialog, u"cmdHelp"_s);
    // Help pages and web pages go into the same record, told apart by their first word. The
    // comparison therefore also shows that no web page was opened.
    QCOMPARE(m_browser->asked, QStringList{u"help "_s + page});
}

void tst_RemoteAccess::rightToLeft_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("colons"); // check boxes whose caption ends in a colon
    QTest::newRow("Remote Access") << u"frmAccess"_s << u"lblDigitToEnter"_s << 1;
    QTest::newRow("voice menu") << u"frmAccessPhoneProp"_s << u"lblWellcomeMessage"_s << 0;
    QTest::newRow("Forward Call") << u"frmForward"_s << u"lblAppPath"_s << 0;
}

void tst_RemoteAccess::rightToLeft() {
    QFETCH(QString, window);
    QFETCH(QString, label);
    QFETCH(int, colons);
    // A switch for the whole program, read while a dialog is being built, so it is on only for the
    // constructors below.
    mdlTrans::bRTL = true;
    // Declared before dialog, so it is destroyed after the forward dialog that was given it.
    process::Launcher launcher;
    std::unique_ptr<QDialog> dialog;
    if (window == u"frmAccess")
        dialog = make();
    else if (window == u"frmAccessPhoneProp")
        dialog = std::make_unique<frmAccessPhoneProp>(m_speech, [] { return QDateTime::currentDateTime(); });
    else
        dialog = std::make_unique<frmForward>(std::make_unique<EzMailSender::Mail>(), nullptr, launcher);
    // Switched back before the first check, since a failing check leaves the function at once and
    // would otherwise pass the setting on to later tests.
    mdlTrans::bRTL = false;
    QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
    // A caption that starts with left-to-right text still stands at the right.
    QVERIFY(child<QLabel>(*dialog, label)->alignment() & Qt::AlignRight);
    // In a right-to-left layout Qt takes a plain AlignRight to mean the left edge. AlignAbsolute
    // turns that mirroring off, so the two flags are needed together.
    QVERIFY(child<QLabel>(*dialog, label)->alignment() & Qt::AlignAbsolute);
    // As a check box's caption: its colon stays at its end.
    const textorder::ColonCaptions captions = textorder::colonCaptions(*dialog);
    // Pins how many captions were examined, so that an empty list of misplaced ones cannot come
    // from having found none. Remote Access has one such caption, the other two dialogs have none.
    QCOMPARE(captions.count, colons);
    QCOMPARE(captions.misplaced, QStringList());
}

QTEST_MAIN(tst_RemoteAccess)
#include "tst_RemoteAccess.moc"
